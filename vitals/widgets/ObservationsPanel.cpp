/*
 * A dialog of further observations kept beside the vital-sign boxes it is handed: oxygen,
 * consciousness, SpO2 scale, pain, weight, height and glucose. Any change in its own controls or
 * in the handed boxes calls refresh. Refresh builds an Observations from the controls and scores
 * it, together with the typed vital signs, as an EarlyWarning. It then paints each parameter's
 * score, the total, the caller's badge and the vital-sign boxes. startTaking resets the dialog for
 * a new taking and setRecorded turns the score display on or off. askEscalation runs before
 * saving, and Enter moves from entry to entry after a plausibility check.
 */
#include "vitals/widgets/ObservationsPanel.h"

#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "vitals/LeadingNumber.h"
#include "vitals/widgets/EscalationQuestion.h"
#include "vitals/widgets/ScoreColours.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// The plausible values of a box: outside them the nurse is asked, as in the vital signs.
struct Limits
{
    QString name;
    QString unit;
    // Both bounds are inclusive; name and unit only word the question put to the nurse.
    double low;
    double high;
};

// Indexes into the oxygen combo, whose item 0 is blank, meaning neither air nor oxygen was chosen.
constexpr int OxygenIndexAir = 1;
constexpr int OxygenIndexOxygen = 2;

// Return on the main keyboard and Enter on the keypad both count.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Six significant digits in 'g' form print 0.5 as "0.5" and 300 as "300", with no trailing zeros.
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// The glucose unit is read once here, so the unit label, the limits in passes and the stored value
// keep that unit for the dialog's life.
ObservationsPanel::ObservationsPanel(const VitalSignRules::Boxes& boxes, QLabel* badge, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_badge(badge), m_glucoseUnit(glucoseUnit())
{
    setWindowTitle(u"More observations"_s);
    setAttribute(Qt::WA_WindowPropagation); // the window's font and colours, as its own controls have
    // The badge is the caller's label; it needs to fill its background so that the Window colour
    // set by showScore shows.
    m_badge->setAutoFillBackground(true);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setWordWrap(false);
    // Build must come before the connections and the first refresh, because refresh reads every
    // control it creates.
    build();
    // Null vital-sign boxes are skipped here.
    for (QLineEdit* box : {m_boxes.systolic, m_boxes.diastolic, m_boxes.temperature, m_boxes.pulseRate,
                           m_boxes.respiratoryRate, m_boxes.o2Sat})
        if (box)
            connect(box, &QLineEdit::textChanged, this, &ObservationsPanel::refresh);
    refresh();
}

ObservationsPanel::~ObservationsPanel() = default;

QLineEdit* ObservationsPanel::numberBox(const QString& name, int maxLength)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    // The pattern accepts digits with at most one dot, so "" and "." also pass; passes lets
    // through any text in which numberIn finds no number.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*\\.?[0-9]*"_s), box));
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, &ObservationsPanel::refresh);
    return box;
}

