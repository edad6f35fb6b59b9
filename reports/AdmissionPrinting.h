#pragma once

#include <QString>

class QWidget;

// The two documents printed for the patient loaded in the admission window, and the
// Print button's question. The admission window hands over its txtID text; the
// patient and the employee come from the shared components. Failures propagate as
// platform::AppError to the handler that started the print.
namespace reports {

// "Print Admission Record or Discharge Summary......": Admission Record previews the
// admission record, Discharge Summary shows the discharge checklist, Cancel (or
// Escape) does nothing.
void cmdPrint_Click(QWidget* parent, const QString& txtID);

// Previews "NewClaimForm3_Front.rpt"; returns when the viewer is closed.
void PrintAdmissionRecord(QWidget* parent, const QString& txtID);

// Previews "Discharge Summary.rpt"; returns when the viewer is closed.
void PrintDischargeSummary(QWidget* parent, const QString& txtID);

} // namespace reports
