/*
 * Thin wrappers over Qt's print and save-file dialogs. Each one blocks until the user answers.
 */
#include "platform/PrintDialogs.h"

#include <QFileDialog>
#include <QPrintDialog>

using namespace Qt::Literals::StringLiterals;

namespace platform {

bool PrintDialogs::askPrint(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PrintDialogs::askSavePdf(QWidget* parent, const QString& suggestedPath)
{
    QString path =
        QFileDialog::getSaveFileName(parent, u"Save as PDF"_s, suggestedPath, u"PDF documents (*.pdf)"_s);
    // Cancel returns an empty path unchanged. Otherwise ".pdf" is added unless the name already
    // ends with it in any case, so "band" becomes "band.pdf" and "Band.PDF" stays.
    if (!path.isEmpty() && !path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    return path;
}

} // namespace platform