void ObservationsPanel::build()
{
    auto* grid = new QGridLayout(this);
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    };
    // Each item carries a code that stays when its wording changes: what a draft keeps.
    auto combo = [this](const QString& name, const QList<std::pair<QString, QString>>& items) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        for (const auto& [text, code] : items)
            box->addItem(text, code);
        box->installEventFilter(this);
        connect(box, &QComboBox::currentIndexChanged, this, &ObservationsPanel::refresh);
        return box;
    };

    // The blank first item records nothing; items 1 and 2 match OxygenIndexAir and
    // OxygenIndexOxygen.
    m_oxygen =
        combo(u"cboOxygen"_s, {{QString(), QString()}, {u"Air"_s, u"air"_s}, {u"Oxygen"_s, u"oxygen"_s}});
    m_rate = numberBox(u"txtOxygenRate"_s, 4);
    m_unit = combo(u"cboOxygenUnit"_s, {{u"L/min"_s, u"L/min"_s}, {u"%"_s, u"%"_s}});
    m_device = new QLineEdit(this);
    m_device->setObjectName(u"txtOxygenDevice"_s);
    m_device->setMaxLength(40);
    m_device->setPlaceholderText(u"device"_s);
    m_device->installEventFilter(this);
    grid->addWidget(label(u"&Air or oxygen"_s, m_oxygen), 0, 0);
    grid->addWidget(m_oxygen, 0, 1);
    grid->addWidget(m_rate, 0, 2);
    grid->addWidget(m_unit, 0, 3);
    grid->addWidget(m_device, 0, 4, 1, 2);

    // The blank first level shifts every level by one, which observations() undoes with
    // currentIndex() - 1.
    QList<std::pair<QString, QString>> levels{{QString(), QString()}};
    for (Consciousness level : AllConsciousness)
        levels.append({u"%1  %2"_s.arg(letterOf(level)).arg(nameOf(level)), QString(letterOf(level))});
    m_consciousness = combo(u"cboConsciousness"_s, levels);
    grid->addWidget(label(u"&Consciousness (ACVPU)"_s, m_consciousness), 1, 0);
    grid->addWidget(m_consciousness, 1, 1, 1, 2);

    // Index 1 is Scale 2 and any other index is Scale 1; observations() and startTaking both rely
    // on this order.
    m_scale = combo(u"cboSpo2Scale"_s, {{u"Scale 1"_s, u"1"_s}, {u"Scale 2 (target 88–92 %)"_s, u"2"_s}});
    m_scaleSet = new QLabel(this);
    grid->addWidget(label(u"SpO2 &scale"_s, m_scale), 2, 0);
    grid->addWidget(m_scale, 2, 1, 1, 2);
    grid->addWidget(m_scaleSet, 2, 3, 1, 3);

    m_pain = numberBox(u"txtPain"_s, 2);
    grid->addWidget(label(u"&Pain (0–10)"_s, m_pain), 3, 0);
    grid->addWidget(m_pain, 3, 1);

    m_weight = numberBox(u"txtWeight"_s, 5);
    m_height = numberBox(u"txtHeight"_s, 5);
    m_bmi = new QLabel(this);
    grid->addWidget(label(u"&Weight (kg)"_s, m_weight), 4, 0);
    grid->addWidget(m_weight, 4, 1);
    grid->addWidget(label(u"&Height (cm)"_s, m_height), 4, 2);
    grid->addWidget(m_height, 4, 3);
    grid->addWidget(m_bmi, 4, 4, 1, 2);

    m_glucose = numberBox(u"txtGlucose"_s, 5);
    grid->addWidget(label(u"Capillary &glucose"_s, m_glucose), 5, 0);
    grid->addWidget(m_glucose, 5, 1);
    grid->addWidget(new QLabel(unitName(m_glucoseUnit), this), 5, 2);

    auto* scores = new QGridLayout;
    // The parameter's numeric value is both its grid column and its slot in m_scores, so the order
    // of Parameter sets the layout.
    for (Parameter p : AllParameters) {
        const int column = static_cast<int>(p);
        auto* name = new QLabel(parameterName(p), this);
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        auto* score = new QLabel(this);
        score->setAlignment(Qt::AlignCenter);
        score->setAutoFillBackground(true);
        score->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_scores[static_cast<size_t>(p)] = score;
        scores->addWidget(name, 0, column);
        scores->addWidget(score, 1, column);
    }
    grid->addLayout(scores, 6, 0, 1, 6);
    m_total = new QLabel(this);
    m_total->setAutoFillBackground(true);
    m_total->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_total->setMargin(4);
    grid->addWidget(m_total, 7, 0, 1, 5);

    m_close = new QPushButton(u"Close"_s, this);
    // Without this, Enter in another control could click Close; Enter is handled in eventFilter
    // instead.
    m_close->setAutoDefault(false);
    m_close->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(m_close, 7, 5);

    // moveOn walks the focus chain, so this tab order is also the order Enter follows.
    const QList<QWidget*> order{m_oxygen, m_rate,   m_unit,   m_device,  m_consciousness, m_scale,
                                m_pain,   m_weight, m_height, m_glucose, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QList<QWidget*> ObservationsPanel::entries() const
{
    return {m_oxygen, m_rate, m_unit,   m_device, m_consciousness,
            m_scale,  m_pain, m_weight, m_height, m_glucose};
}

// employeeCode is used only when the chosen scale differs from the carried one. For example, if
// Scale 1 is carried and the nurse picks Scale 2, the scale's setter becomes the code and its time
// becomes now. Picking Scale 1 again restores the carried setter. Refresh passes an empty code, so
// a changed scale shows no setter text.
Observations ObservationsPanel::observations(const QString& employeeCode) const
{
    Observations o;
    // Left unset on the blank item, so "not stated" stays apart from "on air".
    if (m_oxygen->currentIndex() == OxygenIndexAir || m_oxygen->currentIndex() == OxygenIndexOxygen)
        o.onOxygen = m_oxygen->currentIndex() == OxygenIndexOxygen;
    if (o.onOxygen.value_or(false)) {
        o.oxygenRate = m_rate->text().trimmed();
        // A unit is kept only together with a rate.
        o.oxygenUnit = o.oxygenRate.isEmpty() ? QString() : m_unit->currentText();
        o.oxygenDevice = m_device->text().trimmed();
    }
    if (m_consciousness->currentIndex() > 0)
        o.consciousness = AllConsciousness[static_cast<size_t>(m_consciousness->currentIndex() - 1)];
    o.scale = m_scale->currentIndex() == 1 ? Spo2Scale::Two : Spo2Scale::One;
    if (o.scale == m_carried.scale) {
        o.scaleSetBy = m_carried.scaleSetBy;
        o.scaleSetAt = m_carried.scaleSetAt;
        o.scaleSetByName = m_carried.scaleSetByName;
    } else {
        o.scaleSetBy = employeeCode;
        o.scaleSetAt = platform::Clock::nowUtc();
    }
    o.pain = m_pain->text().trimmed();
    o.weightKg = m_weight->text().trimmed();
    o.heightCm = m_height->text().trimmed();
    // The typed glucose, in the dialog's unit, goes through glucoseToStore before it is kept.
    o.glucoseMmol = glucoseToStore(m_glucose->text().trimmed(), m_glucoseUnit);
    return o;
}

// Without a latest taking, m_carried stays at its defaults, so Scale 1 is shown with no setter.
void ObservationsPanel::startTaking(const std::optional<Observations>& latest)
{
    m_carried = {};
    m_answer.reset();
    if (latest) {
        m_carried.scale = latest->scale;
        m_carried.scaleSetBy = latest->scaleSetBy;
        m_carried.scaleSetAt = latest->scaleSetAt;
        m_carried.scaleSetByName = latest->scaleSetByName;
    }
    for (QComboBox* box : {m_oxygen, m_consciousness, m_unit})
        box->setCurrentIndex(0);
    // Preselecting the carried scale makes observations() keep its original setter unless the
    // nurse changes it.
    m_scale->setCurrentIndex(m_carried.scale == Spo2Scale::Two ? 1 : 0);
    for (QLineEdit* box : {m_rate, m_device, m_pain, m_weight, m_height, m_glucose})
        box->clear();
    refresh();
}

// Returns true when the database cannot record observations or the score asks for no response.
// Otherwise it returns whether EscalationQuestion gave an answer. The earlier answer is reset
// first, so it never carries into a later save.
bool ObservationsPanel::askEscalation()
{
    m_answer.reset();
    const EarlyWarning now = score();
    if (!m_recorded || !now.asksForResponse())
        return true;
    m_answer = EscalationQuestion::ask(now, parentWidget());
    return m_answer.has_value();
}

void ObservationsPanel::setRecorded(bool recorded)
{
    m_recorded = recorded;
    refresh();
}

EarlyWarning ObservationsPanel::score() const
{
    // Only the typed vital-sign texts are scored; the systolic box fills bloodPressure, and o2Sat
    // may be absent.
    Taking typed;
    typed.bloodPressure = m_boxes.systolic->text();
    typed.temperature = m_boxes.temperature->text();
    typed.pulseRate = m_boxes.pulseRate->text();
    typed.respiratoryRate = m_boxes.respiratoryRate->text();
    typed.o2Saturation = m_boxes.o2Sat ? m_boxes.o2Sat->text() : QString();
    return earlyWarningOf(typed, observations({}));
}

void ObservationsPanel::showScore(QLabel* label, const QString& text, const QColor& colour) const
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    // textOn picks the text colour against the background, as tintBoxes also does for the boxes.
    palette.setColor(QPalette::WindowText, textOn(colour));
    label->setPalette(palette);
}

