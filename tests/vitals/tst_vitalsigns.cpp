// The vital-sign boxes driven by keystrokes in a small window laid out in the admission
// window's focus order: filters, the Enter questions (range, then the change from the
// previous taking), the confirmations kept for the save, the move on, the two
// blood-pressure modes; and the required-field test and the number reading they use.
#include "platform/Clock.h"
#include "platform/Twips.h"
#include "platform/widgets/MsgBox.h"
#include "vitals/LeadingNumber.h"
#include "vitals/widgets/TypingLimit.h"
#include "vitals/widgets/VitalSignRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;

namespace {

// Height in twips shared by every line edit that addBox makes, so the six vital-sign boxes stand
// one row high; the checkbox, the slash and the remarks set their own heights.
constexpr int FieldHeight = 375; // twips

// Builds the boxes as children of one QWidget, chains their tab order and hands them to
// VitalSignRules. Tests reach the widgets through the public members or by object name through
// named(). A fresh window is made in init and destroyed in cleanup, so no test sees another's
// text, focus or confirmations.
class VitalSignsWindow final
{
public:
    VitalSignsWindow()
    {
        // Checked before VitalSignRules is built, so each test starts with systolic and diastolic
        // in separate boxes. bloodPressureModes shows the checked state keeps the slash and
        // diastolic visible and the systolic box 615 twips wide.
        chkBP = new QCheckBox(&window);
        chkBP->setChecked(true);
        chkBP->setGeometry(platform::twips::rect(60, 300, 225, 240));
        // Arguments are object name, left, top, width in twips and the most characters typing may
        // put in. A systolic of 3 characters makes "1234" stop at "123" in keyFilter.
        systolic = addBox(u"systolic"_s, 1680, 180, 615, 3);
        // Stands between the two pressure boxes; VitalSignRules hides it in one-box mode, as
        // bloodPressureModes checks.
        slash = new QLabel(u"/"_s, &window);
        slash->setGeometry(platform::twips::rect(2400, 180, 135, 315));
        diastolic = addBox(u"diastolic"_s, 2580, 180, 615, 3);
        // Four characters leave room for one decimal: typing "36.55" stops at "36.5".
        temperature = addBox(u"temperature"_s, 1680, 600, 795, 4);
        respiratoryRate = addBox(u"respiratoryRate"_s, 5280, 180, 615, 3);
        pulseRate = addBox(u"pulseRate"_s, 5280, 600, 615, 3);
        o2Sat = addBox(u"o2Sat"_s, 8280, 180, 1815, 3);
        // Not passed to VitalSignRules; it only ends the tab chain, which is where Enter in the O2
        // box sends the focus.
        remarks = new QPlainTextEdit(&window);
        remarks->setObjectName(u"remarks"_s);
        remarks->setGeometry(platform::twips::rect(120, 1100, 4995, 795));
        // setTabOrder links one pair at a time, so walking the list gives chkBP, systolic,
        // diastolic, temperature, respiratoryRate, pulseRate, o2Sat, remarks. The Tab row of
        // typingReplacesTheValue relies on temperature leading to respiratoryRate.
        QWidget* previous = chkBP;
        // The casts give the braced list one element type, QWidget*, which the range-for over an
        // initializer list needs.
        for (QWidget* next : {static_cast<QWidget*>(systolic), static_cast<QWidget*>(diastolic),
                              static_cast<QWidget*>(temperature), static_cast<QWidget*>(respiratoryRate),
                              static_cast<QWidget*>(pulseRate), static_cast<QWidget*>(o2Sat),
                              static_cast<QWidget*>(remarks)}) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
        // Designated initializers must follow the order in which the struct declares its members.
        // Parenting the rules to the window deletes them with it. The remarks box is not among the
        // widgets handed over.
        rules = new vitals::VitalSignRules({.systolic = systolic,
                                            .diastolic = diastolic,
                                            .temperature = temperature,
                                            .pulseRate = pulseRate,
                                            .respiratoryRate = respiratoryRate,
                                            .chkBP = chkBP,
                                            .slash = slash,
                                            .o2Sat = o2Sat},
                                           &window);
        // 10620 twips is wide enough for the O2 box, whose right edge is 8280 + 1815 = 10095.
        window.resize(platform::twips::size(10620, 2000));
        // Showing and activating the window lets init wait until it is active; key clicks and
        // focus changes in the tests need an active window.
        window.show();
        window.activateWindow();
    }

    // Looks the widget up by the object name given in addBox or the constructor. It returns
    // nullptr when no child has that name, which the tests catch with QVERIFY after the cast.
    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }

    QWidget window;
    QCheckBox* chkBP = nullptr;
    QLineEdit* systolic = nullptr;
    QLabel* slash = nullptr;
    QLineEdit* diastolic = nullptr;
    QLineEdit* temperature = nullptr;
    QLineEdit* respiratoryRate = nullptr;
    QLineEdit* pulseRate = nullptr;
    QPlainTextEdit* remarks = nullptr;
    QLineEdit* o2Sat = nullptr;
    // Owned by the window through the QObject parent passed at construction; the test only borrows
    // the pointer.
    vitals::VitalSignRules* rules = nullptr;

private:
    // Creates, names and places one line edit, then hands the character limit to TypingLimit.
    // keyFilter shows that this limit is what stops typing, while the focus stays in the full box.
    QLineEdit* addBox(const QString& name, int left, int top, int width, int maxLength)
    {
        auto* box = new QLineEdit(&window);
        box->setObjectName(name);
        box->setGeometry(platform::twips::rect(left, top, width, FieldHeight));
        vitals::TypingLimit::set(box, maxLength);
        return box;
    }
};

