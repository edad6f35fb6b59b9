#include "admission/VitalSignRules.h"

#include "admission/LeadingNumber.h"
#include "admission/TypingLimit.h"
#include "platform/MsgBox.h"
#include "platform/TextHelpers.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using platform::trimBlanks;

namespace admission {
namespace {

constexpr double NoLowerBound = -std::numeric_limits<double>::infinity();
constexpr int SystolicLength = 3;
constexpr int DiastolicLength = 3;
constexpr int TemperatureLength = 4;
constexpr int RateLength = 3;
constexpr int TwoBoxWidth = 615;  // twips
constexpr int OneBoxWidth = 1515; // twips: spans the slash and the diastolic box

enum class Box
{
    Systolic,
    Diastolic,
    Temperature,
    PulseRate,
    RespiratoryRate
};

// What Enter checks in one box: values inside [low, high] pass without a question;
// on the answer No the focus goes to `backTo`.
struct Rule
{
    Box box;
    double low;
    double high;
    Box backTo;
};

constexpr std::array<Rule, 5> Rules{{
    {Box::Systolic, 70, 200, Box::Systolic},
    // A doubtful diastolic value is usually a mistyped pair, so the nurse starts over
    // at the systolic box.
    {Box::Diastolic, 50, 150, Box::Systolic},
    {Box::Temperature, 35, 41, Box::Temperature},
    {Box::PulseRate, 50, 110, Box::PulseRate},
    {Box::RespiratoryRate, NoLowerBound, 100, Box::RespiratoryRate},
}};

QLineEdit* boxOf(const VitalSignRules::Boxes& boxes, Box box)
{
    switch (box) {
    case Box::Systolic:
        return boxes.systolic;
    case Box::Diastolic:
        return boxes.diastolic;
    case Box::Temperature:
        return boxes.temperature;
    case Box::PulseRate:
        return boxes.pulseRate;
    case Box::RespiratoryRate:
        return boxes.respiratoryRate;
    }
    return nullptr;
}

const Rule* ruleFor(const VitalSignRules::Boxes& boxes, const QObject* box)
{
    const auto found = std::find_if(Rules.begin(), Rules.end(),
                                    [&](const Rule& rule) { return boxOf(boxes, rule.box) == box; });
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

bool isAccepted(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Backspace || !typesCharacters(key))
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

// Asks about a value outside the box's range; on No the focus goes back for a retry.
bool confirmed(const VitalSignRules::Boxes& boxes, const QLineEdit* box, const Rule& rule)
{
    const double value = leadingNumber(box->text());
    if (value >= rule.low && value <= rule.high)
        return true;
    const auto answer = platform::MsgBox::show(u"Is this Entry Correct ?"_s, u"Message"_s,
                                               platform::Icon::Question, platform::Buttons::YesNo);
    if (answer == platform::Answer::Yes)
        return true;
    boxOf(boxes, rule.backTo)->setFocus(Qt::OtherFocusReason);
    return false;
}

// A Tab sent to the box follows the window's focus chain, skipping whatever cannot
// take the focus, exactly as the nurse's own Tab would.
void moveOn(QLineEdit* box)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
    QCoreApplication::sendEvent(box, &tab);
}

} // namespace

VitalSignRules::VitalSignRules(const Boxes& boxes, QObject* parent) : QObject(parent), m_boxes(boxes)
{
    TypingLimit::set(m_boxes.diastolic, DiastolicLength);
    TypingLimit::set(m_boxes.temperature, TemperatureLength);
    TypingLimit::set(m_boxes.pulseRate, RateLength);
    TypingLimit::set(m_boxes.respiratoryRate, RateLength);
    for (const Rule& rule : Rules)
        boxOf(m_boxes, rule.box)->installEventFilter(this);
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
    TypingLimit::set(systolic, twoBoxes ? SystolicLength : TypingLimit::None);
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
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (!keyEvent || !ruleFor(m_boxes, watched))
        return QObject::eventFilter(watched, event);
    if (watched == m_boxes.systolic && !twoBoxMode())
        return false; // one-box mode: the blood pressure is free text
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep a window shortcut on Enter from taking the key before the rule sees it.
        if (isEnter(key))
            key->accept();
        return false;
    }
    return keyPress(static_cast<QLineEdit*>(watched), key);
}

bool VitalSignRules::keyPress(QLineEdit* box, QKeyEvent* key)
{
    if (isEnter(key)) {
        enterPressed(box);
        // Enter is consumed either way, so it never reaches the window's default button.
        return true;
    }
    return !isAccepted(key);
}

void VitalSignRules::enterPressed(QLineEdit* box)
{
    const Rule* rule = ruleFor(m_boxes, box);
    if (!confirmed(m_boxes, box, *rule))
        return;
    if (rule->box == Box::Diastolic &&
        leadingNumber(m_boxes.systolic->text()) < leadingNumber(m_boxes.diastolic->text())) {
        platform::MsgBox::show(u"INVALID ENTRY!"_s);
        m_boxes.systolic->setFocus(Qt::OtherFocusReason);
        return;
    }
    moveOn(box);
}

} // namespace admission
