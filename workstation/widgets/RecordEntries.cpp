/*
 * Reads and writes a record window's controls as text, keyed by object name, and keeps a baseline
 * map to compare against. The constructor stores guarded pointers to the controls and forwards
 * each one's change signal to edited(). values() and apply() move values between the controls and
 * a name-to-text map. takeBaseline() records the current values, and changed() compares the
 * current values against that record. keepTypedOverReload() takes values captured before a reload
 * and decides, box by box, what stays shown and what becomes the baseline. Controls that have
 * since been destroyed are skipped by every loop.
 */
#include "workstation/widgets/RecordEntries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace workstation {
namespace {

// The item a combo box's value names: by its data, else by its text; none stays as it is.
int itemOf(const QComboBox& list, const QString& value)
{
    // Example: an item with text "Ward A" and data "A" is found by "A" through its data and by
    // "Ward A" through its text. "B" keeps the current index, so the choice is left as it is
    // rather than cleared.
    const int byData = list.findData(value);
    const int index = byData >= 0 ? byData : list.findText(value);
    return index >= 0 ? index : list.currentIndex();
}

} // namespace

QString RecordEntries::valueOf(const QWidget* entry)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(entry))
        return line->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(entry))
        return box->toPlainText();
    if (const auto* tick = qobject_cast<const QCheckBox*>(entry))
        return tick->isChecked() ? u"1"_s : u"0"_s;
    if (const auto* list = qobject_cast<const QComboBox*>(entry))
        return list->currentData().isValid() ? list->currentData().toString() : list->currentText();
    return {};
}

void RecordEntries::setValue(QWidget* entry, const QString& value)
{
    // Any value but "1" unticks a tick box, the empty one included. Other control types are left
    // untouched. Changing a control emits its signal, and so edited().
    if (auto* line = qobject_cast<QLineEdit*>(entry))
        line->setText(value);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(entry))
        box->setPlainText(value);
    else if (auto* tick = qobject_cast<QCheckBox*>(entry))
        tick->setChecked(value == u"1"_s);
    else if (auto* list = qobject_cast<QComboBox*>(entry))
        list->setCurrentIndex(itemOf(*list, value));
}

RecordEntries::RecordEntries(const QList<QWidget*>& entries, QObject* parent) : QObject(parent)
{
    for (QWidget* entry : entries) {
        // Unsupported controls are kept too; they read as empty text and never emit edited().
        m_entries.append(entry);
        if (auto* line = qobject_cast<QLineEdit*>(entry))
            connect(line, &QLineEdit::textChanged, this, &RecordEntries::edited);
        else if (auto* box = qobject_cast<QPlainTextEdit*>(entry))
            connect(box, &QPlainTextEdit::textChanged, this, &RecordEntries::edited);
        else if (auto* tick = qobject_cast<QCheckBox*>(entry))
            connect(tick, &QCheckBox::toggled, this, &RecordEntries::edited);
        else if (auto* list = qobject_cast<QComboBox*>(entry))
            connect(list, &QComboBox::currentIndexChanged, this, &RecordEntries::edited);
    }
}

RecordEntries::Values RecordEntries::values() const
{
    Values values;
    // Keys are object names, so two controls sharing a name give a single entry, the later one's
    // value.
    for (const QWidget* entry : m_entries)
        if (entry)
            values.insert(entry->objectName(), valueOf(entry));
    return values;
}

void RecordEntries::apply(const Values& values)
{
    // Goes through setValue(), so each control it changes emits edited().
    for (QWidget* entry : m_entries)
        if (entry && values.contains(entry->objectName()))
            setValue(entry, values.value(entry->objectName()));
}

void RecordEntries::takeBaseline()
{
    m_baseline = values();
    m_hasBaseline = true;
}

void RecordEntries::keepTypedOverReload(const Values& before, const Values& baseline)
{
    for (QWidget* entry : m_entries) {
        if (!entry)
            continue;
        const QString name = entry->objectName();
        const QString reloaded = valueOf(entry);
        // Example: the box loaded "110" and the nurse typed "120". If the reload reads "130", that
        // becomes the baseline and "120" is put back, still unsaved. If the reload reads "120",
        // the old baseline "110" stays, so "120" still counts as changed. An untouched box (before
        // equals baseline) keeps what the reload read.
        if (reloaded == before.value(name)) {
            m_baseline.insert(name, baseline.value(name));
            continue;
        }
        m_baseline.insert(name, reloaded);
        if (before.value(name) != baseline.value(name))
            setValue(entry, before.value(name));
    }
    // Set even when there was no baseline before the reload.
    m_hasBaseline = true;
}

void RecordEntries::clearBaseline()
{
    m_baseline.clear();
    m_hasBaseline = false;
}

RecordEntries::Values RecordEntries::changed() const
{
    Values changed;
    // With no baseline nothing counts as changed, so differs() is false while no record is open.
    if (!m_hasBaseline)
        return changed;
    const Values now = values();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_baseline.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    return changed;
}

} // namespace workstation