// The questions and refusal as the nurse reads them.
QString rangeQuestion(const QString& sign, const QString& value, const QString& limits)
{
    // For example ("Pulse rate", "140 /min", "outside 50–110 /min") gives exactly the Pulse140
    // text below.
    return u"%1 %2 is %3. Is it correct?"_s.arg(sign, value, limits);
}
// Written out in full rather than built with rangeQuestion; saveChecks and
// saveAsksOnlyWhatIsUnanswered compare against this exact wording.
const QString Temperature411 = u"Temperature 41.1 °C is outside 35–41 °C. Is it correct?"_s;
const QString Pulse140 = u"Pulse rate 140 /min is outside 50–110 /min. Is it correct?"_s;
QString invalidEntry(const QString& diastolic, const QString& systolic)
{
    // Diastolic comes first in the arguments, so invalidEntry("90", "80") reads "Diastolic
    // pressure 90 mmHg is above systolic pressure 80 mmHg".
    return u"INVALID ENTRY!\nDiastolic pressure %1 mmHg is above systolic pressure %2 mmHg."_s.arg(diastolic,
                                                                                                   systolic);
}
// The moment Clock is fixed to by the tests that use the previous taking. At 12:00 the taking four
// hours earlier shows as "08:00 (4 hours ago)" in the change questions.
const QDateTime Now(QDate(2026, 12, 13), QTime(12, 0));

// The patient's previous taking, four hours before Now.
vitals::Taking previousTaking()
{
    // These values set the change questions in deltaQuestion and saveChecks. Pulse 80 against 140
    // differs by 60, more than the bound 30. Temperature 37.0 against 39 rises by 2 against 1.5.
    // Systolic 120 against 170 differs by 50 against 40. O2 97 against 90 drops by 7 against 5. A
    // pulse of 105 differs by only 25 and asks nothing.
    return {.marker = u"2"_s,
            .time = Now.addSecs(-4 * 3600),
            .employeeCode = u"N1002"_s,
            .nurse = {},
            .bloodPressure = u"120/80"_s,
            .temperature = u"37.0"_s,
            .pulseRate = u"80"_s,
            .respiratoryRate = u"18"_s,
            .o2Saturation = u"97"_s};
}

// The answer Yes to the next message box, given on the real box once it is up: while
// it is shown the window is not the active one, as at the ward.
void answerRealBoxYes()
{
    // Scripted answers are turned off so a real QMessageBox appears. Scripting stays off until the
    // next init turns it back on.
    MsgBox::setScripted(false);
    // keyClick blocks inside the message box's modal event loop, so Yes must be clicked from a
    // timer that fires inside that loop. The timer has no parent and deletes itself once it has
    // clicked.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        // Polls every 10 ms, because the box is only the active modal widget once its exec has
        // begun; ticks before that find nothing and wait.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Yes)->click();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace

class tst_VitalSigns final : public QObject
{
    Q_OBJECT

private slots:
    // Scripted from the start, so no message box can block before the first init runs.
    void initTestCase() { MsgBox::setScripted(true); }
    void init()
    {
        // Reset, then scripted again, because answerRealBoxYes turns scripting off and answers
        // queued but never asked could otherwise reach the next test.
        MsgBox::reset();
        MsgBox::setScripted(true);
        m_form = std::make_unique<VitalSignsWindow>();
        // Every test sends keys and checks focus, which needs the window to be the active one.
        QVERIFY(QTest::qWaitForWindowActive(&m_form->window));
    }
    void cleanup()
    {
        // Destroys the window, its boxes and the rules, so each test begins with a new
        // VitalSignRules.
        m_form.reset();
        // deltaQuestion, confirmationsFollowTheBoxes and saveChecks fix the clock at Now. Handing
        // Clock a default QDateTime here keeps that fixed time from reaching the next test.
        platform::Clock::setFixed({});
    }

    void keyFilter_data();
    void keyFilter();
    void enterRule_data();
    void enterRule();
    void questionAndInvalidEntryLookTheirPart();
    void bloodPressureModes();
    void loaderSettingChkBPRunsTheModeSwitch();
    void Validate_Text_IsNull_data();
    void Validate_Text_IsNull();
    void deltaQuestion_data();
    void deltaQuestion();
    void confirmationsFollowTheBoxes();
    void typingReplacesTheValue_data();
    void typingReplacesTheValue();
    void saveChecks_data();
    void saveChecks();
    void saveAsksOnlyWhatIsUnanswered();
    void leadingNumber_data();
    void leadingNumber();

private:
    std::unique_ptr<VitalSignsWindow> m_form;
};

// '\b' in `typed` is a Backspace.
void tst_VitalSigns::keyFilter_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("twoBoxes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Every character here is expected to be dropped, so "1" + refused + "2" must come out as
    // "12".
    const QString refused = u"a -,+x"_s;
    for (const QString& box :
         {u"systolic"_s, u"diastolic"_s, u"temperature"_s, u"pulseRate"_s, u"respiratoryRate"_s}) {
        // addRow formats with printf-style %s and needs a char*; name holds the Latin-1 bytes
        // until each addRow call has copied them.
        const QByteArray name = box.toLatin1();
        QTest::addRow("%s: letters, blanks, signs, commas refused", name.constData())
            << box << true << (u"1"_s + refused + u"2"_s) << u"12"_s;
        QTest::addRow("%s: full stops and slashes taken", name.constData())
            << box << true << u"./1"_s << u"./1"_s;
        // Typing 1, 2, Backspace, 3: the Backspace removes the 2, leaving "13".
        QTest::addRow("%s: Backspace taken", name.constData()) << box << true << u"12\b3"_s << u"13"_s;
    }
    QTest::newRow("systolic: at most 3 characters") << u"systolic"_s << true << u"1234"_s << u"123"_s;
    QTest::newRow("temperature: at most 4 characters") << u"temperature"_s << true << u"36.55"_s << u"36.5"_s;
    QTest::newRow("O2 sat: any key") << u"o2Sat"_s << true << u"9a%"_s << u"9a%"_s;
    // With chkBP unchecked, the systolic box takes the whole blood pressure as free text, so the
    // digit filter no longer applies.
    QTest::newRow("one-box blood pressure: any key")
        << u"systolic"_s << false << u"120/80 sitting"_s << u"120/80 sitting"_s;
    // The stored column holds 20 characters.
    QTest::newRow("one-box blood pressure: at most 20 characters")
        << u"systolic"_s << false << u"120/80 sitting, left arm"_s << u"120/80 sitting, left"_s;
}

void tst_VitalSigns::keyFilter()
{
    QFETCH(QString, box);
    QFETCH(bool, twoBoxes);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    // The mode is set before typing because it decides the filter and the limit. setChecked with
    // the state the box already has emits no toggled signal, so the two-box rows leave the window
    // as init built it.
    m_form->chkBP->setChecked(twoBoxes);
    auto* edit = qobject_cast<QLineEdit*>(m_form->named(box));
    QVERIFY(edit);
    edit->setFocus();
    // Characters are sent one at a time so that '\b' can go out as a real Backspace key rather
    // than as text.
    for (const QChar c : typed) {
        if (c == u'\b')
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString(c));
    }
    QCOMPARE(edit->text(), expected);
    // A full box does not move on by itself; only Enter does.
    QCOMPARE(QApplication::focusWidget(), edit);
    // Typing alone never raises a message; questions come only on Enter or at the save.
    QVERIFY(MsgBox::takeShown().isEmpty());
}

