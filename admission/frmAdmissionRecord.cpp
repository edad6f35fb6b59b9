/*
 * The admission record window for one nurse: it builds its controls from a twips layout table,
 * looks a patient up by admission number, fills the boxes from the stored nurse profile and the
 * latest vital-sign taking, and saves them back through the record history. The constructor's
 * steps run in a fixed order because each one uses what the one before it made. Whether a record
 * is loaded is held only by txtID being read-only: LoadPatientRecord sets it and Form_Initialize
 * clears it. Loading reads the database inside the history's load and changes the boxes
 * afterwards. A save that fails can be kept on the workstation through the outbox, when there is
 * one.
 */
#include "admission/frmAdmissionRecord.h"

#include "admission/AdmittingTexts.h"
#include "admission/GuardedViews.h"
#include "admission/KeptSaves.h"
#include "admission/OutboxLink.h"
#include "admission/QuickPhrases.h"
#include "admission/RecordText.h"
#include "components/Session.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "diagram/DiagramDraft.h"
#include "diagram/DiagramStore.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "history/RecordFields.h"
#include "history/RecordHistory.h"
#include "history/widgets/ConflictQuestions.h"
#include "history/widgets/frmRecordHistory.h"
#include "identification/widgets/IdentificationPrinting.h"
#include "identification/widgets/ScanDesk.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Twips.h"
#include "platform/widgets/FormTable.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/ScrollingForm.h"
#include "record/RecordField.h"
#include "reports/AdmissionPrinting.h"
#include "resources/ResourcesInit.h"
#include "vitals/Confirmation.h"
#include "vitals/LatestScore.h"
#include "vitals/Observations.h"
#include "vitals/widgets/FlowsheetWindow.h"
#include "vitals/widgets/ObservationsPanel.h"
#include "vitals/widgets/VitalSignRules.h"
#include "ward/widgets/BoardLink.h"
#include "workstation/AppliedSaves.h"
#include "workstation/OutboxSender.h"
#include "workstation/widgets/DraftKeeper.h"
#include "workstation/widgets/RecordEntries.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using admission::RecordText;
using platform::ControlKind;
using platform::ControlSpec;
using platform::FontSpec;

