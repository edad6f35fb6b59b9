#pragma once

#include <QString>
#include <QVariant>

namespace reports {

// One parameter field of a report: declared in the report file, given its value for
// this run by the program so that nothing has to be asked of the user.
class ParameterField final
{
public:
    ParameterField(QString name, QString prompt);

    const QString& Name() const { return m_name; }
    const QString& Prompt() const { return m_prompt; }

    // The value for this run; a later call replaces an earlier one.
    void AddCurrentValue(const QVariant& value);
    bool HasCurrentValue() const { return m_hasValue; }
    // The value as text; empty while the field has none.
    QString CurrentText() const;
    // The value as bound to a table's query; NULL while the field has none.
    QVariant CurrentValue() const { return m_hasValue ? m_value : QVariant(); }

private:
    QString m_name;
    QString m_prompt;
    QVariant m_value;
    bool m_hasValue = false;
};

} // namespace reports