// Each row: the box's text (and the systolic text for the diastolic rows), the answer
// given to the question if one is asked, what was shown, and where the focus ends up.
void tst_VitalSigns::enterRule_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("systolicText");
    QTest::addColumn<bool>("yes"); // the answer to the question
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("focus");

    const QStringList none;
    // One row per box with a range check. low and high are the accepted ends, below and above the
    // first values outside them, and next is where the focus should go after an accepted Enter.
    struct Range
    {
        const char* box;
        const char* low;
        const char* high;
        const char* below; // empty: no lower bound
        const char* above;
        const char* next;
        const char* sign; // as the question names it
        const char* unit;
        const char* limits;
    };
    // The window's focus order, the order the boxes stand in: systolic, diastolic,
    // temperature, respiratory, pulse, O2 saturation, remarks.
    const Range ranges[] = {
        {"systolic", "70", "200", "69", "201", "diastolic", "Systolic pressure", "mmHg",
         "outside 70–200 mmHg"},
        {"temperature", "35", "41", "34.9", "41.1", "respiratoryRate", "Temperature", "°C",
         "outside 35–41 °C"},
        {"respiratoryRate", "5", "100", "", "101", "pulseRate", "Respiratory rate", "/min", "above 100 /min"},
        {"pulseRate", "50", "110", "49", "111", "o2Sat", "Pulse rate", "/min", "outside 50–110 /min"},
    };
    // Each range gives up to five rows: both ends accepted, above refused with No, above confirmed
    // with Yes, and below refused with No where a lower bound exists. For systolic 201 the
    // question reads "Systolic pressure 201 mmHg is outside 70–200 mmHg. Is it correct?".
    for (const Range& r : ranges) {
        const QString box = QString::fromLatin1(r.box);
        const QString next = QString::fromLatin1(r.next);
        // Captures r by reference; that is enough because it is only called inside the same pass
        // of the loop.
        const auto asked = [&r](const char* value) {
            return QStringList{rangeQuestion(QString::fromUtf8(r.sign),
                                             QString::fromLatin1(value) + u' ' + QString::fromUtf8(r.unit),
                                             QString::fromUtf8(r.limits))};
        };
        QTest::addRow("%s %s: accepted", r.box, r.low)
            << box << QString::fromLatin1(r.low) << u""_s << false << none << next;
        QTest::addRow("%s %s: accepted", r.box, r.high)
            << box << QString::fromLatin1(r.high) << u""_s << false << none << next;
        QTest::addRow("%s %s: No stays", r.box, r.above)
            << box << QString::fromLatin1(r.above) << u""_s << false << asked(r.above) << box;
        QTest::addRow("%s %s: Yes moves on", r.box, r.above)
            << box << QString::fromLatin1(r.above) << u""_s << true << asked(r.above) << next;
        // Skips respiratoryRate, the one range given no value below; its question says "above 100
        // /min" rather than "outside".
        if (*r.below)
            QTest::addRow("%s %s: No stays", r.box, r.below)
                << box << QString::fromLatin1(r.below) << u""_s << false << asked(r.below) << box;
    }
    const auto systolicAsked = [](const QString& value) {
        return QStringList{
            rangeQuestion(u"Systolic pressure"_s, value + u" mmHg"_s, u"outside 70–200 mmHg"_s)};
    };
    const auto diastolicAsked = [](const QString& value) {
        return rangeQuestion(u"Diastolic pressure"_s, value + u" mmHg"_s, u"outside 50–150 mmHg"_s);
    };
    // leadingNumber reads an empty box as 0, which is below 70, so Enter asks and No keeps the
    // focus there.
    QTest::newRow("systolic empty reads as 0")
        << u"systolic"_s << u""_s << u""_s << false << systolicAsked(u"0"_s) << u"systolic"_s;
    QTest::newRow("systolic read up to the slash")
        << u"systolic"_s << u"12/"_s << u""_s << false << systolicAsked(u"12"_s) << u"systolic"_s;

    // Diastolic is checked against 50–150 and against the systolic text given in the row. 50 and
    // 150 are both ends of that range, and both under a systolic of 200.
    QTest::newRow("diastolic 50 under 200")
        << u"diastolic"_s << u"50"_s << u"200"_s << false << none << u"temperature"_s;
    QTest::newRow("diastolic 150 under 200")
        << u"diastolic"_s << u"150"_s << u"200"_s << false << none << u"temperature"_s;
    // Unlike the other boxes, No on a diastolic question sends the focus to systolic rather than
    // leaving it in the box.
    QTest::newRow("diastolic 151: No goes to systolic")
        << u"diastolic"_s << u"151"_s << u"200"_s << false << QStringList{diastolicAsked(u"151"_s)}
        << u"systolic"_s;
    QTest::newRow("diastolic 40: No goes to systolic")
        << u"diastolic"_s << u"40"_s << u"120"_s << false << QStringList{diastolicAsked(u"40"_s)}
        << u"systolic"_s;
    QTest::newRow("diastolic 151: Yes moves on") << u"diastolic"_s << u"151"_s << u"200"_s << true
                                                 << QStringList{diastolicAsked(u"151"_s)} << u"temperature"_s;
    QTest::newRow("diastolic above systolic") << u"diastolic"_s << u"90"_s << u"80"_s << false
                                              << QStringList{invalidEntry(u"90"_s, u"80"_s)} << u"systolic"_s;
    QTest::newRow("diastolic equal to systolic")
        << u"diastolic"_s << u"90"_s << u"90"_s << false << none << u"temperature"_s;
    // Yes clears only the range question; 160 is still above 120, so the refusal follows and the
    // focus goes to systolic.
    QTest::newRow("diastolic 160 confirmed, still above systolic")
        << u"diastolic"_s << u"160"_s << u"120"_s << true
        << QStringList{diastolicAsked(u"160"_s), invalidEntry(u"160"_s, u"120"_s)} << u"systolic"_s;

    // O2 saturation has no range of its own, so even 12 is taken and Enter moves on to the
    // remarks.
    QTest::newRow("O2 sat: no range, moves on to the remarks")
        << u"o2Sat"_s << u"12"_s << u""_s << false << none << u"remarks"_s;
}