namespace {

// Short names for the control kinds, so each row of windowLayout fits on one line.
constexpr ControlKind Label = ControlKind::Label;
constexpr ControlKind Text = ControlKind::TextBox;
constexpr ControlKind Memo = ControlKind::MultiLineText;
constexpr ControlKind Button = ControlKind::Button;
constexpr ControlKind Check = ControlKind::CheckBox;
constexpr ControlKind Frame = ControlKind::Frame;
constexpr ControlKind Image = ControlKind::Image;

// The window's own font; rows inside the bold frames name it so they do not inherit bold.
constexpr FontSpec Plain{u"Arial", 9.75, false};
// Bold at the window's size: the admitting captions, the brief history caption and the Vital Signs
// and Remarks frames use it.
constexpr FontSpec Heading{u"Arial", 9.75, true};
constexpr FontSpec Small{u"Arial", 9, false};
constexpr FontSpec SmallBold{u"Arial", 9, true};
constexpr FontSpec Unit{u"Arial", 12, true};
constexpr FontSpec Slash{u"Arial", 15.75, true};
// Used only by Frame1, whose caption is empty.
constexpr FontSpec FrameFont{u"MS Sans Serif", 8.25, false};
constexpr FontSpec Marker{u"Arial", 7.5, true};

// The blood pressure's field: its two boxes, joined and split by the record's text rules.
constexpr QStringView BloodPressurePair = u"txtBloodPressure";

// lblGuide shows this at start, and eventFilter puts it back each time txtID gains the focus.
constexpr QStringView Guideline =
    u"Guideline: Enter admission # or type in the lastname of the patient then press enter to continue...";

// The window, as it is laid out. Twips, relative to the container; the tab pages
// ("Tab0" to "Tab2") measure from the tab control's corner, tab row included.
constexpr ControlSpec windowLayout[] = {
    // name, container, kind, caption, left, top, width, height, focus, font
    {u"Frame1", {}, Frame, {}, 60, -60, 10515, 1635, -1, FrameFont},
    {u"lblPatient(0)", u"Frame1", Label, u"Admission No.", 120, 240, 1275, 315, -1, Plain},
    {u"txtID", u"Frame1", Text, {}, 1500, 180, 1275, 315, 0, Plain},
    {u"cmdSearch", u"Frame1", Button, {}, 2820, 120, 435, 435, 42, Plain},
    // Beside the search, outside the tabs: the board is there with no patient loaded.
    {u"cmdWardBoard", u"Frame1", Button, u"&Ward", 3330, 150, 900, 375, 104, Plain},
    {u"lblPatient(14)", u"Frame1", Label, u"Hospital No.", 240, 570, 1155, 315, -1, Plain},
    {u"lblPatient(13)", u"Frame1", Label, {}, 1500, 530, 1275, 315, -1, Plain},
    {u"lblPatient(5)", u"Frame1", Label, u"Civil Status", 270, 960, 1095, 315, -1, Plain},
    {u"lblPatient(11)", u"Frame1", Label, {}, 1500, 900, 1935, 315, -1, Plain},
    {u"lblPatient(4)", u"Frame1", Label, u"Age", 90, 1260, 1275, 315, -1, Plain},
    {u"lblPatient(10)", u"Frame1", Label, {}, 1500, 1260, 915, 315, -1, Plain},
    {u"lblPatient(1)", u"Frame1", Label, u"Lastname", 4350, 240, 1155, 315, -1, Plain},
    {u"lblPatient(7)", u"Frame1", Label, {}, 5640, 180, 4755, 315, -1, Plain},
    {u"lblPatient(2)", u"Frame1", Label, u"Firstname", 4350, 600, 1155, 315, -1, Plain},
    {u"lblPatient(8)", u"Frame1", Label, {}, 5640, 525, 4755, 315, -1, Plain},
    {u"lblPatient(3)", u"Frame1", Label, u"Middlename", 4440, 960, 1155, 315, -1, Plain},
    {u"lblPatient(9)", u"Frame1", Label, {}, 5640, 900, 4755, 315, -1, Plain},
    {u"lblPatient(6)", u"Frame1", Label, u"Room No.", 4620, 1320, 1275, 315, -1, Plain},
    {u"lblPatient(12)", u"Frame1", Label, {}, 5640, 1260, 1935, 315, -1, Plain},
    {u"cmdRecordHistory", u"Frame1", Button, u"Record &History", 2640, 1230, 1785, 345, 102, Plain},
    {u"cmdWristband", u"Frame1", Button, u"Wrist&band", 2820, 570, 1440, 315, 103, Plain},

    // Above the tab row, whose right end it would otherwise cover: a click meant for the row
    // opened the diagram.
    {u"cmdAnatomicalDiagram", {}, Button, u"&Anatomical Diagram", 7800, 1215, 2685, 330, 99},

    // Tab 0, "Other Info"
    {u"lblLabel48", u"Tab0", Label, u"Adm. Diagnosis", 180, 600, 1470, 240, -1, Heading},
    {u"txtADMDiagnosis", u"Tab0", Memo, {}, 1740, 420, 8715, 585, 1},
    {u"lblLabel47", u"Tab0", Label, u"Chief Complaints", 60, 1320, 1620, 240, -1, Heading},
    {u"txtChiefComplaints", u"Tab0", Memo, {}, 1740, 1020, 8715, 585, 2},
    {u"lblLabel46", u"Tab0", Label, u"Impression", 540, 1740, 1035, 240, -1, Heading},
    {u"txtImpression", u"Tab0", Memo, {}, 1740, 1620, 8715, 585, 3},
    // Under each admitting caption: shown where the box differs from the patient history
    {u"lblDiffers(0)", u"Tab0", Label, u"\u2260 physician's entry", 60, 840, 1620, 180, -1, Marker},
    {u"lblDiffers(1)", u"Tab0", Label, u"\u2260 physician's entry", 60, 1560, 1620, 180, -1, Marker},
    {u"lblDiffers(2)", u"Tab0", Label, u"\u2260 physician's entry", 60, 1980, 1620, 180, -1, Marker},
    {u"lblLabel52(0)", u"Tab0", Label, u"Brief History", 480, 2340, 1155, 240, -1, Heading},
    {u"txtBriefHistory", u"Tab0", Memo, {}, 1740, 2220, 8715, 2715, 4},
    {u"Frame2", u"Tab0", Frame, u"Vital Signs", 60, 4860, 10395, 1035, -1, Heading},
    {u"chkBP", u"Frame2", Check, {}, 60, 300, 225, 240, 100, Plain},
    {u"lblLabel52(1)", u"Frame2", Label, u"Blood Pressure", 300, 300, 1320, 225, -1, SmallBold},
    {u"txtBloodPressure(0)", u"Frame2", Text, {}, 1680, 180, 615, 375, 56, Plain},
    {u"lblBp(1)", u"Frame2", Label, u"/", 2400, 180, 135, 315, -1, Slash},
    {u"txtBloodPressure(1)", u"Frame2", Text, {}, 2580, 180, 615, 375, 57, Plain},
    {u"lblLabel52(2)", u"Frame2", Label, u"Temperature", 480, 660, 1110, 225, -1, SmallBold},
    {u"txtTemperature", u"Frame2", Text, {}, 1680, 600, 795, 375, 58, Plain},
    {u"lblBp(2)", u"Frame2", Label, u"°C", 2520, 600, 375, 315, -1, Unit},
    {u"lblLabel52(4)", u"Frame2", Label, u"Respiratory Rate", 3780, 300, 1425, 225, -1, SmallBold},
    {u"txtRespiratoryrate", u"Frame2", Text, {}, 5280, 180, 615, 375, 59, Plain},
    {u"lblBp(4)", u"Frame2", Label, u"/ min.", 6000, 240, 795, 315, -1, Unit},
    {u"lblLabel52(3)", u"Frame2", Label, u"Pulse Rate", 4260, 660, 915, 225, -1, SmallBold},
    {u"txtPulserate", u"Frame2", Text, {}, 5280, 600, 615, 375, 60, Plain},
    {u"lblBp(3)", u"Frame2", Label, u"/ min.", 5940, 600, 795, 315, -1, Unit},
    {u"lblLabel52(5)", u"Frame2", Label, u"O2 Sat", 7620, 300, 570, 225, -1, SmallBold},
    {u"txtO2Sat", u"Frame2", Text, {}, 8280, 180, 1815, 375, 61, Plain},
    {u"cmdFlowsheet", u"Frame2", Button, u"&Flowsheet", 8280, 600, 1815, 375, 69, Plain},
    {u"cmdObservations", u"Frame2", Button, u"&More", 6840, 180, 720, 375, 68, Plain},
    {u"lblNews2", u"Frame2", Label, {}, 6780, 600, 1440, 375, -1, Marker},

    // Tab 1, "Physical Examination": each region's caption, box and quick phrases
    {u"lblLabel53", u"Tab1", Label, u"Skin", 120, 600, 375, 225, -1, SmallBold},
    {u"txtSkin", u"Tab1", Memo, {}, 600, 420, 4395, 885, 5},
    {u"chkSkin(0)", u"Tab1", Check, u"warm", 600, 1320, 915, 240, 70, Small},
    {u"chkSkin(1)", u"Tab1", Check, u"moist", 1620, 1320, 915, 240, 71, Small},
    {u"chkSkin(2)", u"Tab1", Check, u"no pallor", 2520, 1320, 1395, 240, 72, Small},
    {u"chkSkin(3)", u"Tab1", Check, u"no jaundice", 3600, 1320, 1395, 240, 73, Small},
    {u"lblLabel54", u"Tab1", Label, u"Head/ Neck", 60, 1620, 555, 450, -1, SmallBold},
    {u"txtHeadNeck", u"Tab1", Memo, {}, 600, 1560, 4395, 885, 6},
    {u"chkHeadNeck(0)", u"Tab1", Check, u"pink palpebral conjunctivae", 2580, 2460, 2685, 225, 74, Small},
    {u"chkHeadNeck(1)", u"Tab1", Check, u"anicteric sclerae", 600, 2460, 2025, 225, 80, Small},
    {u"chkHeadNeck(2)", u"Tab1", Check, u"no nasal discharge", 2580, 2700, 1995, 225, 81, Small},
    {u"chkHeadNeck(3)", u"Tab1", Check, u"no TPC", 600, 2700, 1095, 225, 82, Small},
    {u"chkHeadNeck(4)", u"Tab1", Check, u"no CLAD", 1560, 2700, 1035, 225, 83, Small},
    {u"lblLabel55", u"Tab1", Label, u"Thorax", 0, 2940, 600, 225, -1, SmallBold},
    {u"txtThorax", u"Tab1", Memo, {}, 600, 2940, 4395, 885, 7},
    {u"chkThorax(0)", u"Tab1", Check, u"symmetrical chest expansion", 600, 3840, 2775, 225, 75, Small},
    {u"chkThorax(1)", u"Tab1", Check, u"no retractions", 3480, 3840, 1455, 225, 84, Small},
    {u"chkThorax(2)", u"Tab1", Check, u"clear breath sounds", 600, 4320, 2055, 225, 85, Small},
    {u"chkThorax(3)", u"Tab1", Check, u"adynamic precordium", 3060, 4080, 2175, 225, 86, Small},
    {u"chkThorax(4)", u"Tab1", Check, u"normal rate regular rhythm", 600, 4080, 2475, 225, 87, Small},
    {u"chkThorax(5)", u"Tab1", Check, u"(-) murmur", 3060, 4320, 1275, 225, 88, Small},
    {u"lblLabel56", u"Tab1", Label, u"Abdo- men", 60, 4680, 870, 570, -1, SmallBold},
    {u"txtAbdomen", u"Tab1", Memo, {}, 600, 4560, 4395, 885, 8},
    {u"chkAbdomen(0)", u"Tab1", Check, u"flabby", 600, 5460, 795, 225, 76, Small},
    {u"chkAbdomen(1)", u"Tab1", Check, u"normoactive bowel sound", 2220, 5460, 2535, 225, 89, Small},
    {u"chkAbdomen(2)", u"Tab1", Check, u"(+) direct tenderness at the lumbar area", 600, 5700, 4395, 225, 90,
     Small},
    {u"chkAbdomen(3)", u"Tab1", Check, u"soft", 1500, 5460, 615, 225, 91, Small},
    {u"lblLabel57", u"Tab1", Label, u"Extremities", 5040, 540, 975, 225, -1, SmallBold},
    {u"txtExtremeties", u"Tab1", Memo, {}, 6000, 420, 4455, 885, 9},
    {u"chkExtremitis(0)", u"Tab1", Check, u"full and equal pulses", 6000, 1320, 2115, 225, 77, Small},
    {u"chkExtremitis(1)", u"Tab1", Check, u"no edema", 8160, 1320, 1275, 225, 92, Small},
    {u"chkExtremitis(2)", u"Tab1", Check, u"no gross deformities", 6000, 1560, 2115, 225, 93, Small},
    {u"lblLabel58", u"Tab1", Label, u"Lymph Nodes", 5460, 1920, 540, 450, -1, SmallBold},
    {u"txtLympNodes", u"Tab1", Memo, {}, 6000, 1860, 4395, 885, 10},
    {u"chkLympNodes", u"Tab1", Check, u"no cervical lymphadenopathies", 6000, 2760, 4335, 255, 78, Small},
    {u"lblLabel61", u"Tab1", Label, u"Neuro Exam", 5460, 3180, 495, 405, -1, SmallBold},
    {u"txtNeurological", u"Tab1", Memo, {}, 6000, 3060, 4395, 885, 13},
    {u"chkNeuro(0)", u"Tab1", Check, u"conscious", 6000, 3960, 1275, 255, 79, Small},
    {u"chkNeuro(1)", u"Tab1", Check, u"coherent", 7560, 3960, 1275, 255, 94, Small},
    {u"lblLabel59", u"Tab1", Label, u"Genitalia", 5160, 4380, 735, 225, -1, SmallBold},
    {u"txtGenitalia", u"Tab1", Memo, {}, 6000, 4260, 4455, 885, 11},
    {u"lblLabel60", u"Tab1", Label, u"Rectal", 5340, 5340, 540, 225, -1, SmallBold},
    {u"txtRectal", u"Tab1", Memo, {}, 6000, 5220, 4455, 585, 12},

    // Tab 2, "Course in the Ward"
    {u"Label1", u"Tab2", Label, u"Nurse Profile", 120, 480, 2055, 255},
    {u"txtCourseNurse", u"Tab2", Memo, {}, 120, 720, 5055, 5115, 43},
    {u"cmdUpdatePatientHistory", u"Tab2", Button, u"Update Patient History->", 2520, 360, 2655, 375, 44},
    {u"Label2", u"Tab2", Label, u"Patient History", 5280, 480, 2055, 255},
    {u"txtCourseHistory", u"Tab2", Memo, {}, 5280, 720, 5055, 5115, 45},

    // Foot of the window; the general survey lies over the remarks' place
    {u"Frame3", {}, Frame, u"Remarks", 60, 7590, 5235, 1155, -1, Heading},
    {u"txtRemarks", u"Frame3", Memo, {}, 120, 240, 4995, 795, 66, Plain},
    {u"txtGeneralSurvey", {}, Memo, {}, 180, 7830, 4995, 795, 101},
    {u"Image1", {}, Image, {}, 5460, 7560, 465, 480},
    {u"lblGuide", {}, Label, Guideline, 6060, 7560, 4335, 465, -1, Small},
    {u"cmdOption(2)", {}, Button, u"Close/Next Patient", 5310, 8040, 1935, 375, 67},
    {u"cmdPrint", {}, Button, u"Print", 7350, 8040, 975, 375, 95},
    {u"cmdOption(0)", {}, Button, u"Save", 8430, 8040, 1095, 375, 49},
    {u"cmdOption(1)", {}, Button, u"Exit", 9630, 8040, 855, 375, 50},
    {u"chkWithPrint", {}, Check, u"Save w Print", 8520, 8460, 1455, 255, 98},
    {u"lblSaved", {}, Label, {}, 5340, 8460, 3135, 255, -1, Small},
    // In the tab row's free right end, above every page: seen in every state of the window.
    {u"lblOutbox", {}, Label, {}, 5700, 1590, 4800, 255, -1, Small},
};

// Placement of the tab control, and the height of its tab row: the pages' controls
// begin 420 twips below the control's top edge, so the row must end above that.
constexpr int TabLeft = 60, TabTop = 1560, TabWidth = 10515, TabHeight = 6015;
// Used in the tab bar's style sheet as the height of each tab, converted to pixels.
constexpr int TabRowHeight = 300;
// The form's full size in twips; ScrollingForm scrolls when the screen has less room than this.
constexpr int FormWidth = 10620, FormHeight = 8805;

// Bit flags, combined with | in the looks table. applyLooks tests the colour flags in the order
// RedText, DarkRedText, NoteText, DoneText, so if a label had two of them the later one would win.
enum Look : unsigned
{
    RightAligned = 1,
    RedText = 2,     // caption labels of the two numbers
    DarkRedText = 4, // section captions
    ValueBox = 8,    // patient values: white, single border
    NoteText = 16,   // a note beside a box
    DoneText = 32,   // what the last save did
};

// One label's looks. applyLooks skips a name that matches no label.
struct LookSpec
{
    QStringView name;
    unsigned looks;
};

// The labels that differ from a plain caption. Every label not listed keeps the window's colour
// and its default alignment.
constexpr LookSpec looks[] = {
    {u"lblPatient(0)", RightAligned | RedText},
    {u"lblPatient(14)", RightAligned | RedText},
    {u"lblPatient(1)", RightAligned},
    {u"lblPatient(2)", RightAligned},
    {u"lblPatient(4)", RightAligned},
    {u"lblPatient(5)", RightAligned},
    {u"lblPatient(7)", ValueBox},
    {u"lblPatient(8)", ValueBox},
    {u"lblPatient(9)", ValueBox},
    {u"lblPatient(10)", ValueBox},
    {u"lblPatient(11)", ValueBox},
    {u"lblPatient(12)", ValueBox},
    {u"lblPatient(13)", ValueBox},
    {u"lblLabel46", DarkRedText},
    {u"lblLabel47", DarkRedText},
    {u"lblLabel48", DarkRedText},
    {u"lblLabel52(0)", DarkRedText},
    {u"lblLabel53", DarkRedText},
    {u"lblLabel54", DarkRedText},
    {u"lblLabel55", DarkRedText},
    {u"lblLabel56", DarkRedText},
    {u"lblLabel57", DarkRedText},
    {u"lblLabel58", DarkRedText},
    {u"lblLabel59", DarkRedText},
    {u"lblLabel60", DarkRedText},
    {u"lblLabel61", DarkRedText},
    {u"lblDiffers(0)", RightAligned | NoteText},
    {u"lblDiffers(1)", RightAligned | NoteText},
    {u"lblDiffers(2)", RightAligned | NoteText},
    {u"lblSaved", DoneText},
    {u"lblOutbox", RightAligned | NoteText},
};

// Red for the two number captions, dark red for the section captions, amber for notes and dark
// green for the last save's line.
const QColor Red(255, 0, 0);
const QColor DarkRed(192, 0, 0);
const QColor Amber(176, 88, 0);
const QColor DarkGreen(0, 112, 0);

// Changes only the WindowText role of a copy of the widget's palette, so the widget keeps every
// other colour it already had.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Captions wrap within their width (the narrow region captions need two lines) and
// start at their top edge. The widths fit the captions in the ward's usual font; where
// this font's words are a little wider, the caption grows rather than clip a letter.
void fitCaption(QLabel* label)
{
    // Word wrap is turned on before any heights are measured, so heightForWidth below counts the
    // wrapped lines.
    label->setWordWrap(true);
    const bool right = label->alignment() & Qt::AlignRight;
    // Only the horizontal side is kept, and anything other than right becomes left. Every caption
    // is top-aligned.
    label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    const QFontMetrics metrics = label->fontMetrics();
    // A caption laid out for two lines of the ward's smaller font still wraps in this one.
    const bool oneLine = label->height() < metrics.lineSpacing() * 17 / 10;
    int widest = 0;
    // A one-line caption must fit whole. A wrapped one only needs its longest word to fit, because
    // the other words move to the next line.
    for (const QString& part :
         oneLine ? QStringList{label->text()} : label->text().split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(part) + 1);
    // The width only grows, never shrinks: extra is zero when the widest part already fits.
    const int extra = std::max(0, widest - label->width());
    const int width = label->width() + extra;
    // Two wrapped lines may need a few pixels more than the caption's height.
    const int height = std::max(label->height(), label->heightForWidth(width));
    // Wrapped captions stand left of their box, so they grow away from it.
    const bool growLeft = right || !oneLine;
    // A right-aligned caption or a wrapped one moves left by the extra width, so its right edge
    // stays beside its box. A left-aligned one-line caption grows to the right.
    label->setGeometry(label->x() - (growLeft ? extra : 0), label->y(), width, height);
}

// Builds the name of a control array's member: arrayName("chkSkin", 2) gives "chkSkin(2)", and
// index -1 gives the bare name, as for chkLympNodes.
QString arrayName(QStringView name, int index)
{
    return index < 0 ? name.toString() : u"%1(%2)"_s.arg(name).arg(index);
}

template <class T, std::size_t N>
void getArray(const platform::FormTable::Controls& controls, QStringView name, std::array<T*, N>& members,
              std::size_t first = 0)
{
    // Fills the members from index first up to N-1. The entries below first are left untouched;
    // lblBp starts at 1 because the layout has no lblBp(0).
    for (std::size_t i = first; i < N; ++i)
        members[i] = platform::FormTable::get<T>(controls, arrayName(name, static_cast<int>(i)));
}

// Runs a handler and shows its failure, so no exception reaches the event loop.
template <class Handler> void guarded(Handler&& handler)
{
    // Only platform::AppError is caught and shown; any other exception still leaves the handler.
    try {
        handler();
    } catch (const platform::AppError& error) {
        platform::showError(error);
    }
}

// Shows the hourglass over the window for as long as the handler runs.
class WaitCursor final
{
public:
    // Set on construction and unset on destruction, so the cursor comes back on every return path
    // of the scope.
    explicit WaitCursor(QWidget* window) : m_window(window) { m_window->setCursor(Qt::WaitCursor); }
    ~WaitCursor() { m_window->unsetCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* m_window;
};

components::IPatientSearch& patientSearch()
{
    // A missing search becomes an AppError, which guarded shows as a message instead of a crash.
    if (!components::objPatientSearch)
        throw platform::AppError(u"The patient search is not available."_s);
    return *components::objPatientSearch;
}

// The window's building already reads the session (the drafts are its nurse's).
QWidget* withSessionCurrent(components::Session& session, QWidget* parent)
{
    // This runs as the argument to the delegated constructor, so the session is current before any
    // control or draft is built.
    session.makeCurrent();
    return parent;
}

components::ICurrentUser& currentUser()
{
    // Every database call goes through this check, so a window with no logged-in user fails with a
    // message.
    if (!components::objCurrentUser)
        throw platform::AppError(u"No user is logged in."_s);
    return *components::objCurrentUser;
}

// The latest stored taking's score and the responses to it, as the printed record shows them.
reports::ScoreOnRecord scoreOnRecord(const QString& txtID)
{
    // The admission number is trimmed because txtID keeps the search's untrimmed text. The
    // responses become one text, one per line.
    const vitals::LatestScore latest =
        vitals::LatestScore::of(currentUser().sqlconnection(), RecordText::trimBlanks(txtID));
    return {latest.summary, latest.responses.join(u'\n')};
}

} // namespace

// The record history is created in the initializer list with this window's conflict question, so
// it exists before Form_Initialize calls closed() on it.
frmAdmissionRecord::frmAdmissionRecord(QWidget* parent)
    : QDialog(parent),
      m_history(std::make_unique<history::RecordHistory>(history::recordConflictQuestion(this)))
{
    // The resources are made ready before the window icon and the button icons below are loaded
    // from them.
    resources::init();
    setWindowTitle(u"Visual Halvex - Admission Record (History & P.E. Entry)"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(u":/icons/admission.svg"_s));
    QFont font(u"Arial"_s);
    font.setPointSizeF(9.75);
    setFont(font);
    // Scrolls where the screen at its scale has less room than the form needs.
    buildControls(platform::ScrollingForm::install(this, platform::twips::size(FormWidth, FormHeight)));
    // The order matters. The looks need the built controls. attachRules creates m_observations,
    // which connectHandlers connects to and attachWorkstation asks for entries. Form_Initialize
    // runs last because it calls the workstation, the history, the admitting texts and the
    // vital-sign rules.
    applyLooks();
    attachRules();
    connectHandlers();
    attachWorkstation();
    attachOutbox();
    Form_Initialize();
}

// Delegates to the other constructor after withSessionCurrent has made the session current.
frmAdmissionRecord::frmAdmissionRecord(components::Session& session, QWidget* parent)
    : frmAdmissionRecord(withSessionCurrent(session, parent))
{}

frmAdmissionRecord::~frmAdmissionRecord() = default;

void frmAdmissionRecord::buildControls(QWidget* form)
{
    // Geometries are in twips and become pixels through platform::twips.
    SSTab1 = new QTabWidget(form);
    SSTab1->setObjectName(u"SSTab1"_s);
    SSTab1->setGeometry(platform::twips::rect(TabLeft, TabTop, TabWidth, TabHeight));
    QFont tabFont = SSTab1->font();
    tabFont.setPointSizeF(9);
    SSTab1->tabBar()->setFont(tabFont);
    SSTab1->tabBar()->setExpanding(true);
    // On the tab bar alone: a style sheet on the tab control would give the pages' controls
    // the application's font instead of the window's.
    SSTab1->tabBar()->setStyleSheet(
        u"QTabBar::tab { height: %1px; }"_s.arg(platform::twips::toPixels(TabRowHeight)));

    // Maps each canvas name ("Tab0" to "Tab2") to its widget, so the layout's container column can
    // place rows on the pages.
    platform::FormTable::Controls containers;
    const std::array<QString, 3> captions{u"Other Info"_s, u"Physical Examination"_s,
                                          u"Course in the Ward"_s};
    // One page per caption. Each page's canvas is a child covering the whole tab control, and the
    // page's event filter keeps the canvas placed as the page moves or resizes.
    for (std::size_t tab = 0; tab < captions.size(); ++tab) {
        auto* page = new QWidget;
        SSTab1->addTab(page, captions[tab]);
        // The canvas covers the whole tab control, so the pages use its coordinates.
        auto* canvas = new QWidget(page);
        canvas->setObjectName(u"Tab%1"_s.arg(tab));
        canvas->resize(SSTab1->size());
        page->installEventFilter(this);
        m_tabCanvas[tab] = canvas;
        containers.insert(canvas->objectName(), canvas);
    }

    // Builds every row of windowLayout into the form or its named container. The pointers below
    // are then fetched by name from the returned map.
    const auto controls = platform::FormTable::build(form, windowLayout, std::move(containers));
    using platform::FormTable;
    Frame1 = FormTable::get<QGroupBox>(controls, u"Frame1"_s);
    txtID = FormTable::get<QLineEdit>(controls, u"txtID"_s);
    cmdSearch = FormTable::get<QPushButton>(controls, u"cmdSearch"_s);
    // Fills lblPatient from index 0; the layout names lblPatient(0) to lblPatient(14).
    getArray(controls, u"lblPatient", lblPatient);
    cmdRecordHistory = FormTable::get<QPushButton>(controls, u"cmdRecordHistory"_s);
    cmdWristband = FormTable::get<QPushButton>(controls, u"cmdWristband"_s);
    cmdAnatomicalDiagram = FormTable::get<QPushButton>(controls, u"cmdAnatomicalDiagram"_s);

    lblLabel46 = FormTable::get<QLabel>(controls, u"lblLabel46"_s);
    lblLabel47 = FormTable::get<QLabel>(controls, u"lblLabel47"_s);
    lblLabel48 = FormTable::get<QLabel>(controls, u"lblLabel48"_s);
    getArray(controls, u"lblLabel52", lblLabel52);
    getArray(controls, u"lblDiffers", lblDiffers);
    txtADMDiagnosis = FormTable::get<QPlainTextEdit>(controls, u"txtADMDiagnosis"_s);
    txtChiefComplaints = FormTable::get<QPlainTextEdit>(controls, u"txtChiefComplaints"_s);
    txtImpression = FormTable::get<QPlainTextEdit>(controls, u"txtImpression"_s);
    txtBriefHistory = FormTable::get<QPlainTextEdit>(controls, u"txtBriefHistory"_s);
    Frame2 = FormTable::get<QGroupBox>(controls, u"Frame2"_s);
    chkBP = FormTable::get<QCheckBox>(controls, u"chkBP"_s);
    // Index 0 is the systolic box and index 1 the diastolic box; the field named BloodPressurePair
    // stands for both.
    getArray(controls, u"txtBloodPressure", txtBloodPressure);
    // Starts at 1: only lblBp(1) to lblBp(4) exist, and lblBp[1] is the slash that the vital-sign
    // rules hide in one-box mode.
    getArray(controls, u"lblBp", lblBp, 1);
    txtTemperature = FormTable::get<QLineEdit>(controls, u"txtTemperature"_s);
    txtRespiratoryrate = FormTable::get<QLineEdit>(controls, u"txtRespiratoryrate"_s);
    txtPulserate = FormTable::get<QLineEdit>(controls, u"txtPulserate"_s);
    txtO2Sat = FormTable::get<QLineEdit>(controls, u"txtO2Sat"_s);
    cmdFlowsheet = FormTable::get<QPushButton>(controls, u"cmdFlowsheet"_s);
    cmdWardBoard = FormTable::get<QPushButton>(controls, u"cmdWardBoard"_s);
    cmdWardBoard->setToolTip(
        u"Ward board: every admitted patient of the station, the early warning score, observations due"_s);
    cmdObservations = FormTable::get<QPushButton>(controls, u"cmdObservations"_s);
    lblNews2 = FormTable::get<QLabel>(controls, u"lblNews2"_s);

    txtSkin = FormTable::get<QPlainTextEdit>(controls, u"txtSkin"_s);
    txtHeadNeck = FormTable::get<QPlainTextEdit>(controls, u"txtHeadNeck"_s);
    txtThorax = FormTable::get<QPlainTextEdit>(controls, u"txtThorax"_s);
    txtAbdomen = FormTable::get<QPlainTextEdit>(controls, u"txtAbdomen"_s);
    txtExtremeties = FormTable::get<QPlainTextEdit>(controls, u"txtExtremeties"_s);
    txtLympNodes = FormTable::get<QPlainTextEdit>(controls, u"txtLympNodes"_s);
    txtGenitalia = FormTable::get<QPlainTextEdit>(controls, u"txtGenitalia"_s);
    txtRectal = FormTable::get<QPlainTextEdit>(controls, u"txtRectal"_s);
    txtNeurological = FormTable::get<QPlainTextEdit>(controls, u"txtNeurological"_s);
    getArray(controls, u"chkSkin", chkSkin);
    getArray(controls, u"chkHeadNeck", chkHeadNeck);
    getArray(controls, u"chkThorax", chkThorax);
    getArray(controls, u"chkAbdomen", chkAbdomen);
    getArray(controls, u"chkExtremitis", chkExtremitis);
    getArray(controls, u"chkNeuro", chkNeuro);
    chkLympNodes = FormTable::get<QCheckBox>(controls, u"chkLympNodes"_s);

    Label1 = FormTable::get<QLabel>(controls, u"Label1"_s);
    Label2 = FormTable::get<QLabel>(controls, u"Label2"_s);
    txtCourseNurse = FormTable::get<QPlainTextEdit>(controls, u"txtCourseNurse"_s);
    cmdUpdatePatientHistory = FormTable::get<QPushButton>(controls, u"cmdUpdatePatientHistory"_s);
    txtCourseHistory = FormTable::get<QPlainTextEdit>(controls, u"txtCourseHistory"_s);

    Frame3 = FormTable::get<QGroupBox>(controls, u"Frame3"_s);
    txtRemarks = FormTable::get<QPlainTextEdit>(controls, u"txtRemarks"_s);
    txtGeneralSurvey = FormTable::get<QPlainTextEdit>(controls, u"txtGeneralSurvey"_s);
    Image1 = FormTable::get<QLabel>(controls, u"Image1"_s);
    lblGuide = FormTable::get<QLabel>(controls, u"lblGuide"_s);
    getArray(controls, u"cmdOption", cmdOption);
    cmdPrint = FormTable::get<QPushButton>(controls, u"cmdPrint"_s);
    chkWithPrint = FormTable::get<QCheckBox>(controls, u"chkWithPrint"_s);
    lblSaved = FormTable::get<QLabel>(controls, u"lblSaved"_s);
    lblOutbox = FormTable::get<QLabel>(controls, u"lblOutbox"_s);

    // The tab control is not a table row; its place in the focus chain (16) is right
    // after txtNeurological (13).
    SSTab1->setFocusPolicy(Qt::TabFocus);
    // Puts the tab control in the focus chain straight after the last physical-examination box.
    QWidget::setTabOrder(txtNeurological, SSTab1);
}

// Gives every control its colour, frame and alignment after it has been built and before any rule
// or handler is attached.
void frmAdmissionRecord::applyLooks()
{
    // Frames draw their caption in the top border line with the contents close below;
    // the patient frame hides its top line above the window's edge.
    const QString frameStyle =
        u"QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
        u"QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; "
        u"color: rgb(192, 0, 0); }"_s;
    // Frame1 gets no top margin, so its border line sits above the window's edge. Frame2 and
    // Frame3 leave 7 px for their captions.
    Frame1->setStyleSheet(frameStyle.arg(0));
    for (QGroupBox* frame : {Frame2, Frame3})
        frame->setStyleSheet(frameStyle.arg(7));
    for (const LookSpec& spec : looks) {
        auto* label = findChild<QLabel*>(spec.name.toString());
        if (!label)
            continue;
        // Right alignment is set here, before fitCaption runs, because fitCaption reads the
        // alignment to decide which way a caption grows.
        if (spec.looks & RightAligned)
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        if (spec.looks & RedText)
            setTextColour(label, Red);
        if (spec.looks & DarkRedText)
            setTextColour(label, DarkRed);
        if (spec.looks & NoteText)
            setTextColour(label, Amber);
        if (spec.looks & DoneText)
            setTextColour(label, DarkGreen);
        // A value label gets a white filled background and a sunken one-pixel panel, so it looks
        // like a read-only box.
        if (spec.looks & ValueBox) {
            label->setAutoFillBackground(true);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, Qt::white);
            label->setPalette(palette);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // Runs after the looks, so the value labels, which now have a frame, are left out. Only
    // frameless labels are resized to fit their text.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->frameShape() == QFrame::NoFrame)
            fitCaption(label);

    // No button presses on Enter, so Enter reaches the boxes' own handlers: txtID's lookup and the
    // vital-sign rules.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false); // Enter belongs to the boxes, not to a default button

    cmdSearch->setIcon(QIcon(u":/icons/search.svg"_s));
    // The icon is 8 px smaller than the button on each axis, leaving a margin inside its border.
    cmdSearch->setIconSize(cmdSearch->size() - QSize(8, 8));
    // The pixmap is drawn for the window's device pixel ratio, so it stays sharp on scaled
    // screens.
    Image1->setPixmap(QIcon(u":/icons/info.svg"_s).pixmap(Image1->size(), devicePixelRatio()));
    Image1->setAlignment(Qt::AlignCenter);

    // The patient history is shown but not edited here. It takes the button colour as its
    // background so it reads as read-only; only cmdUpdatePatientHistory writes it.
    txtCourseHistory->setReadOnly(true);
    QPalette buttonFace = txtCourseHistory->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    txtCourseHistory->setPalette(buttonFace);
    cmdUpdatePatientHistory->setToolTip(u"Run this if no data in patient history."_s);
    cmdWristband->setToolTip(u"Print the patient's wristband or a sheet of labels"_s);

    // Checked before attachRules, so the vital-sign rules start in two-box mode; they read chkBP's
    // state when they are built.
    chkBP->setChecked(true);
    // Saving prints by default; saveRecord prints only while this box is ticked.
    chkWithPrint->setChecked(true);
    // The window's eventFilter takes Enter in txtID and shows or clears the guideline as txtID
    // gains or loses the focus.
    txtID->installEventFilter(this);
}

// Attaches the objects that watch the boxes. Each is parented to the window, which owns it.
void frmAdmissionRecord::attachRules()
{
    // Owned by the window; it watches the vital-sign boxes for as long as they live.
    const vitals::VitalSignRules::Boxes vitalSigns{.systolic = txtBloodPressure[0],
                                                   .diastolic = txtBloodPressure[1],
                                                   .temperature = txtTemperature,
                                                   .pulseRate = txtPulserate,
                                                   .respiratoryRate = txtRespiratoryrate,
                                                   .chkBP = chkBP,
                                                   .slash = lblBp[1],
                                                   .o2Sat = txtO2Sat};
    m_vitalSigns = new vitals::VitalSignRules(vitalSigns, this);
    // The observations panel gets the same vital-sign boxes, plus lblNews2 for its score.
    m_observations = new vitals::ObservationsPanel(vitalSigns, lblNews2, this);
    // Looks up every quick phrase's check box and text box through the two lambdas below, and
    // connects each pair.
    admission::QuickPhrases::attachAll(quickPhraseBox(), quickPhraseText());
    // Each admitting box is paired with its "differs" label and the key of its history text; the
    // key order matches showHistory's three texts.
    m_admitting = new admission::AdmittingTexts({{{txtADMDiagnosis, lblDiffers[0], u"AdmDiagnosis"},
                                                  {txtChiefComplaints, lblDiffers[1], u"ChiefComplaint"},
                                                  {txtImpression, lblDiffers[2], u"Impression"}}},
                                                this);
}

admission::QuickPhrases::CheckBoxLookup frmAdmissionRecord::quickPhraseBox() const
{
    // Finds the check box by its array name, so an index of -1 looks up the bare name.
    return [this](QStringView name, int index) { return findChild<QCheckBox*>(arrayName(name, index)); };
}

admission::QuickPhrases::TextBoxLookup frmAdmissionRecord::quickPhraseText() const
{
    return [this](QStringView name) { return findChild<QPlainTextEdit*>(name.toString()); };
}

void frmAdmissionRecord::connectHandlers()
{
    // m_currentTab still holds the old index when the signal arrives. It is swapped here so
    // SSTab1_Click gets the tab that was left.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) {
        const int previous = m_currentTab;
        m_currentTab = tab;
        SSTab1_Click(previous);
    });
    // Each button handler runs inside guarded, so an AppError it throws becomes a message instead
    // of reaching the event loop.
    connect(cmdSearch, &QPushButton::clicked, this, [this] { guarded([this] { cmdSearch_Click(); }); });
    // cmdOption(0) saves, (1) exits and (2) closes the record for the next patient; see
    // cmdOption_Click.
    for (int index = 0; index < 3; ++index)
        connect(cmdOption[static_cast<std::size_t>(index)], &QPushButton::clicked, this,
                [this, index] { guarded([this, index] { cmdOption_Click(index); }); });
    connect(cmdUpdatePatientHistory, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdUpdatePatientHistory_Click(); }); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { guarded([this] { cmdPrint_Click(); }); });
    connect(cmdAnatomicalDiagram, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdAnatomicalDiagram_Click(); }); });
    connect(cmdRecordHistory, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdRecordHistory_Click(); }); });
    connect(cmdFlowsheet, &QPushButton::clicked, this, [this] { guarded([this] { cmdFlowsheet_Click(); }); });
    connect(cmdWardBoard, &QPushButton::clicked, this, [this] { guarded([this] { m_board->show(); }); });
    // Opens the observations panel modally. This call is connected directly and is not wrapped in
    // guarded.
    connect(cmdObservations, &QPushButton::clicked, m_observations, &QDialog::exec);
    connect(cmdWristband, &QPushButton::clicked, this, [this] {
        guarded([this] {
            // The wristband uses the trimmed admission number, because txtID may hold the search's
            // untrimmed form.
            identification::printIdentification(this, currentUser().sqlconnection(),
                                                RecordText::trimBlanks(txtID->text()));
        });
    });
}

