#include "vitals/widgets/VitalSignRules.h"

#include "platform/Clock.h"
#include "platform/TextHelpers.h"
#include "platform/Twips.h"
#include "platform/widgets/MsgBox.h"
#include "vitals/DeltaRule.h"
#include "vitals/LeadingNumber.h"
#include "vitals/Ranges.h"
#include "vitals/widgets/TypingLimit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using platform::trimBlanks;

namespace vitals {
namespace {

constexpr int SystolicLength = 3;
constexpr int DiastolicLength = 3;
constexpr int TemperatureLength = 4;
constexpr int RateLength = 3;
constexpr int O2SatLength = 3;
constexpr int OneBoxLength = 20;  // the stored blood pressure's column, varchar(20)
constexpr int TwoBoxWidth = 615;  // twips
constexpr int OneBoxWidth = 1515; // twips: spans the slash and the diastolic box

// What Enter checks in one box: its sign's range (from the range table) and its
// change from the previous taking; on the answer No to the range question the focus
// goes to `backTo`.
struct Rule
{
    Sign sign;
    Sign backTo;
};

constexpr std::array<Rule, 6> Rules{{
    {Sign::Systolic, Sign::Systolic},
    // A doubtful diastolic value is usually a mistyped pair, so the nurse starts over
    // at the systolic box.
    {Sign::Diastolic, Sign::Systolic},
    {Sign::Temperature, Sign::Temperature},
    {Sign::PulseRate, Sign::PulseRate},
    {Sign::RespiratoryRate, Sign::RespiratoryRate},
    {Sign::O2Saturation, Sign::O2Saturation},
}};

QLineEdit* boxOf(const VitalSignRules::Boxes& boxes, Sign sign)
{
    switch (sign) {
    case Sign::Systolic:
        return boxes.systolic;
    case Sign::Diastolic:
        return boxes.diastolic;
    case Sign::Temperature:
        return boxes.temperature;
    case Sign::PulseRate:
        return boxes.pulseRate;
    case Sign::RespiratoryRate:
        return boxes.respiratoryRate;
    case Sign::O2Saturation:
        return boxes.o2Sat;
    }
    return nullptr;
}

const Rule* ruleFor(const VitalSignRules::Boxes& boxes, const QObject* box)
{
    if (!box)
        return nullptr;
    const auto found = std::find_if(Rules.begin(), Rules.end(),
                                    [&](const Rule& rule) { return boxOf(boxes, rule.sign) == box; });
    return found == Rules.end() ? nullptr : &*found;
}

bool isAcceptedCharacter(QChar c)
{
    return c == u'.' || c == u'/' || (c >= u'0' && c <= u'9');
}

// Keys that type nothing (moving, deleting forward, changing the focus) are not the
// filter's business; only typed characters are.
bool typesCharacters(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return false;
    default:
        return !key->text().isEmpty() || key->matches(QKeySequence::Paste);
    }
}

// The box's own editing keys (Ctrl+A and the like) type nothing of their own.
bool isEditingShortcut(const QKeyEvent* key)
{
    for (const auto shortcut : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                QKeySequence::Undo, QKeySequence::Redo})
        if (key->matches(shortcut))
            return true;
    return false;
}