void tst_VitalSigns::enterRule()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, systolicText);
    QFETCH(bool, yes);
    QFETCH(QStringList, shown);
    QFETCH(QString, focus);

    auto* edit = qobject_cast<QLineEdit*>(m_form->named(box));
    QVERIFY(edit);
    // Systolic rows leave the systolic box alone, since their systolicText is empty and would
    // overwrite the text under test. Setting systolic first keeps the box's own text last.
    if (edit != m_form->systolic)
        m_form->systolic->setText(systolicText);
    edit->setText(text);
    edit->setFocus();
    // One answer is queued even for rows that ask nothing. It then goes unused, and the next init
    // resets MsgBox.
    MsgBox::queueAnswer(yes ? platform::Answer::Yes : platform::Answer::No);
    QTest::keyClick(edit, Qt::Key_Return);

    QStringList texts;
    for (const platform::ShownMessage& message : MsgBox::takeShown())
        texts << message.text;
    QCOMPARE(texts, shown);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Both Return and Enter end the value instead of adding to it, so the text must be exactly
    // what setText put in.
    QCOMPARE(edit->text(), text); // Enter never types into the box
    // Wherever the focus lands, typing replaces the box's value.
    if (auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        QCOMPARE(focused->selectedText(), focused->text());
}

void tst_VitalSigns::deltaQuestion_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // Queued one after another in the order the questions come, so a row ends where its answers
    // run out; "range No" queues a single answer.
    QTest::addColumn<QList<bool>>("answers"); // Yes/No, in the order asked
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("confirmed"); // "sign rule bound" of each confirmation kept

    const QString pulseDelta = u"Pulse rate was 80 /min at 08:00 (4 hours ago). Is 140 correct?"_s;
    // Pulse 140 breaks both the range and the change from 80, so two questions come, range first.
    // Only when both get Yes does the focus move on to o2Sat with two confirmations kept.
    QTest::newRow("pulse 140: range Yes, delta Yes")
        << u"pulseRate"_s << u"140"_s << QList<bool>{true, true} << QStringList{Pulse140, pulseDelta}
        << u"o2Sat"_s << QStringList{u"PulseRate range 50-110"_s, u"PulseRate delta 30"_s};
    // The range Yes stays kept even though the change No keeps the focus in the box for retyping.
    QTest::newRow("pulse 140: range Yes, delta No")
        << u"pulseRate"_s << u"140"_s << QList<bool>{true, false} << QStringList{Pulse140, pulseDelta}
        << u"pulseRate"_s << QStringList{u"PulseRate range 50-110"_s};
    QTest::newRow("pulse 140: range No asks no more")
        << u"pulseRate"_s << u"140"_s << QList<bool>{false} << QStringList{Pulse140} << u"pulseRate"_s
        << QStringList{};
    QTest::newRow("pulse 105: within both")
        << u"pulseRate"_s << u"105"_s << QList<bool>{} << QStringList{} << u"o2Sat"_s << QStringList{};
    // 39 lies within 35–41, so only the change from 37.0 is asked.
    QTest::newRow("temperature 39: delta only")
        << u"temperature"_s << u"39"_s << QList<bool>{true}
        << QStringList{u"Temperature was 37 °C at 08:00 (4 hours ago). Is 39 correct?"_s}
        << u"respiratoryRate"_s << QStringList{u"Temperature delta 1.5"_s};
    QTest::newRow("systolic 170: delta Yes moves on")
        << u"systolic"_s << u"170"_s << QList<bool>{true}
        << QStringList{u"Systolic pressure was 120 mmHg at 08:00 (4 hours ago). Is 170 correct?"_s}
        << u"diastolic"_s << QStringList{u"Systolic delta 40"_s};
    const QString o2Delta = u"O2 saturation was 97 % at 08:00 (4 hours ago). Is 90 correct?"_s;
    QTest::newRow("O2 90: delta Yes moves on")
        << u"o2Sat"_s << u"90"_s << QList<bool>{true} << QStringList{o2Delta} << u"remarks"_s
        << QStringList{u"O2Saturation delta 5"_s};
    QTest::newRow("O2 90: delta No") << u"o2Sat"_s << u"90"_s << QList<bool>{false} << QStringList{o2Delta}
                                     << u"o2Sat"_s << QStringList{};
    // The O2 change question fires only on a fall: 97 to 90 asks, 97 to 99 does not.
    QTest::newRow("O2 99: a rise asks nothing")
        << u"o2Sat"_s << u"99"_s << QList<bool>{} << QStringList{} << u"remarks"_s << QStringList{};
}

