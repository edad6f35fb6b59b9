#pragma once

#include <QString>

class QWidget;

// The two documents printed for the patient loaded in the admission window, and the
// Print button's question. The admission window hands over its txtID text; the
// patient and the employee come from the shared components. Failures propagate as
// platform::AppError to the handler that started the print.
namespace reports {

// The early warning score of the latest taking, which the admission record prints under its
// vital signs: the caller works it out, the report only shows the texts.
struct ScoreOnRecord
{
    QString score;     // "NEWS2 6, medium risk, monitoring hourly"; empty: none printed
    QString responses; // the responses recorded to it, one a line
};

// "Print Admission Record or Discharge Summary......": Admission Record previews the
// admission record, Discharge Summary shows the discharge checklist, Cancel (or
// Escape) does nothing.
void cmdPrint_Click(QWidget* parent, const QString& txtID, const ScoreOnRecord& score);

// Previews "NewClaimForm3_Front.rpt"; returns when the viewer is closed.
void PrintAdmissionRecord(QWidget* parent, const QString& txtID, const ScoreOnRecord& score);

// Previews "Discharge Summary.rpt"; returns when the viewer is closed.
void PrintDischargeSummary(QWidget* parent, const QString& txtID);

} // namespace reports
