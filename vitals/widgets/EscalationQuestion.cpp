/*
 * A modal dialog made from an EarlyWarning: a heading in its risk's colour, one radio button per
 * response from escalationResponses, a line for the nurse's words, and Record or Back.
 * updateRecordButton runs on every pick and keystroke. It keeps Record disabled until a response
 * is picked and, where asksForReason is true for that response, the words are not blank. ask runs
 * the dialog and returns answer only on acceptance.
 */
#include "vitals/widgets/EscalationQuestion.h"

#include "platform/Clock.h"
#include "vitals/widgets/ScoreColours.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace vitals {

EscalationQuestion::EscalationQuestion(const EarlyWarning& score, QWidget* parent)
    : QDialog(parent), m_score(score)
{
    setWindowTitle(u"Early warning score"_s);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(score.summary() + u"."_s, this);
    heading->setAutoFillBackground(true);
    heading->setMargin(6);
    QPalette palette = heading->palette();
    // The score passed in must carry a risk: the heading's colours read it directly.
    palette.setColor(QPalette::Window, riskColour(*score.risk()));
    palette.setColor(QPalette::WindowText, textOn(riskColour(*score.risk())));
    heading->setPalette(palette);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(u"Record your response before the save:"_s, this));

    m_responses = new QButtonGroup(this);
    const QStringList responses = escalationResponses();
    for (qsizetype i = 0; i < responses.size(); ++i) {
        auto* option = new QRadioButton(responses[i], this);
        // Each button's id is its index in the responses list.
        m_responses->addButton(option, static_cast<int>(i));
        layout->addWidget(option);
    }
    m_detail = new QLineEdit(this);
    m_detail->setMaxLength(1000);
    m_detail->setPlaceholderText(u"Whom, when, what was decided; or the reason"_s);
    m_detail->setMinimumWidth(m_detail->fontMetrics().horizontalAdvance(m_detail->placeholderText()) +
                              4 * m_detail->fontMetrics().averageCharWidth()); // the hint reads whole
    layout->addWidget(m_detail);

    auto* buttons = new QDialogButtonBox(this);
    m_record = buttons->addButton(u"&Record and save"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"Back to the record"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_responses, &QButtonGroup::idClicked, this, &EscalationQuestion::updateRecordButton);
    connect(m_responses, &QButtonGroup::idToggled, this, &EscalationQuestion::updateRecordButton);
    connect(m_detail, &QLineEdit::textChanged, this, &EscalationQuestion::updateRecordButton);
    // Run once at the start, when nothing is picked, so Record begins disabled.
    updateRecordButton();
}

EscalationQuestion::~EscalationQuestion() = default;

std::optional<EscalationAnswer> EscalationQuestion::ask(const EarlyWarning& score, QWidget* parent)
{
    EscalationQuestion question(score, parent);
    if (question.exec() != QDialog::Accepted)
        return std::nullopt;
    return question.answer();
}

EscalationAnswer EscalationQuestion::answer() const
{
    const QAbstractButton* picked = m_responses->checkedButton();
    // A score without a total or risk gives 0 and Low. Marker, employee code and nurse are left
    // empty here; the time is taken when answer is called, after the dialog has closed in ask.
    return {.score = m_score.total().value_or(0),
            .risk = m_score.risk().value_or(Risk::Low),
            .response = picked ? picked->text() : QString(),
            .detail = m_detail->text().trimmed(),
            .answeredAt = platform::Clock::nowUtc(),
            .marker = {},
            .employeeCode = {},
            .nurse = {}};
}

void EscalationQuestion::updateRecordButton()
{
    const QAbstractButton* picked = m_responses->checkedButton();
    const bool reasonGiven = !m_detail->text().trimmed().isEmpty();
    // E.g. a response that asks for a reason, with only blanks typed, leaves Record disabled;
    // answer trims the detail the same way.
    m_record->setEnabled(picked && (!asksForReason(picked->text()) || reasonGiven));
}

} // namespace vitals
