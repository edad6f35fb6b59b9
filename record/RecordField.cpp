/*
 * Holds the single table of the nurse record's fields and the text rules applied before a value is
 * stored. fields() gives the table in window order, and field() finds a row by key with a linear
 * search. stored() applies the rule a field names, and both free-text rules share withBackticks()
 * for the apostrophe swap.
 */
#include "record/RecordField.h"

#include "platform/TextHelpers.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace record {
namespace {

// Section headings of the printed record; several fields share one, and a field with no caption
// has its section to itself.
constexpr QStringView AdmittingData = u"I. ADMITTING DATA";
constexpr QStringView BriefHistory = u"II. BRIEF HISTORY";
constexpr QStringView Examination = u"III. PHYSICAL EXAMINATION";
constexpr QStringView VitalSigns = u"IV. VITAL SIGNS";
constexpr QStringView GeneralSurvey = u"V. GENERAL SURVEY";
constexpr QStringView Remarks = u"VI. REMARKS";
constexpr QStringView Course = u"VII. COURSE IN THE WARD";

// Short aliases keep most table rows on one line.
constexpr FreeText Kept = FreeText::Kept;
constexpr FreeText Trimmed = FreeText::Trimmed;
constexpr FreeText AsTyped = FreeText::AsTyped;
constexpr Part Profile = Part::Profile;
constexpr Part Taking = Part::Taking;

// The parameter numbers are places within the part's procedure, not table order: PulseRate is 3
// and RespRate, listed before it, is 4. Profile places 0 to 18 are all used once the caller's 0, 1
// and 16 are added, and taking places 0 to 6 once 0 and 5 are added, matching ProfileCount 19 and
// TakingCount 7.
constexpr Field table[] = {
    // key, label, widget, rule, print place, part, parameter
    {u"AdmDiagnosis",
     u"Adm. Diagnosis",
     u"txtADMDiagnosis",
     Kept,
     {AdmittingData, u"Admitting Diagnosis"},
     Profile,
     14},
    {u"ChiefComplaint",
     u"Chief Complaints",
     u"txtChiefComplaints",
     Kept,
     {AdmittingData, u"Chief Complaint"},
     Profile,
     13},
    {u"Impression", u"Impression", u"txtImpression", Kept, {AdmittingData, u"Impression"}, Profile, 15},
    {u"briefhistory", u"Brief History", u"txtBriefHistory", Kept, {BriefHistory, {}}, Profile, 2},
    {u"BP", u"Blood Pressure", u"txtBloodPressure", AsTyped, {VitalSigns, u"BLOOD PRESSURE"}, Taking, 1},
    {u"Temperature", u"Temperature", u"txtTemperature", AsTyped, {VitalSigns, u"TEMPERATURE"}, Taking, 2},
    {u"RespRate",
     u"Respiratory Rate",
     u"txtRespiratoryrate",
     AsTyped,
     {VitalSigns, u"RESPIRATORY RATE"},
     Taking,
     4},
    {u"PulseRate", u"Pulse Rate", u"txtPulserate", AsTyped, {VitalSigns, u"PULSE RATE"}, Taking, 3},
    {u"O2Sat", u"O2 Sat", u"txtO2Sat", AsTyped, {VitalSigns, u"O2 SATURATION"}, Taking, 6},
    {u"PEskin", u"Skin", u"txtSkin", Kept, {Examination, u"Skin"}, Profile, 3},
    {u"PEheadneck", u"Head/ Neck", u"txtHeadNeck", Kept, {Examination, u"HEENT / Neck"}, Profile, 4},
    {u"PEthorax", u"Thorax", u"txtThorax", Kept, {Examination, u"Chest and Lungs"}, Profile, 5},
    {u"PEabdomen", u"Abdomen", u"txtAbdomen", Kept, {Examination, u"Abdomen"}, Profile, 6},
    {u"PEextremeties", u"Extremities", u"txtExtremeties", Kept, {Examination, u"Extremities"}, Profile, 7},
    {u"PElympnodes", u"Lymph Nodes", u"txtLympNodes", Kept, {Examination, u"Lymph Nodes"}, Profile, 8},
    {u"PEneurological", u"Neuro Exam", u"txtNeurological", Kept, {Examination, u"Neurological"}, Profile, 11},
    {u"PEgenitalia", u"Genitalia", u"txtGenitalia", Kept, {Examination, u"Genitalia"}, Profile, 9},
    {u"PErectal", u"Rectal", u"txtRectal", Kept, {Examination, u"Rectal"}, Profile, 10},
    {u"GeneralSurvey", u"General Survey", u"txtGeneralSurvey", Trimmed, {GeneralSurvey, {}}, Profile, 18},
    {u"Others", u"Remarks", u"txtRemarks", Trimmed, {Remarks, {}}, Profile, 17},
    {u"CourseWard",
     u"Course in the Ward (Nurse Profile)",
     u"txtCourseNurse",
     Kept,
     {Course, {}},
     Profile,
     12},
};

} // namespace

std::span<const Field> fields()
{
    return table;
}

const Field* field(QStringView key)
{
    // With duplicate keys the first row would win; an unknown key gives end, and so nullptr.
    const auto found =
        std::find_if(std::begin(table), std::end(table), [key](const Field& f) { return f.key == key; });
    return found == std::end(table) ? nullptr : found;
}

QString withBackticks(QString text)
{
    // Only a null text is replaced here; an empty, non-null text passes on, and replace leaves it
    // as it is.
    if (text.isNull())
        return u""_s;
    // Every apostrophe is swapped, not only the first: "it's" becomes "it`s".
    return text.replace(u'\'', u'`');
}

QString stored(FreeText rule, const QString& text)
{
    switch (rule) {
    case FreeText::Kept: {
        // A box holding only line breaks is stored empty (not NULL); any other text whole.
        const bool onlyLineBreaks =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
        return onlyLineBreaks ? u""_s : withBackticks(text);
    }
    case FreeText::Trimmed:
        // The text is trimmed first and then swapped.
        return withBackticks(platform::trimBlanks(text));
    case FreeText::AsTyped:
        // Vital signs leave the switch and come back unchanged, so a null text stays null under
        // this rule.
        break;
    }
    return text;
}

} // namespace record
