/*
 * Asks which document to print, then fills the matching report file from the program folder with
 * values gathered here and shows it with ShowReport. The admission record gets the trimmed txtID
 * and the score texts. The discharge summary gets the loaded patient's details and the logged-in
 * employee's name, and it looks up the shared objects only at print time, so a missing patient or
 * user surfaces there as an AppError.
 */
#include "reports/AdmissionPrinting.h"

#include "components/Session.h"
#include "platform/AppError.h"
#include "platform/TextHelpers.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "reports/frmCheckList.h"

using namespace Qt::Literals::StringLiterals;
using platform::trimBlanks;

namespace reports {
namespace {

// "GERMAN " -> "German", "ROMAN CATHOLIC" -> "Roman catholic".
QString initialCapital(const QString& text)
{
    // An empty or all-blank text returns empty before left(1) is taken; otherwise only the first
    // character is raised and all the rest, later words included, is lowered.
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty())
        return trimmed;
    return trimmed.left(1).toUpper() + trimmed.mid(1).toLower();
}

components::IPatientSearch& patientSearch()
{
    // Checked on every call, so a missing patient reaches the print handler as an AppError.
    if (!components::objPatientSearch)
        throw platform::AppError(u"No patient is loaded."_s, 91);
    return *components::objPatientSearch;
}

components::ICurrentUser& currentUser()
{
    if (!components::objCurrentUser)
        throw platform::AppError(u"Nobody is logged in."_s, 91);
    return *components::objCurrentUser;
}

QString reportPath(const QString& fileName)
{
    // Report files sit directly in the program folder, joined with a forward slash.
    return programFolder() + u'/' + fileName;
}

} // namespace

void cmdPrint_Click(QWidget* parent, const QString& txtID, const ScoreOnRecord& score)
{
    // The enumerators follow the order of the buttons passed to choose, so the returned value
    // compares against them directly; Cancel is also the value given for Escape.
    enum Choice
    {
        AdmissionRecord,
        DischargeSummary,
        Cancel
    };
    const int choice = platform::MsgBox::choose(
        u"Print Admission Record or Discharge Summary......"_s, u"Message"_s, platform::Icon::Information,
        {u"&Admission Record"_s, u"&Discharge Summary"_s, u"Cancel"_s}, Cancel);
    if (choice == AdmissionRecord) {
        PrintAdmissionRecord(parent, txtID, score);
    } else if (choice == DischargeSummary) {
        // A local modal dialog: Form_Load fills it before exec shows it, and it is destroyed when
        // exec returns.
        frmCheckList checkList(txtID, parent);
        checkList.Form_Load();
        checkList.exec();
    }
}

void PrintAdmissionRecord(QWidget* parent, const QString& txtID, const ScoreOnRecord& score)
{
    Q_UNUSED(parent) // the preview has no owner: it is modal over the whole program
    PrepareReport(reportPath(u"NewClaimForm3_Front.rpt"_s),
                  {trimBlanks(txtID), score.score, score.responses});
    ShowReport(false, u"Admission Record"_s, false);
}

void PrintDischargeSummary(QWidget* parent, const QString& txtID)
{
    Q_UNUSED(parent)
    const components::PatientData patient = patientSearch().Admission().Patient();
    const QString nationality = initialCapital(patient.Nationality.Description);
    const QString religion = initialCapital(patient.Religion.Description);
    // Civil status and address go as given; only nationality and religion are recased.
    const QString civilStatus = patient.CivilStatus.Description;
    const QString address = patient.Address.CompleteAddress;
    const QString employeeName = currentUser().employeename();
    PrepareReport(reportPath(u"Discharge Summary.rpt"_s),
                  {civilStatus, nationality, religion, address, employeeName, trimBlanks(txtID)});
    ShowReport(false, u"Discharge Summary"_s, false);
}

} // namespace reports
