#pragma once

#include "history/Revisions.h"
#include "history/SaveMineAnswers.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace history {

// The Record History window: the revisions of one admission (number, time to the second,
// nurse, workstation, the fields that changed, a save over another station's through Save
// Mine); the selected one's fields, each changed one as before -> after (a long text as a
// short excerpt round the change), and the selected field's whole text below. Read-only;
// the selected revision prints through the report engine.
class frmRecordHistory final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmRecordHistory)

public:
    // Reads the revisions; throws AppError on a database error.
    frmRecordHistory(db::Connection& connection, const QString& idNum, const QString& patient,
                     QWidget* parent = nullptr);

    QTableWidget* lstRevisions;
    QTableWidget* tblFields;
    QPlainTextEdit* txtValue;
    QLabel* lblRevision;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;

    const QList<Revision>& revisions() const { return m_revisions; }
    // The keys that changed in the revision at `index` against the one before it.
    QStringList changedFields(qsizetype index) const;
    // What the revision at `index` is, beside its changes: the first saved one, or one saved
    // through Save Mine over another station's revision; empty for a plain save.
    QString note(qsizetype index) const;
    // The selected revision's fields as the printed page lists them (HTML, escaped).
    QString fieldsHtml(qsizetype index) const;

private:
    void fillList();
    void showRevision(int row);
    void showValue(int line);
    void cmdPrint_Click();

    QString m_idNum;
    QString m_patient;
    QList<Revision> m_revisions;
    SaveMineAnswers m_saveMine;
};

// A changed text as "before → after"; texts longer than `width` are cut to a short excerpt
// round the first difference, their cut ends marked "…".
QString changeExcerpt(const QString& before, const QString& after, qsizetype width = 160);

} // namespace history