void tst_VitalSigns::deltaQuestion()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, shown);
    QFETCH(QString, focus);
    QFETCH(QStringList, confirmed);

    // The clock is fixed before the previous taking is handed over, so the "4 hours ago" in the
    // questions is measured from Now.
    platform::Clock::setFixed(Now);
    m_form->rules->setPreviousTaking(previousTaking());
    auto* edit = qobject_cast<QLineEdit*>(m_form->named(box));
    QVERIFY(edit);
    edit->setText(text);
    edit->setFocus();
    for (bool yes : answers)
        MsgBox::queueAnswer(yes ? platform::Answer::Yes : platform::Answer::No);
    QTest::keyClick(edit, Qt::Key_Return);

    QStringList texts;
    for (const platform::ShownMessage& message : MsgBox::takeShown())
        texts << message.text;
    QCOMPARE(texts, shown);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // No to a question leaves the value selected for retyping.
    QCOMPARE(edit->selectedText(), focus == box ? text : QString());
    QStringList kept;
    // Every confirmation records the exact text confirmed and Now in UTC. The kept list is built
    // as "key rule bound" to compare against the row.
    for (const vitals::Confirmation& c : m_form->rules->confirmations()) {
        QCOMPARE(c.value, text);
        QCOMPARE(c.confirmedAt, Now.toUTC());
        kept << u"%1 %2 %3"_s.arg(vitals::infoOf(c.sign).key, c.ruleKey(), c.bound);
    }
    QCOMPARE(kept, confirmed);
}

void tst_VitalSigns::confirmationsFollowTheBoxes()
{
    platform::Clock::setFixed(Now);
    m_form->rules->setPreviousTaking(previousTaking());
    m_form->pulseRate->setText(u"140"_s);
    m_form->pulseRate->setFocus();
    MsgBox::queueAnswer(platform::Answer::Yes);
    MsgBox::queueAnswer(platform::Answer::Yes);
    QTest::keyClick(m_form->pulseRate, Qt::Key_Return);
    // One confirmation for the range and one for the change from the previous pulse of 80.
    QCOMPARE(m_form->rules->confirmations().size(), 2);

    // Typed over after the Yes: the new value was never confirmed.
    m_form->pulseRate->setText(u"145"_s);
    QVERIFY(m_form->rules->confirmations().isEmpty());
    // Back to the confirmed value, as when the nurse undoes the change.
    m_form->pulseRate->setText(u"140"_s);
    // The count is expected back at 2, so a confirmation stays tied to the value it was given for.
    // A changed text hides it, and the same text brings it back.
    QCOMPARE(m_form->rules->confirmations().size(), 2);
    // Another record loaded: nothing carried over.
    m_form->rules->setPreviousTaking(std::nullopt);
    // Loading another record clears every confirmation, whatever the boxes hold.
    QVERIFY(m_form->rules->confirmations().isEmpty());
}

// The respiratory rate holds 18 and the nurse types 22: however the box got the focus,
// the old value goes.
void tst_VitalSigns::typingReplacesTheValue_data()
{
    // Each row names one way the focus reaches the respiratory-rate box. Every way must leave its
    // 18 selected, so typing 22 replaces it rather than making "1822" or "2218".
    QTest::addColumn<QString>("how");
    QTest::newRow("Tab from the temperature") << u"tab"_s;
    QTest::newRow("Enter in the temperature") << u"enter"_s;
    QTest::newRow("Enter after a question") << u"question"_s;
    QTest::newRow("a click") << u"click"_s;
    QTest::newRow("Ctrl+A in the box") << u"ctrl+a"_s;
}

