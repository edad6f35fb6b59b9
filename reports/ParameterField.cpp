/*
 * Stores a parameter field's name and prompt, and keeps the value for a run with a flag, so a null
 * value still counts as given.
 */
#include "reports/ParameterField.h"

namespace reports {

ParameterField::ParameterField(QString name, QString prompt)
    : m_name(std::move(name)), m_prompt(std::move(prompt))
{}

void ParameterField::AddCurrentValue(const QVariant& value)
{
    m_value = value;
    m_hasValue = true;
}

QString ParameterField::CurrentText() const
{
    return m_hasValue ? m_value.toString() : QString();
}

} // namespace reports
