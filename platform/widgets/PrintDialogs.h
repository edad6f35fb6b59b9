#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace platform {

// The system's print and save dialogs, kept here with the message boxes so that the
// rest of the program never shows a platform dialog itself.
class PrintDialogs final
{
public:
    // Shows the print dialog for `printer`; true when the user chose to print.
    static bool askPrint(QPrinter& printer, QWidget* parent);
    // Asks where to save a PDF, starting from `suggestedPath`; empty when cancelled.
    static QString askSavePdf(QWidget* parent, const QString& suggestedPath);
    // Tests answer the save question in place of the dialog: the path chosen for the
    // suggested one (empty: cancelled). An empty function brings the dialog back.
    using SavePdfAnswer = std::function<QString(const QString& suggestedPath)>;
    static void setSavePdfAnswer(SavePdfAnswer answer);
};

} // namespace platform