void tst_VitalSigns::typingReplacesTheValue()
{
    QFETCH(QString, how);
    VitalSignsWindow& f = *m_form;
    // Only the question row needs a temperature outside 35–41, to make Enter ask; 37.0 passes
    // without a message.
    f.temperature->setText(how == u"question" ? u"41.1"_s : u"37.0"_s);
    f.respiratoryRate->setText(u"18"_s);
    // The click row starts from systolic and the Ctrl+A row from the target box itself; every
    // other row starts from the temperature box just before it in the tab order.
    QLineEdit* start = how == u"click" ? f.systolic : how == u"ctrl+a" ? f.respiratoryRate : f.temperature;
    start->setFocus(); // by the program: the caret after the text, nothing selected

    if (how == u"tab") {
        QTest::keyClick(start, Qt::Key_Tab);
    } else if (how == u"enter") {
        QTest::keyClick(start, Qt::Key_Return);
    } else if (how == u"question") {
        // The timer must be running before keyClick, which does not return until the message box
        // is closed.
        answerRealBoxYes();
        QTest::keyClick(start, Qt::Key_Return);
        // The window manager gives the window back its activation once the box is gone.
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
    } else if (how == u"click") {
        // The click lands 3 pixels from the left edge, where a bare click would put the caret
        // before "18". Only a select-all on focus makes the typed 22 replace the old value.
        QTest::mouseClick(f.respiratoryRate, Qt::LeftButton, {}, QPoint(3, f.respiratoryRate->height() / 2));
    } else {
        QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
    }
    // Lets queued events, such as a deferred selection, run before the focus and the text are
    // checked.
    QCoreApplication::processEvents();

    QCOMPARE(QApplication::focusWidget(), f.respiratoryRate);
    QTest::keyClicks(f.respiratoryRate, u"22"_s);
    QCOMPARE(f.respiratoryRate->text(), u"22"_s);
}

// The boxes filled without Enter (moved between by mouse or Tab), then Save's check.
// Values: systolic, diastolic, temperature, respiratory rate, pulse rate, O2 saturation.
void tst_VitalSigns::saveChecks_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("twoBoxes");
    QTest::addColumn<bool>("withPrevious"); // the previous taking, four hours before
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("focus"); // empty: the save may go on
    QTest::addColumn<QStringList>("confirmed");

    // Systolic 80 under diastolic 90, with temperature 41.1 and pulse 12 also out of range. Only
    // the refusal is expected, so the pair is checked first and stops the save.
    const QStringList wrong{u"80"_s, u"90"_s, u"41.1"_s, u"18"_s, u"12"_s, u"97"_s};
    // With the pair fixed at 120/80, temperature 41.1 and pulse 12 remain. They are asked in the
    // order the boxes stand, temperature before pulse.
    const QStringList pairFixed{u"120"_s, u"80"_s, u"41.1"_s, u"18"_s, u"12"_s, u"97"_s};
    const QString pulse12 = rangeQuestion(u"Pulse rate"_s, u"12 /min"_s, u"outside 50–110 /min"_s);
    QTest::newRow("80/90: refused at the pair, before anything else")
        << wrong << true << false << QList<bool>{} << QStringList{invalidEntry(u"90"_s, u"80"_s)}
        << u"systolic"_s << QStringList{};
    // No to the first question ends the check, so the pulse is never asked and the focus goes to
    // temperature.
    QTest::newRow("41.1 °C: No") << pairFixed << true << false << QList<bool>{false}
                                 << QStringList{Temperature411} << u"temperature"_s << QStringList{};
    QTest::newRow("41.1 °C: Yes, pulse 12: No")
        << pairFixed << true << false << QList<bool>{true, false} << QStringList{Temperature411, pulse12}
        << u"pulseRate"_s << QStringList{u"Temperature range 35-41"_s};
    QTest::newRow("both Yes: saved with both confirmations")
        << pairFixed << true << false << QList<bool>{true, true} << QStringList{Temperature411, pulse12}
        << QString() << QStringList{u"Temperature range 35-41"_s, u"PulseRate range 50-110"_s};
    // The diastolic range Yes is kept even though the refusal that follows stops the save.
    QTest::newRow("diastolic 160: Yes, still above the systolic")
        << QStringList{u"120"_s, u"160"_s, u"37"_s, u"18"_s, u"80"_s, u"97"_s} << true << false
        << QList<bool>{true}
        << QStringList{rangeQuestion(u"Diastolic pressure"_s, u"160 mmHg"_s, u"outside 50–150 mmHg"_s),
                       invalidEntry(u"160"_s, u"120"_s)}
        << u"systolic"_s << QStringList{u"Diastolic range 50-150"_s};
    QTest::newRow("pulse 140 against the previous taking: range and change")
        << QStringList{u"120"_s, u"80"_s, u"37"_s, u"18"_s, u"140"_s, u"97"_s} << true << true
        << QList<bool>{true, true}
        << QStringList{Pulse140, u"Pulse rate was 80 /min at 08:00 (4 hours ago). Is 140 correct?"_s}
        << QString() << QStringList{u"PulseRate range 50-110"_s, u"PulseRate delta 30"_s};
    QTest::newRow("O2 90 against the previous taking: No")
        << QStringList{u"120"_s, u"80"_s, u"37"_s, u"18"_s, u"80"_s, u"90"_s} << true << true
        << QList<bool>{false}
        << QStringList{u"O2 saturation was 97 % at 08:00 (4 hours ago). Is 90 correct?"_s} << u"o2Sat"_s
        << QStringList{};
    QTest::newRow("within every range")
        << QStringList{u"120"_s, u"80"_s, u"37"_s, u"18"_s, u"80"_s, u"97"_s} << true << true << QList<bool>{}
        << QStringList{} << QString() << QStringList{};
    // A sign not taken is no value: Enter in an empty box asks, Save does not.
    QTest::newRow("empty boxes") << QStringList{u""_s, u""_s, u""_s, u""_s, u""_s, u""_s} << true << true
                                 << QList<bool>{} << QStringList{} << QString() << QStringList{};
    // In one-box mode the systolic text is free text and the hidden diastolic 90 is not checked,
    // so nothing is asked.
    QTest::newRow("one box: free text, as on Enter")
        << QStringList{u"80/90 sitting"_s, u"90"_s, u"37"_s, u"18"_s, u"80"_s, u"97"_s} << false << false
        << QList<bool>{} << QStringList{} << QString() << QStringList{};
}

