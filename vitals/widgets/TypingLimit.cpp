/*
 * Limits typing in a QLineEdit. The validator refuses an edit only when it makes the text both
 * longer than the limit and longer than the last accepted text; set() swaps the box's limit, and
 * of() reads it.
 */
#include "vitals/widgets/TypingLimit.h"

#include <QLineEdit>

namespace vitals {

TypingLimit::TypingLimit(QLineEdit* box, int maxCharacters)
    : QValidator(box), m_max(maxCharacters), m_accepted(box->text().size())
{
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text.size(); });
}

void TypingLimit::set(QLineEdit* box, int maxCharacters)
{
    auto* old = qobject_cast<const TypingLimit*>(box->validator());
    box->setValidator(maxCharacters > None ? new TypingLimit(box, maxCharacters) : nullptr);
    delete old;
}

int TypingLimit::of(const QLineEdit* box)
{
    const auto* limit = qobject_cast<const TypingLimit*>(box->validator());
    return limit ? limit->m_max : None;
}

QValidator::State TypingLimit::validate(QString& input, int& /*position*/) const
{
    // With limit 3 and "100%" loaded (4), a fifth character is Invalid (5 > 3 and 5 > 4), while a
    // deletion to 3 is Acceptable.
    return input.size() > m_max && input.size() > m_accepted ? Invalid : Acceptable;
}

} // namespace vitals
