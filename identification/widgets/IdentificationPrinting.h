#pragma once

#include "identification/IdentificationPages.h"

class QPrinter;
class QWidget;

namespace db {
class Connection;
}

// The admission window's Wristband button: which document, then the system's print
// dialog, as the other documents print. Failures propagate as platform::AppError to the
// handler that started the print.
namespace identification {

// "Print a wristband or a sheet of labels for SANTOS, Ana (2612005)?": Wristband, Labels
// or Cancel (Escape). Reads the patient of `idNum` on the connection.
void printIdentification(QWidget* parent, db::Connection& connection, const QString& idNum);

// The print dialog for the document on the default printer, its own page size set; where
// no printer is installed, the question where to save it as a PDF. Recorded in the audit
// trail as printed or saved.
void print(QWidget* parent, const Printout& printout);

} // namespace identification
