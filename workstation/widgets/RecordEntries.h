#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace workstation {

// The nurse's entries of a record window (text boxes, tick boxes and lists, by control
// name) and what they were when the record was loaded. Whether anything is unsaved is
// derived by comparing the two, so no code path can forget to set a flag.
class RecordEntries final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordEntries)

public:
    using Values = QMap<QString, QString>;

    // QLineEdit, QPlainTextEdit, QCheckBox and QComboBox are read; others are ignored.
    explicit RecordEntries(const QList<QWidget*>& entries, QObject* parent = nullptr);

    // A control's value as an entry: its text, "1"/"0" for a tick box, a list's chosen item
    // by its data (its text where it has none); empty for any other.
    static QString valueOf(const QWidget* entry);
    static void setValue(QWidget* entry, const QString& value);

    Values values() const;
    // Puts values into the controls they name; names without a control are skipped.
    void apply(const Values& values);

    void takeBaseline(); // the record was loaded or saved
    // The record was read again over entries that showed `before` against `baseline`. What the
    // reload put in a box is its new baseline; where the nurse had typed, her text goes back
    // over it, unsaved. A box the reload left alone keeps the baseline it had.
    void keepTypedOverReload(const Values& before, const Values& baseline);
    const Values& baseline() const { return m_baseline; }
    void clearBaseline(); // no record is open
    bool hasBaseline() const { return m_hasBaseline; }
    // The entries that differ from the baseline, by name, with their current value.
    Values changed() const;
    bool differs() const { return !changed().isEmpty(); }

signals:
    void edited(); // any entry changed, by typing or by code

private:
    QList<QPointer<QWidget>> m_entries;
    Values m_baseline;
    bool m_hasBaseline = false;
};

} // namespace workstation