void ObservationsPanel::refresh()
{
    // The rate, unit and device are enabled only on oxygen; moveOn skips them while they are
    // disabled.
    const bool onOxygen = m_oxygen->currentIndex() == OxygenIndexOxygen;
    for (QWidget* box : std::initializer_list<QWidget*>{m_rate, m_unit, m_device})
        box->setEnabled(onOxygen);
    const Observations now = observations({});
    // The setter line is blank when no scale was carried and the scale is unchanged, or when it
    // changed in this dialog.
    m_scaleSet->setText(now.scaleSetBy.isEmpty() ? QString() : now.scaleText());
    const std::optional<double> bmi = now.bmi();
    m_bmi->setText(bmi ? u"BMI %1"_s.arg(*bmi, 0, 'f', 1) : QString());

    const EarlyWarning result = score();
    // Parameters without a score keep the dialog's own background.
    const QColor none = palette().color(QPalette::Window);
    for (Parameter p : AllParameters) {
        const std::optional<int> s = result.score(p);
        showScore(m_scores[static_cast<size_t>(p)], s ? QString::number(*s) : u"–"_s,
                  s ? scoreColour(*s) : none);
    }
    // This returns before tintBoxes, so the vital-sign boxes keep whatever tint they last had.
    if (!m_recorded) {
        const QString off = u"Early warning score off: the database cannot record the observations"_s;
        showScore(m_total, off, none);
        showScore(m_badge, u"NEWS2 off"_s, none);
        m_badge->setToolTip(off);
        return;
    }
    const std::optional<Risk> risk = result.risk();
    const QColor colour = risk ? riskColour(*risk) : none;
    showScore(m_total, result.summary(), colour);
    // The badge shows "NEWS2" and the total on the first line and the risk name on the second. A
    // total is read only when a risk exists.
    showScore(m_badge, risk ? u"NEWS2 %1\n%2"_s.arg(*result.total()).arg(riskName(*risk)) : u"NEWS2 –"_s,
              colour);
    m_badge->setToolTip(result.summary());
    tintBoxes(result);
}

