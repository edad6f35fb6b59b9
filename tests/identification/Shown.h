#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace testsupport {

// What a box shows the nurse, as one text: its text, its tick or its choice.
inline QString shown(QWidget* box)
{
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        return text->toPlainText();
    if (auto* check = qobject_cast<QCheckBox*>(box))
        return check->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    if (auto* choice = qobject_cast<QComboBox*>(box))
        return choice->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(box))
        return spin->text();
    return {};
}

} // namespace testsupport