// Connects the scan desk to this window: it can read the open admission, load one and show a
// status line in lblSaved.
identification::ScanWindow frmAdmissionRecord::scanWindow()
{
    return {
        .window = this,
        .openAdmission = [this] { return isLoaded() ? RecordText::trimBlanks(txtID->text()) : QString(); },
        .load =
            [this](const QString& idNum) {
                // As if typed into the admission box and confirmed with Enter.
                txtID->setText(idNum);
                // Goes through txtID_KeyDown, so unsaved entries of a loaded record are asked
                // about before the scanned one replaces them.
                guarded([this] { txtID_KeyDown(Qt::Key_Return); });
            },
        .showStatus = [this](const QString& text) { lblSaved->setText(text); },
        .connection = []() -> db::Connection& { return currentUser().sqlconnection(); }};
}

void frmAdmissionRecord::attachWorkstation()
{
    // The record's fields are what a draft keeps, by the names of their boxes; the blood
    // pressure's mode goes with its pair, the further observations with the vital signs.
    QList<QWidget*> entries{chkBP};
    // The blood pressure field gives both of its boxes; every other field gives the one widget
    // named in its widget column.
    for (const record::Field& field : record::fields())
        entries.append(fieldWidgets(field));
    entries.append(m_observations->entries());
    m_workstation = new workstation::Workstation({
        .window = this,
        .entries = entries,
        .admission = [this] { return isLoaded() ? RecordText::trimBlanks(txtID->text()) : QString(); },
        .patient = [this] { return patientName(); },
        .save = [this] { return saveGuarded(Printing::AsTicked); },
        .load =
            [this](const QString& admission) {
                // Loads the way Enter would but without asking first. It reports whether a record
                // ended up loaded; it is false when ValidateAdmission refuses the number.
                txtID->setText(admission);
                LoadPatientRecord();
                return isLoaded();
            },
        .revision = [this] { return m_history->loadedRevision(); },
        .showsRevision = [this](int revision) { m_history->showsRevision(revision); },
    });
    // The ward board opens admissions only through openFromBoard, so the same unsaved-entries
    // question comes first.
    m_board = new ward::BoardLink(
        {.window = this,
         .connection = []() -> db::Connection& { return currentUser().sqlconnection(); },
         .kept = [this] { return keptAdmissions(); },
         .open = [this](const QString& idNum) { guarded([this, idNum] { openFromBoard(idNum); }); }});
    // Drafts kept from an earlier session are offered once the window is up.
    QTimer::singleShot(0, m_workstation, [this] { m_workstation->drafts().offerDrafts(); });
    // Then the ward, where the station wants the nurse to start from it.
    QTimer::singleShot(0, this, [this] { guarded([this] { m_board->showIfStationAsks(); }); });
}