bool isAccepted(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Backspace || !typesCharacters(key) || isEditingShortcut(key))
        return true;
    // Ctrl+V and other control characters are swallowed too, so nothing but digits,
    // full stops and slashes reaches the box from the keyboard.
    if (key->matches(QKeySequence::Paste))
        return false;
    const QString text = key->text();
    return std::all_of(text.begin(), text.end(), isAcceptedCharacter);
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Where a question or a refusal sends the nurse: the box shown (its tab in front, as
// Save may ask about a box on another tab, and scrolled to where the window scrolls)
// and its whole text selected, so typing replaces the value. Also right while the
// window is still inactive behind a closing message box, when no focus-in of the
// box's own would select it.
void focusWhole(QLineEdit* box)
{
    for (QWidget* page = box; page; page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
    for (QWidget* up = box->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            area->ensureWidgetVisible(box);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

bool askedYes(const QString& question)
{
    return platform::MsgBox::show(question, u"Message"_s, platform::Icon::Question,
                                  platform::Buttons::YesNo) == platform::Answer::Yes;
}

// A Tab sent to the box follows the window's focus chain, skipping whatever cannot
// take the focus, exactly as the nurse's own Tab would. A box reached so is selected
// whole even when a question has left the window inactive.
void moveOn(QLineEdit* box)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
    QCoreApplication::sendEvent(box, &tab);
    if (auto* next = qobject_cast<QLineEdit*>(box->window()->focusWidget()); next && next != box)
        next->selectAll();
}

} // namespace

VitalSignRules::VitalSignRules(const Boxes& boxes, QObject* parent) : QObject(parent), m_boxes(boxes)
{
    TypingLimit::set(m_boxes.diastolic, DiastolicLength);
    TypingLimit::set(m_boxes.temperature, TemperatureLength);
    TypingLimit::set(m_boxes.pulseRate, RateLength);
    TypingLimit::set(m_boxes.respiratoryRate, RateLength);
    if (m_boxes.o2Sat)
        TypingLimit::set(m_boxes.o2Sat, O2SatLength);
    for (const Rule& rule : Rules)
        if (QLineEdit* box = boxOf(m_boxes, rule.sign))
            box->installEventFilter(this);
    applyMode();
    connect(m_boxes.chkBP, &QCheckBox::stateChanged, this, &VitalSignRules::chkBP_Click);
}

VitalSignRules::~VitalSignRules() = default;

bool VitalSignRules::twoBoxMode() const
{
    return m_boxes.chkBP->checkState() != Qt::Unchecked;
}

void VitalSignRules::chkBP_Click()
{
    applyMode();
    m_boxes.systolic->clear();
    // The diastolic box is emptied only when it comes back into use; in one-box mode
    // it keeps its text, unused.
    if (twoBoxMode())
        m_boxes.diastolic->clear();
}

void VitalSignRules::applyMode()
{
    const bool twoBoxes = twoBoxMode();
    QLineEdit* systolic = m_boxes.systolic;
    systolic->resize(platform::twips::toPixels(twoBoxes ? TwoBoxWidth : OneBoxWidth), systolic->height());
    TypingLimit::set(systolic, twoBoxes ? SystolicLength : OneBoxLength);
    // One-box mode shows a single box: the widened systolic box covers their place.
    m_boxes.diastolic->setVisible(twoBoxes);
    if (m_boxes.slash)
        m_boxes.slash->setVisible(twoBoxes);
}

bool VitalSignRules::Validate_Text_IsNull(QPlainTextEdit* box)
{
    // Blanks are trimmed before the line breaks go, so a blank between two line breaks
    // is content.
    QString text = trimBlanks(box->toPlainText());
    text.remove(u'\r');
    text.remove(u'\n');
    if (!text.isEmpty())
        return false;
    box->clear();
    return true;
}

bool VitalSignRules::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && ruleFor(m_boxes, watched))
        focusedIn(static_cast<QLineEdit*>(watched), static_cast<QFocusEvent*>(event)->reason());
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (!keyEvent || !ruleFor(m_boxes, watched))
        return QObject::eventFilter(watched, event);
    if (watched == m_boxes.systolic && !twoBoxMode())
        return false; // one-box mode: the blood pressure is free text
    if (watched == m_boxes.o2Sat &&
        !(event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))))
        return false; // every key but Enter is the box's own
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep a window shortcut on Enter from taking the key before the rule sees it.
        if (isEnter(key))
            key->accept();
        return false;
    }
    return keyPress(static_cast<QLineEdit*>(watched), key);
}

void VitalSignRules::focusedIn(QLineEdit* box, Qt::FocusReason reason)
{
    // A Tab selects the whole text by itself; a click would leave only a caret, placed
    // by the press that follows this focus-in, so the selection comes once it is done.
    if (reason == Qt::MouseFocusReason)
        QMetaObject::invokeMethod(
            box,
            [box] {
                if (box->hasFocus() && !box->hasSelectedText())
                    box->selectAll();
            },
            Qt::QueuedConnection);
}

bool VitalSignRules::keyPress(QLineEdit* box, QKeyEvent* key)
{
    if (isEnter(key)) {
        if (passes(box))
            moveOn(box);
        // Enter is consumed either way, so it never reaches the window's default button.
        return true;
    }
    return !isAccepted(key);
}