void tst_VitalSigns::saveChecks()
{
    QFETCH(QStringList, values);
    QFETCH(bool, twoBoxes);
    QFETCH(bool, withPrevious);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, shown);
    QFETCH(QString, focus);
    QFETCH(QStringList, confirmed);

    VitalSignsWindow& f = *m_form;
    platform::Clock::setFixed(Now);
    // std::optional(previousTaking()) gives the conditional an optional type that std::nullopt
    // converts to. Handing over the previous taking also clears confirmations, so each row starts
    // with none.
    f.rules->setPreviousTaking(withPrevious ? std::optional(previousTaking()) : std::nullopt);
    // The mode is switched before the values go in; switching clears the systolic box, as
    // loaderSettingChkBPRunsTheModeSwitch shows.
    f.chkBP->setChecked(twoBoxes);
    const QList<QLineEdit*> boxes{f.systolic,        f.diastolic, f.temperature,
                                  f.respiratoryRate, f.pulseRate, f.o2Sat};
    for (qsizetype i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(values[i]);
    // Focus is put on the remarks so that no vital-sign box holds it, as when Save is clicked
    // after moving by mouse or Tab.
    f.remarks->setFocus();
    for (bool yes : answers)
        MsgBox::queueAnswer(yes ? platform::Answer::Yes : platform::Answer::No);

    // checkBeforeSave returns true when the save may go on, which each row marks with an empty
    // focus.
    QCOMPARE(f.rules->checkBeforeSave(), focus.isEmpty());

    QStringList texts;
    for (const platform::ShownMessage& message : MsgBox::takeShown())
        texts << message.text;
    QCOMPARE(texts, shown);
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The remarks box is a QPlainTextEdit, so the cast gives nullptr and the expected name is the
    // empty one.
    QCOMPARE(focused ? focused->objectName() : QString(), focus);
    if (focused)
        QCOMPARE(focused->selectedText(), focused->text());
    QStringList kept;
    for (const vitals::Confirmation& c : f.rules->confirmations())
        kept << u"%1 %2 %3"_s.arg(vitals::infoOf(c.sign).key, c.ruleKey(), c.bound);
    QCOMPARE(kept, confirmed);
}

// A question answered on Enter is not asked again by Save while the value stands;
// a value typed over is.
void tst_VitalSigns::saveAsksOnlyWhatIsUnanswered()
{
    VitalSignsWindow& f = *m_form;
    f.temperature->setText(u"41.1"_s);
    f.temperature->setFocus();
    MsgBox::queueAnswer(platform::Answer::Yes);
    // No previous taking is set, so only the range question comes, and Yes keeps one confirmation
    // for 41.1.
    QTest::keyClick(f.temperature, Qt::Key_Return);
    QCOMPARE(MsgBox::takeShown().size(), 1);

    // Save finds the range already confirmed for 41.1 and asks nothing.
    QVERIFY(f.rules->checkBeforeSave());
    QVERIFY(MsgBox::takeShown().isEmpty());
    QCOMPARE(f.rules->confirmations().size(), 1);

    // 41.2 was never confirmed, so Save asks again; No refuses the save, returns the focus to
    // temperature and leaves no confirmation.
    f.temperature->setText(u"41.2"_s);
    MsgBox::queueAnswer(platform::Answer::No);
    QVERIFY(!f.rules->checkBeforeSave());
    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, u"Temperature 41.2 °C is outside 35–41 °C. Is it correct?"_s);
    QCOMPARE(QApplication::focusWidget(), f.temperature);
    QVERIFY(f.rules->confirmations().isEmpty());
}

void tst_VitalSigns::questionAndInvalidEntryLookTheirPart()
{
    m_form->systolic->setText(u"80"_s);
    m_form->diastolic->setText(u"160"_s);
    m_form->diastolic->setFocus();
    MsgBox::queueAnswer(platform::Answer::Yes);
    // Qt::Key_Enter is the keypad key; it must take the same path as Return, so 160 over a
    // systolic of 80 brings the question and then the refusal.
    QTest::keyClick(m_form->diastolic, Qt::Key_Enter); // the keypad's Enter too

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].title, u"Message"_s);
    QCOMPARE(shown[0].icon, platform::Icon::Question);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
    QCOMPARE(shown[1].text, invalidEntry(u"160"_s, u"80"_s));
    // The refusal takes the application's title, no icon and only an OK button; the question has
    // its own title, a question icon and Yes/No.
    QCOMPARE(shown[1].title, MsgBox::applicationTitle()); // no title of its own
    QCOMPARE(shown[1].icon, platform::Icon::None);
    QCOMPARE(shown[1].buttons, platform::Buttons::Ok);
}