void frmAdmissionRecord::attachOutbox()
{
    // Hidden until an outbox exists. Without a current session m_outbox stays null, and
    // keptInstead, keptAdmissions and the diagram's guard all check for that.
    lblOutbox->hide();
    components::Session* session = components::Session::current();
    if (!session)
        return;
    // The outbox gets two conflict questions, one for record saves and one for views, and shows
    // its state in lblOutbox.
    m_outbox = new admission::OutboxLink(
        *session, lblOutbox, {history::recordConflictQuestion(this), history::viewConflictQuestion()}, this);
    // After the drafts' offer: the kept saves of an earlier session are offered once the window is up.
    QTimer::singleShot(0, m_outbox, [this] { m_outbox->start(); });
}

// Moves each canvas by the negative of its page's position in the tab control. For example, a page
// at (2, 24) puts its canvas at (-2, -24), so the canvas origin is the tab control's corner.
void frmAdmissionRecord::placeTabCanvas(QWidget* page)
{
    for (QWidget* canvas : m_tabCanvas)
        if (canvas->parentWidget() == page)
            canvas->setGeometry(QRect(-page->mapTo(SSTab1, QPoint()), SSTab1->size()));
}

// Handles txtID's events and the tab pages' geometry events; every other object falls through to
// QDialog's filter.
bool frmAdmissionRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtID) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter in txtID is consumed here, so it never reaches the dialog's own key
                // handling.
                guarded([this] { txtID_KeyDown(Qt::Key_Return); });
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            lblGuide->setText(Guideline.toString());
            break;
        case QEvent::FocusOut:
            lblGuide->clear();
            break;
        default:
            break;
        }
        // txtID still handles every other key and the focus changes itself.
        return false;
    }
    // Only the tab pages have this filter besides txtID. placeTabCanvas acts only on a canvas
    // whose parent is the watched widget.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
        if (auto* page = qobject_cast<QWidget*>(watched))
            placeTabCanvas(page);
    return QDialog::eventFilter(watched, event);
}