bool VitalSignRules::checkBeforeSave()
{
    for (const Rule& rule : Rules) {
        QLineEdit* box = boxOf(m_boxes, rule.sign);
        // An empty box is a sign not taken, not a value to question.
        if (box && inUse(box) && numberIn(box->text()) && !passes(box))
            return false;
    }
    return true;
}

bool VitalSignRules::inUse(const QLineEdit* box) const
{
    const bool bloodPressure = box == m_boxes.systolic || box == m_boxes.diastolic;
    return !bloodPressure || twoBoxMode(); // one box holds free text, which nothing checks
}

bool VitalSignRules::passes(QLineEdit* box)
{
    const Rule* rule = ruleFor(m_boxes, box);
    if (!rangePasses(box, rule->sign, rule->backTo) || !deltaPasses(box, rule->sign))
        return false;
    return rule->sign != Sign::Diastolic || pairPasses();
}

bool VitalSignRules::rangePasses(QLineEdit* box, Sign sign, Sign backTo)
{
    // An empty box reads as 0, so Enter in it asks.
    const double value = leadingNumber(box->text());
    const std::optional<Range> range = rangeOf(sign);
    if (!range || range->contains(value) || answered(box, Confirmation::Rule::Range))
        return true;
    if (!askedYes(range->question(value))) {
        focusWhole(boxOf(m_boxes, backTo));
        return false;
    }
    keep(box, sign, Confirmation::Rule::Range, range->text(), {});
    return true;
}

bool VitalSignRules::deltaPasses(QLineEdit* box, Sign sign)
{
    const auto question =
        deltaQuestion(sign, box->text(), m_previous, platform::Clock::now(), DeltaLimits::forSign(sign));
    if (!question || answered(box, Confirmation::Rule::Delta))
        return true;
    if (!askedYes(question->text)) {
        focusWhole(box);
        return false;
    }
    keep(box, sign, Confirmation::Rule::Delta, QString::number(question->bound, 'g', 6), question->previous);
    return true;
}

bool VitalSignRules::pairPasses()
{
    const double systolic = leadingNumber(m_boxes.systolic->text());
    const double diastolic = leadingNumber(m_boxes.diastolic->text());
    if (systolic >= diastolic)
        return true;
    platform::MsgBox::show(u"INVALID ENTRY!\nDiastolic pressure %1 is above systolic pressure %2."_s.arg(
        withUnit(Sign::Diastolic, diastolic), withUnit(Sign::Systolic, systolic)));
    focusWhole(m_boxes.systolic);
    return false;
}

bool VitalSignRules::answered(const QLineEdit* box, Confirmation::Rule rule) const
{
    return std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& kept) {
        return kept.box == box && kept.confirmation.rule == rule &&
               kept.confirmation.value == box->text().trimmed();
    });
}

void VitalSignRules::keep(QLineEdit* box, Sign sign, Confirmation::Rule rule, const QString& bound,
                          const QString& previous)
{
    Confirmation confirmation;
    confirmation.sign = sign;
    confirmation.value = box->text().trimmed();
    confirmation.rule = rule;
    confirmation.bound = bound;
    confirmation.previous = previous;
    confirmation.confirmedAt = platform::Clock::nowUtc();
    // A second Yes for the same box and rule replaces the first.
    m_kept.removeIf(
        [&](const Kept& kept) { return kept.box == box && kept.confirmation.rule == confirmation.rule; });
    m_kept.append({box, confirmation});
}

void VitalSignRules::setPreviousTaking(const std::optional<Taking>& previous)
{
    m_previous = previous;
    m_kept.clear();
}

QList<Confirmation> VitalSignRules::confirmations() const
{
    QList<Confirmation> current;
    for (const Kept& kept : m_kept) {
        // A hidden box (the diastolic one in one-box mode) is not saved.
        const bool saved = kept.box->isVisibleTo(kept.box->parentWidget()) || kept.box == m_boxes.systolic;
        if (saved && kept.box->text().trimmed() == kept.confirmation.value)
            current.append(kept.confirmation);
    }
    return current;
}

} // namespace vitals