void ObservationsPanel::tintBoxes(const EarlyWarning& result) const
{
    // What each vital sign scored, in the box itself: a box scoring 0 stays as it was.
    const std::array<std::pair<Parameter, QLineEdit*>, 5> boxes{
        {{Parameter::RespirationRate, m_boxes.respiratoryRate},
         {Parameter::SpO2, m_boxes.o2Sat},
         {Parameter::SystolicPressure, m_boxes.systolic},
         {Parameter::PulseRate, m_boxes.pulseRate},
         {Parameter::Temperature, m_boxes.temperature}}};
    for (const auto& [parameter, box] : boxes) {
        if (!box)
            continue;
        const std::optional<int> s = result.score(parameter);
        QPalette palette = box->palette();
        // The default palette, not the box's own, supplies the base colour. A box tinted by an
        // earlier score therefore returns to normal once it scores 0 or nothing.
        const QColor base = s && *s > 0 ? scoreColour(*s) : QPalette().color(QPalette::Base);
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, textOn(base));
        box->setPalette(palette);
    }
}

bool ObservationsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Any event other than an Enter key press goes on as usual.
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
        return QDialog::eventFilter(watched, event);
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Combos and the Close button always move on; a line edit moves on only when passes accepts
    // its value.
    if (!box || passes(box))
        moveOn(static_cast<QWidget*>(watched));
    return true; // Enter never reaches a default button: it moves on, as in the vital signs
}

void ObservationsPanel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_oxygen->setFocus(Qt::TabFocusReason); // opened by a key, to be filled by keys
}

bool ObservationsPanel::passes(QLineEdit* box)
{
    const std::optional<double> value = numberIn(box->text());
    if (!value)
        return true;
    // The oxygen rate's range follows the unit combo: index 1 (%) allows 24–100, otherwise the
    // range is 0.5–15 L/min.
    const bool percent = m_unit->currentIndex() == 1;
    const bool mgPerDl = m_glucoseUnit == GlucoseUnit::MgPerDl;
    const std::array<std::pair<QLineEdit*, Limits>, 5> limits{{
        {m_rate, percent ? Limits{u"Oxygen"_s, u"%"_s, 24, 100} : Limits{u"Oxygen"_s, u"L/min"_s, 0.5, 15}},
        {m_pain, {u"Pain score"_s, {}, 0, 10}},
        {m_weight, {u"Weight"_s, u"kg"_s, 0.5, 300}},
        {m_height, {u"Height"_s, u"cm"_s, 30, 230}},
        {m_glucose,
         mgPerDl ? Limits{u"Glucose"_s, u"mg/dL"_s, 20, 600} : Limits{u"Glucose"_s, u"mmol/L"_s, 1, 33}},
    }};
    // Only the five listed boxes are checked; any other box, and any value inside its range,
    // passes.
    for (const auto& [limited, range] : limits) {
        if (limited != box || (*value >= range.low && *value <= range.high))
            continue;
        // An empty unit adds no space. Pain 12 reads "Pain score 12 is outside 0–10. Is it
        // correct?", while weight 350 reads "Weight 350 kg is outside 0.5–300 kg. Is it correct?".
        const QString unit = range.unit.isEmpty() ? QString() : u" "_s + range.unit;
        const QString question = u"%1 %2%3 is outside %4–%5%3. Is it correct?"_s.arg(
            range.name, numberText(*value), unit, numberText(range.low), numberText(range.high));
        if (platform::MsgBox::show(question, u"Message"_s, platform::Icon::Question,
                                   platform::Buttons::YesNo) == platform::Answer::Yes)
            return true;
        // On No, focus returns to the box with its text selected, so the nurse can retype it.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return false;
    }
    return true;
}

void ObservationsPanel::moveOn(QWidget* from)
{
    // Enter on Close clicks it, which accepts the dialog.
    if (from == m_close) {
        m_close->click();
        return;
    }
    // Disabled boxes (the oxygen's rate and device on air) are skipped as a Tab skips them.
    QWidget* next = from->nextInFocusChain();
    // If nothing else in the chain can take focus, the loop comes back to from and focus stays
    // there.
    while (next != from &&
           (!next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(this)))
        next = next->nextInFocusChain();
    next->setFocus(Qt::TabFocusReason);
    // Selecting the text lets the next value replace the old one as it is typed.
    if (auto* box = qobject_cast<QLineEdit*>(next))
        box->selectAll();
}

} // namespace vitals