// Enter and Escape are accepted and dropped. Every other key gets QDialog's handling.
void frmAdmissionRecord::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape does not close it, Enter presses nothing.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmAdmissionRecord::closeEvent(QCloseEvent* event)
{
    // The workstation may ask about unsaved entries. When it refuses, the close is ignored and the
    // window stays open.
    if (!m_workstation->mayLeaveRecord()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool frmAdmissionRecord::isLoaded() const
{
    // Read-only txtID is the one sign of a loaded record.
    return txtID->isReadOnly();
}

// Returns the window to its empty state, ready for an admission number: no record loaded, the tabs
// and most buttons disabled.
void frmAdmissionRecord::Form_Initialize()
{
    // The collaborators are told the record is closed before the boxes are emptied.
    m_workstation->recordClosed();
    m_history->closed();
    m_admitting->forget();
    // Empties every field's widgets, both blood-pressure boxes included, through the same setter
    // that loading uses.
    for (const record::Field& field : record::fields())
        for (QWidget* box : fieldWidgets(field))
            workstation::RecordEntries::setValue(box, {});
    txtCourseHistory->clear();
    m_record = {};
    txtID->setReadOnly(false);
    txtID->clear();
    // Only the value labels (7 to 13) are cleared; the captions 0 to 6 and 14 keep their text.
    for (std::size_t i = 7; i <= 13; ++i)
        lblPatient[i]->clear();
    SSTab1->setCurrentIndex(0);
    cmdOption[0]->setEnabled(false);
    SSTab1->setEnabled(false);
    // During construction the window is not shown yet, so the focus is set only once it is.
    if (txtID->isVisible())
        txtID->setFocus();
    cmdPrint->setEnabled(false);
    cmdRecordHistory->setEnabled(false);
    cmdWristband->setEnabled(false);
    cmdFlowsheet->setEnabled(false);
    cmdObservations->setEnabled(false);
    // No previous taking and no observations, so the next record's vital-sign comparisons start
    // empty.
    m_vitalSigns->setPreviousTaking(std::nullopt);
    m_observations->startTaking(std::nullopt);
    // Set here as well as in SSTab1_Click, because setCurrentIndex(0) emits no change signal when
    // the tab is already 0.
    Frame3->setTitle(u"Remarks"_s);
    txtGeneralSurvey->hide();
    txtRemarks->show();
}

void frmAdmissionRecord::SSTab1_Click(int /*previousTab*/)
{
    // Only the physical examination tab shows the general survey. It lies over the remarks' place
    // and swaps with them, and Frame3's caption follows.
    const bool physicalExamination = SSTab1->currentIndex() == 1;
    Frame3->setTitle(physicalExamination ? u"General Survey"_s : u"Remarks"_s);
    txtGeneralSurvey->setVisible(physicalExamination);
    txtRemarks->setVisible(!physicalExamination);
}

void frmAdmissionRecord::txtID_KeyDown(int keyCode)
{
    // Only Return starts a lookup; the eventFilter and the scan desk both pass Key_Return for
    // Enter.
    if (keyCode != Qt::Key_Return)
        return;
    // Enter in a loaded record reads the number again from the database, once the nurse has
    // said what becomes of unsaved entries. Saved here, they print nothing: the lookup follows.
    if (isLoaded()) {
        // A save through saveGuarded ends in Form_Initialize, which clears txtID, so the typed
        // number is kept and put back before the lookup.
        const QString typed = txtID->text();
        if (!m_workstation->mayLeaveRecord([this] { return saveGuarded(Printing::None); }))
            return;
        txtID->setText(typed);
    }
    LoadPatientRecord();
}

// Closes the current record after asking, then runs the Enter path with txtID empty, so
// ValidateAdmission is given an empty text.
void frmAdmissionRecord::cmdSearch_Click()
{
    if (!m_workstation->mayLeaveRecord())
        return;
    Form_Initialize();
    txtID_KeyDown(Qt::Key_Return);
}

void frmAdmissionRecord::LoadPatientRecord()
{
    components::IPatientSearch& search = patientSearch();
    // When the search refuses the text, the window stays exactly as it was.
    if (!search.ValidateAdmission(txtID->text()))
        return;
    search.Admission().Refresh();
    // The trimmed number is the key for the database reads, the saved-line check and the board.
    const QString idNum = RecordText::trimBlanks(search.Admission().IDNumber());
    // loadRecord runs inside the history's load and only collects the widget changes. They are
    // applied below, after the labels, the history texts and m_record are set.
    Changes changes;
    // The profile and the takings as one save left them, not half of another station's, and
    // with the revision they belong to.
    m_history->loaded(currentUser().sqlconnection(), currentUser().EmployeeCode(), idNum,
                      [&] { changes = loadRecord(idNum); });

    const components::PatientData patient = search.Admission().Patient();
    // Each value label shows a leading blank; patientName and the flowsheet trim it off again.
    const auto blankThen = [](const QString& value) { return u' ' + value; };
    lblPatient[7]->setText(blankThen(RecordText::trimBlanks(patient.LastName)));
    lblPatient[8]->setText(blankThen(RecordText::trimBlanks(patient.FirstName)));
    lblPatient[9]->setText(blankThen(RecordText::trimBlanks(patient.MiddleName)));
    lblPatient[10]->setText(blankThen(search.Admission().Age()));
    lblPatient[11]->setText(blankThen(patient.CivilStatus.Description));
    lblPatient[12]->setText(blankThen(search.Admission().Room().RoomID));
    const components::HistoryData history = search.Admission().History();
    // The history's admitting texts are shown first, so a stored entry applied below replaces
    // them, and a field left without an entry keeps them.
    m_admitting->showHistory(
        {history.AdmittingDiagnosis, history.ChiefComplaint, history.AdmittingImpression});
    txtCourseHistory->setPlainText(history.CourseWard);
    lblPatient[13]->setText(blankThen(search.Admission().HospitalNumber()));
    // txtID shows the search's number as it is, untrimmed, and read-only marks the record as
    // loaded.
    txtID->setText(search.Admission().IDNumber());
    txtID->setReadOnly(true);
    m_record = {};
    m_record.idNum = search.Admission().IDNumber();
    m_record.hospNum = search.Admission().HospitalNumber();
    // The revision the history just loaded; saves and kept saves are measured against it.
    m_record.revision = m_history->loadedRevision();
    for (const auto& change : changes)
        change();
    // Runs after the stored texts are in their boxes, so the quick-phrase ticks follow what the
    // record holds.
    admission::QuickPhrases::tickPresent(quickPhraseBox(), quickPhraseText());
    // The save line stays when the same admission is reloaded, for example after its own save.
    if (idNum != m_savedAdmission)
        lblSaved->clear(); // another patient: the last save's line was not about this one

    cmdOption[0]->setEnabled(true);
    SSTab1->setEnabled(true);
    cmdPrint->setEnabled(true);
    cmdRecordHistory->setEnabled(true);
    cmdWristband->setEnabled(true);
    cmdFlowsheet->setEnabled(true);
    cmdObservations->setEnabled(true);
    // Told last, once every box holds the loaded record.
    m_workstation->recordLoaded();
}

// Reads the stored profile and the latest taking, and returns the change that shows them. No
// widget is touched until that change is run.
frmAdmissionRecord::Changes frmAdmissionRecord::loadRecord(const QString& idNum)
{
    db::Connection& connection = currentUser().sqlconnection();
    const db::RecordSet profile =
        connection.query(u"Select * from Station..tbNurseProfile where IDNum = ?"_s, {idNum});
    const db::RecordSet latest = connection.queryNamed(u"LatestVitalSigns", {idNum});
    record::NurseRecord stored;
    // Each read is false when its query returns no row; that part's fields then keep their cleared
    // or history values.
    const bool profileRead = readEntries(stored, profile, record::Part::Profile);
    const bool takingRead = readEntries(stored, latest, record::Part::Taking);
    std::optional<vitals::Taking> previous;
    if (takingRead)
        previous = vitals::Taking::fromRow(latest, 0);
    const bool observed = vitals::ObservationStore::available(connection);
    // Observations are read only for a previous taking, and only where the store is available on
    // this connection.
    const auto observations = previous && observed
                                  ? vitals::ObservationStore::ofTaking(connection, idNum, previous->marker)
                                  : std::nullopt;
    // Captures everything by value, so the change still holds its data when it runs after
    // loadRecord has returned.
    return {[this, stored, previous, observed, observations, profileRead, takingRead] {
        m_vitalSigns->setPreviousTaking(previous);
        m_observations->setRecorded(observed);
        m_observations->startTaking(observations);
        for (const record::Field& field : record::fields()) {
            const bool read = field.part == record::Part::Profile ? profileRead : takingRead;
            // A field is shown only when its part was read and it has an entry; an admitting text
            // with a missing or NULL column has none.
            if (read && stored.hasEntry(field.key))
                showEntry(field, stored.entry(field.key));
        }
    }};
}

// The first row's texts of a part of the record. A missing column fails the lookup, but
// where an admitting text's column is missing or NULL it has no entry: the history's
// text stays. False: no row.
bool frmAdmissionRecord::readEntries(record::NurseRecord& stored, const db::RecordSet& rows,
                                     record::Part part) const
{
    // Nothing is set for a part with no row, and the caller treats that part as not read.
    if (rows.isEmpty())
        return false;
    for (const record::Field& field : record::fields()) {
        if (field.part != part)
            continue;
        // Only the admitting texts that keep the history are optional. Every other field of the
        // part is read from the first row.
        const bool optional = m_admitting->keepsHistory(field.key);
        if (!optional || (rows.hasColumn(field.key) && !rows.isNull(0, field.key)))
            stored.setEntry(field.key, rows.text(0, field.key));
    }
    return true;
}

QList<QWidget*> frmAdmissionRecord::fieldWidgets(const record::Field& field) const
{
    // The pair field stands for both blood-pressure boxes; every other field for the widget of its
    // name.
    if (field.widget == BloodPressurePair)
        return {txtBloodPressure[0], txtBloodPressure[1]};
    return {findChild<QWidget*>(field.widget.toString())};
}

QString frmAdmissionRecord::entered(const record::Field& field) const
{
    // Two-box mode joins the trimmed texts: "120 " and "80" give "120/80". In one-box mode the
    // systolic box's trimmed text is the whole value.
    if (field.widget == BloodPressurePair)
        return RecordText::bloodPressure(chkBP->isChecked(), txtBloodPressure[0]->text(),
                                         txtBloodPressure[1]->text());
    // Every other field reads its widget through RecordEntries, the same helper that sets it.
    return workstation::RecordEntries::valueOf(findChild<QWidget*>(field.widget.toString()));
}

void frmAdmissionRecord::showEntry(const record::Field& field, const QString& text)
{
    // The pair is split by its own rules; every other entry goes straight into its widget.
    if (field.widget == BloodPressurePair)
        showBloodPressure(text);
    else
        workstation::RecordEntries::setValue(findChild<QWidget*>(field.widget.toString()), text);
}

void frmAdmissionRecord::showBloodPressure(const QString& bp)
{
    // "120/80" splits into two boxes. "120/80 sitting" or "120" does not match the plain pair, so
    // it goes whole into the single box with chkBP cleared.
    const RecordText::BloodPressure split = RecordText::splitBloodPressure(bp);
    // The mode's width and length limit come with chkBP, through the vital-sign rules.
    chkBP->setChecked(split.twoBoxes);
    txtBloodPressure[0]->setText(split.systolic);
    txtBloodPressure[1]->setText(split.diastolic);
}

void frmAdmissionRecord::cmdOption_Click(int Index)
{
    // 0 saves. 1 closes the dialog, and 2 clears it for the next patient, each only after the
    // unsaved-entries question allows it.
    switch (Index) {
    case 0:
        saveRecord(Printing::AsTicked);
        break;
    case 1:
        if (m_workstation->mayLeaveRecord())
            done(QDialog::Accepted);
        break;
    default:
        if (m_workstation->mayLeaveRecord())
            Form_Initialize();
        break;
    }
}

record::NurseRecord frmAdmissionRecord::enteredRecord() const
{
    // Starts from m_record, so the admission, hospital number and loaded revision go with the
    // entries; each field's entry is then taken from its widget.
    record::NurseRecord entered = m_record;
    for (const record::Field& field : record::fields())
        entered.setEntry(field.key, this->entered(field));
    return entered;
}

bool frmAdmissionRecord::requiredFieldMissing(QPlainTextEdit* box, const QString& message)
{
    // Validate_Text_IsNull also empties a box that holds only blanks and line breaks, so the nurse
    // returns to a clean box.
    if (!vitals::VitalSignRules::Validate_Text_IsNull(box))
        return false;
    platform::MsgBox::show(message, u"Message"_s, platform::Icon::Information, platform::Buttons::Ok);
    // Bring the box's tab to the front, or the focus would land on a hidden box.
    for (QWidget* canvas : m_tabCanvas)
        if (canvas->isAncestorOf(box))
            SSTab1->setCurrentWidget(canvas->parentWidget());
    box->setFocus();
    return true;
}

bool frmAdmissionRecord::saveGuarded(Printing printing)
{
    // A shown error counts as not saved; the workstation and txtID_KeyDown use this result.
    bool saved = false;
    guarded([this, printing, &saved] { saved = saveRecord(printing); });
    return saved;
}

bool frmAdmissionRecord::saveRecord(Printing printing)
{
    // The checks run in order and stop at the first failure: the admitting diagnosis, the chief
    // complaint, the vital-sign checks, then the escalation question.
    if (requiredFieldMissing(txtADMDiagnosis, u"Please Enter Admitting Diagnosis!!!"_s) ||
        requiredFieldMissing(txtChiefComplaints, u"Please Enter Chief Complaint!!!"_s) ||
        !m_vitalSigns->checkBeforeSave() || !m_observations->askEscalation())
        return false;

    db::Connection& connection = currentUser().sqlconnection();
    // Everything is read from the widgets and the user before the write, because the write runs on
    // the database call's thread.
    const record::NurseRecord entries = enteredRecord();
    const QString idNum = RecordText::trimBlanks(txtID->text());
    const QString employeeCode = currentUser().EmployeeCode();
    const QList<vitals::Confirmation> confirmations = m_vitalSigns->confirmations();
    const admission::saves::Observed observed{m_observations->observations(employeeCode),
                                              m_observations->answer()};
    // The same id goes into the applied-save claim and into a kept copy, so the workstation can
    // tell whether a kept save has already been applied.
    const QUuid saveId = QUuid::createUuid(); // its kept copy's too, should the answer not come
    bool kept = false;
    try {
        // Both procedures, the confirmed values and the revision, or none: a failure rolls back and leaves
        // every entry on screen, as does a Cancel to the question about another station's save.
        // Everything the write needs is read above: it runs on the database call's thread.
        if (!m_history->save(connection,
                             {employeeCode, idNum, history::Revisions::RecordKind,
                              history::RecordFields::fromRecord(entries)},
                             [&] {
                                 admission::saves::writeRecord(connection, entries, idNum, employeeCode,
                                                               confirmations, observed);
                                 workstation::AppliedSaves::claim(connection, saveId, idNum, employeeCode);
                             }))
            return false;
    } catch (const platform::AppError& error) {
        // Offers to keep the save on this workstation. When there is no outbox or the nurse
        // declines, the error is shown and the entries stay.
        if (!keptInstead(error, [&] {
                return admission::saves::keptRecord(
                    entries, idNum, confirmations, observed,
                    {employeeCode, patientName(), m_history->loadedRevision(), saveId});
            })) {
            platform::showError(error, platform::notSaved(error, u"admission record",
                                                          u"Your entries are still on the screen"));
            return false;
        }
        kept = true;
    }
    // The standby warning and the saved line are for a save that reached the server; keptInstead
    // has already written its own line.
    if (!kept)
        tellIfUnconfirmed();
    m_workstation->recordSaved();
    if (!kept)
        showSaved(idNum);
    // The board is told in both cases, since a kept save also changes what the board lists as
    // kept.
    m_board->saved();
    // A kept save has nothing on the server yet to print.
    if (!kept && printing == Printing::AsTicked && chkWithPrint->isChecked()) {
        // Runs before Form_Initialize, which clears txtID; both reports take the untrimmed number.
        reports::PrintAdmissionRecord(this, txtID->text(), scoreOnRecord(txtID->text()));
        reports::PrintDischargeSummary(this, txtID->text());
    }
    // Every completed save empties the window for the next patient.
    Form_Initialize();
    txtID->setFocus();
    return true;
}

// The COMMIT went through on the main server; only its standby's word is missing: it is saved.
void frmAdmissionRecord::tellIfUnconfirmed() const
{
    if (m_history->lastSaveUnconfirmed())
        platform::MsgBox::show(components::WindowCall::SavedUnconfirmedText.toString(), u"Message"_s,
                               platform::Icon::Warning, platform::Buttons::Ok);
}

// Stays until another patient is loaded, so the nurse sees it after the window empties.
void frmAdmissionRecord::showSaved(const QString& idNum)
{
    // For example, "Saved 14:03:07, revision 3"; the revision is left off when it is 0 or -1.
    const int revision = m_history->loadedRevision(); // the one this save wrote; -1 with no history
    QString text = u"Saved %1"_s.arg(platform::Clock::now().toString(u"HH:mm:ss"_s));
    if (revision > 0)
        text += u", revision %1"_s.arg(revision);
    lblSaved->setText(text);
    // LoadPatientRecord keeps this line only when the same admission is loaded again.
    m_savedAdmission = idNum;
}

bool frmAdmissionRecord::keptInstead(const platform::AppError& error,
                                     const std::function<workstation::KeptSave()>& kept)
{
    // Without an outbox nothing can be kept, so the caller falls back to showing the error.
    if (!m_outbox || !m_outbox->offerToKeep(error, kept))
        return false;
    lblSaved->setText(u"Kept on this workstation %1"_s.arg(platform::Clock::now().toString(u"HH:mm:ss"_s)));
    // Keeps the save line when this admission is reloaded, just as showSaved does for a server
    // save.
    m_savedAdmission = RecordText::trimBlanks(txtID->text());
    return true;
}

void frmAdmissionRecord::cmdUpdatePatientHistory_Click()
{
    // Only Yes goes on; No or closing the message leaves the history as it is.
    if (platform::MsgBox::show(u"History data will be overwritten, are you sure?"_s, {}, platform::Icon::None,
                               platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    db::Connection& connection = currentUser().sqlconnection();
    // The nurse's course text is stored with backticks in place of apostrophes.
    const QString course = RecordText::withBackticks(txtCourseNurse->toPlainText());
    const QString idNum = RecordText::trimBlanks(txtID->text());
    const QString employeeCode = currentUser().EmployeeCode();
    const QUuid saveId = QUuid::createUuid(); // its kept copy's too, should the answer not come
    try {
        // Returns without a message when nothing was written: saveIfChanged found no change, or
        // writeHistoryUpdate returned false.
        if (!m_history->saveIfChanged(
                connection,
                {employeeCode, idNum, history::Revisions::HistoryKind,
                 history::RecordFields::fromHistoryUpdate(course)},
                [&] {
                    if (!admission::saves::writeHistoryUpdate(connection, idNum, course))
                        return false;
                    workstation::AppliedSaves::claim(connection, saveId, idNum, employeeCode);
                    return true;
                }))
            return;
    } catch (const platform::AppError& error) {
        // Kept, the rest of the record's entries stay on the screen: they were not part of it.
        if (keptInstead(error, [&] {
                return admission::saves::keptHistoryUpdate(
                    idNum, course, {employeeCode, patientName(), m_history->loadedRevision(), saveId});
            }))
            return;
        // Not kept: the error goes on to guarded, which shows it.
        throw;
    }
    tellIfUnconfirmed();
    // Reloads the record so the patient history box shows what was just written.
    m_workstation->reloadRecord([this] { LoadPatientRecord(); });
}

void frmAdmissionRecord::cmdPrint_Click()
{
    // The score on record is read before printing, from the latest stored taking of this
    // admission.
    reports::cmdPrint_Click(this, txtID->text(), scoreOnRecord(txtID->text()));
}

void frmAdmissionRecord::cmdAnatomicalDiagram_Click()
{
    // A second press (a double click, or a click queued while this one runs) opens no
    // second diagram. Nothing here runs the event loop before the modal diagram is up,
    // so no queued click, Exit included, acts in between.
    if (m_openingDiagram)
        return;
    // Resets the flag on every return, including the early ones below.
    const QScopedValueRollback opening(m_openingDiagram, true);
    // The hourglass stays on for the whole method, including while the diagram is open.
    const WaitCursor wait(this);
    // A typed but unconfirmed text names no admission yet; the diagram needs a loaded one.
    if (txtID->text().isEmpty() || !isLoaded()) {
        platform::MsgBox::show(u"Choose a patient first!"_s, {}, platform::Icon::None, platform::Buttons::Ok);
        return;
    }
    admission::GuardedViews guardedViews;
    frmAnatomicalDiagram diagram(this);
    // The guard's keep callback returns false when there is no outbox, so such a view's failure is
    // not kept.
    DiagramStore::Guard guard = guardedViews.guard();
    // A view the server cannot take now is kept with the nurse's other saves.
    guard.keep = [this, &guardedViews](const platform::AppError& error, const DiagramStore::ImageKey& key,
                                       const QByteArray& bmp) {
        return m_outbox && m_outbox->offerToKeep(error, [&] {
            // A kept view records the version that was loaded for its file, and -1 as its
            // revision.
            return admission::saves::keptView(key, bmp, guardedViews.loadedVersion(key.fileName),
                                              {key.employeeCode, patientName(), -1});
        });
    };
    diagram.setStoreGuard(guard);
    diagram.strIDNum = txtID->text();
    // Asks the search for the hospital number; patientSearch throws if the search has gone.
    diagram.HospNum = patientSearch().Admission().HospitalNumber();
    // Strokes not yet stored are part of the nurse's draft, and come back from it.
    const auto restored =
        m_workstation->drafts().diagramOpened([&diagram] { return diagram::unsavedViews(diagram); });
    if (!restored.isEmpty()) {
        // Over the stored views, which the window loads as it is shown.
        diagram.setWindowModality(Qt::ApplicationModal);
        diagram.show();
        diagram::restoreUnsavedViews(diagram, restored);
    }
    diagram.exec();
    // Runs after exec returns, however the diagram was closed.
    m_workstation->drafts().diagramClosed();
}

// "Last, First" as the loaded patient's labels show it.
QString frmAdmissionRecord::patientName() const
{
    // Trims the leading blank that LoadPatientRecord puts before each value, and joins the last
    // and first names with ", ".
    return RecordText::trimBlanks(lblPatient[7]->text()) + u", "_s +
           RecordText::trimBlanks(lblPatient[8]->text());
}

void frmAdmissionRecord::cmdRecordHistory_Click()
{
    // With no record loaded the button does nothing.
    if (!isLoaded())
        return;
    history::frmRecordHistory window(currentUser().sqlconnection(), RecordText::trimBlanks(txtID->text()),
                                     patientName(), this);
    window.exec();
}

void frmAdmissionRecord::cmdFlowsheet_Click()
{
    // The flowsheet's name adds the middle name after "Last, First", and its room comes from the
    // room label, all trimmed.
    vitals::FlowsheetWindow flowsheet(
        currentUser().sqlconnection(),
        {.idNum = RecordText::trimBlanks(txtID->text()),
         .name = patientName() + u' ' + RecordText::trimBlanks(lblPatient[9]->text()),
         .room = RecordText::trimBlanks(lblPatient[12]->text())},
        this);
    flowsheet.exec();
}

// The admissions with a draft or a kept save of this nurse at this station.
QSet<QString> frmAdmissionRecord::keptAdmissions() const
{
    // The set keeps each admission once, even one that has both a draft and a kept save.
    QSet<QString> kept = m_workstation->drafts().draftAdmissions();
    // Kept saves count only once the sender has started; before that only the drafts do.
    if (m_outbox && m_outbox->sender().isStarted())
        for (const workstation::KeptSave& save : m_outbox->sender().waiting())
            kept.insert(save.admission);
    return kept;
}

// As if the nurse typed the number: unsaved entries are asked about first.
void frmAdmissionRecord::openFromBoard(const QString& idNum)
{
    // A refused question leaves the open record as it is.
    if (!m_workstation->mayLeaveRecord())
        return;
    Form_Initialize();
    txtID->setText(idNum);
    LoadPatientRecord();
    // Brings the window in front of the board that asked for it.
    raise();
    activateWindow();
}

void frmAdmissionRecord::done(int result)
{
    // The dialog finishes first, then the components are released, for Exit and for any other call
    // to done.
    QDialog::done(result);
    Form_Unload();
}

void frmAdmissionRecord::Form_Unload()
{
    components::ReleaseComponents();
}
