#pragma once

#include "history/Revisions.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace db {
class Connection;
}

namespace history {

// The Record History window: the revisions of one admission (number, time, nurse,
// workstation, the fields that changed); the selected one's fields, with the changes
// against the revision before it marked. Read-only; the selected revision prints through
// the report engine.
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
    QLabel* lblRevision;
    QPushButton* cmdPrint;
    QPushButton* cmdClose;

    const QList<Revision>& revisions() const { return m_revisions; }
    // The keys that changed in the revision at `index` against the one before it.
    QStringList changedFields(qsizetype index) const;
    // The selected revision's fields as the printed page lists them (HTML, escaped).
    QString fieldsHtml(qsizetype index) const;

private:
    void fillList();
    void showRevision(int row);
    void cmdPrint_Click();

    QString m_idNum;
    QString m_patient;
    QList<Revision> m_revisions;
};

} // namespace history
