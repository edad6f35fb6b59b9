/*
 * Shows the platform print and save-as dialogs. The save question can instead be answered by a
 * function kept in one shared static, which askSavePdf asks first when it is set.
 */
#include "platform/widgets/PrintDialogs.h"

#include <QFileDialog>
#include <QPrintDialog>

using namespace Qt::Literals::StringLiterals;

namespace platform {
namespace {
PrintDialogs::SavePdfAnswer& savePdfAnswer()
{
    // One answer for every caller, built on first use; while it is an empty function the real file
    // dialog is shown.
    static PrintDialogs::SavePdfAnswer answer;
    return answer;
}
} // namespace

bool PrintDialogs::askPrint(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PrintDialogs::askSavePdf(QWidget* parent, const QString& suggestedPath)
{
    QString path = savePdfAnswer() ? savePdfAnswer()(suggestedPath)
                                   : QFileDialog::getSaveFileName(parent, u"Save as PDF"_s, suggestedPath,
                                                                  u"PDF documents (*.pdf)"_s);
    // A cancelled, empty path stays empty; otherwise "notes" becomes "notes.pdf", while
    // "NOTES.PDF" is left as it is.
    if (!path.isEmpty() && !path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    return path;
}

void PrintDialogs::setSavePdfAnswer(SavePdfAnswer answer)
{
    savePdfAnswer() = std::move(answer);
}

} // namespace platform
