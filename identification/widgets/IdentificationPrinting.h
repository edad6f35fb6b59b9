#pragma once

#include "identification/IdentificationPages.h"

class QWidget;

namespace db {
class Connection;
}

// The admission window's Wristband button: which document, then the report viewer, from
// which the document prints through the system's print dialog or is saved as a PDF, as the
// other documents are. Failures propagate as platform::AppError to the handler that
// started the print.
namespace identification {

// "Print a wristband or a sheet of labels for SANTOS, Ana (2612005)?": Wristband, Labels
// or Cancel (Escape). Reads the patient of `idNum` on the connection.
void printIdentification(QWidget* parent, db::Connection& connection, const QString& idNum);

// Prepares the document's report (reports::objReport): its file, the patient's values and
// the barcode of the admission number.
void prepareReport(const Printout& printout);

// Shows the prepared document in the report viewer; returns when the viewer is closed.
void print(QWidget* parent, const Printout& printout);

} // namespace identification