void tst_VitalSigns::bloodPressureModes()
{
    VitalSignsWindow& f = *m_form;
    f.systolic->setText(u"120"_s);
    f.diastolic->setText(u"80"_s);

    // Unchecking switches to one box: systolic widens to 1515 twips and is emptied. Diastolic
    // keeps its 80 but is hidden with the slash.
    QTest::mouseClick(f.chkBP, Qt::LeftButton);
    QVERIFY(!f.chkBP->isChecked());
    QCOMPARE(f.systolic->width(), platform::twips::toPixels(1515));
    QCOMPARE(f.systolic->text(), u""_s);
    QCOMPARE(f.diastolic->text(), u"80"_s); // kept, unused
    QVERIFY(!f.diastolic->isVisible());     // one box shown
    QVERIFY(!f.slash->isVisible());
    f.systolic->setFocus();
    QTest::keyClicks(f.systolic, u"130/85 lying"_s);
    QCOMPARE(f.systolic->text(), u"130/85 lying"_s);
    // Enter on free text asks nothing, and the focus stays in the systolic box.
    QTest::keyClick(f.systolic, Qt::Key_Return);
    QVERIFY(MsgBox::takeShown().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.systolic);

    // Checking again shrinks systolic back to 615 twips and empties both boxes; the 3-character
    // limit is back, so "1305" stops at "130".
    QTest::mouseClick(f.chkBP, Qt::LeftButton);
    QVERIFY(f.chkBP->isChecked());
    QCOMPARE(f.systolic->width(), platform::twips::toPixels(615));
    QCOMPARE(f.systolic->text(), u""_s);
    QCOMPARE(f.diastolic->text(), u""_s);
    QVERIFY(f.diastolic->isVisible());
    QVERIFY(f.slash->isVisible());
    f.systolic->setFocus();
    QTest::keyClicks(f.systolic, u"1305"_s);
    QCOMPARE(f.systolic->text(), u"130"_s);
}

// Loading a stored blood pressure sets chkBP by code; the switch runs all the same,
// before the loader puts its values in.
void tst_VitalSigns::loaderSettingChkBPRunsTheModeSwitch()
{
    // chkBP set from code must switch the mode just as a click does: the 120 already there is
    // cleared and the box widened.
    VitalSignsWindow& f = *m_form;
    f.systolic->setText(u"120"_s);
    f.chkBP->setChecked(false);
    QCOMPARE(f.systolic->text(), u""_s);
    QCOMPARE(f.systolic->width(), platform::twips::toPixels(1515));
    // This text is exactly 20 characters, the one-box limit, so it stands whole.
    f.systolic->setText(u"120 over 80, sitting"_s);
    QCOMPARE(f.systolic->text(), u"120 over 80, sitting"_s);
}

void tst_VitalSigns::Validate_Text_IsNull_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");

    QTest::newRow("empty") << u""_s << true;
    QTest::newRow("blanks") << u"    "_s << true;
    QTest::newRow("line breaks") << u"\n\n"_s << true;
    QTest::newRow("blanks outside the line breaks") << u"  \n\n  "_s << true;
    // A blank between two line breaks counts as content, while blanks only around them do not.
    QTest::newRow("a blank between line breaks") << u"\n \n"_s << false;
    QTest::newRow("a character") << u"x"_s << false;
    QTest::newRow("a character with blanks") << u"  pneumonia  "_s << false;
    QTest::newRow("text on a second line") << u"\ncough"_s << false;
}

void tst_VitalSigns::Validate_Text_IsNull()
{
    QFETCH(QString, text);
    QFETCH(bool, empty);

    // A standalone box, outside the window, is enough: the check is a static member taking the box
    // itself.
    QPlainTextEdit box;
    box.setPlainText(text);
    QCOMPARE(vitals::VitalSignRules::Validate_Text_IsNull(&box), empty);
    // A box judged empty is also cleared; a box with content keeps its text unchanged.
    QCOMPARE(box.toPlainText(), empty ? QString() : text);
}

void tst_VitalSigns::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // Reading takes digits and one decimal point and skips blanks, stopping at any other
    // character. When nothing is read the value is 0: "1 2" gives 12, "1.2.3" gives 1.2, "/80"
    // gives 0, and "-5" gives 0 because a sign is never read.
    QTest::newRow("empty") << u""_s << 0.0;
    QTest::newRow("digits") << u"120"_s << 120.0;
    QTest::newRow("decimal") << u"36.5"_s << 36.5;
    QTest::newRow("up to the slash") << u"12/"_s << 12.0;
    QTest::newRow("blood pressure") << u"120/80"_s << 120.0;
    QTest::newRow("second point ends it") << u"1.2.3"_s << 1.2;
    QTest::newRow("leading blanks") << u"  98"_s << 98.0;
    QTest::newRow("blanks inside are skipped") << u"1 2"_s << 12.0;
    QTest::newRow("letters") << u"abc"_s << 0.0;
    QTest::newRow("number then letters") << u"37c"_s << 37.0;
    QTest::newRow("point first") << u".5"_s << 0.5;
    QTest::newRow("point last") << u"5."_s << 5.0;
    QTest::newRow("point alone") << u"."_s << 0.0;
    QTest::newRow("slash first") << u"/80"_s << 0.0;
    QTest::newRow("no sign") << u"-5"_s << 0.0;
}

void tst_VitalSigns::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(vitals::leadingNumber(text), value);
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_VitalSigns)
#include "tst_vitalsigns.moc"
