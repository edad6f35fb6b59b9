/*
 * Builds the read-only Record History dialog. The constructor reads every revision of the
 * admission (already folded into whole records) and names the nurses, then fills the revisions
 * list; selecting a row shows that revision's fields below. The field table and the printed page
 * both walk RecordFields::all() in its order, skip keys the revision lacks, and mark the keys
 * changedFields reports against the previous revision. Printing hands the selected revision's
 * stamp and its fields, as escaped HTML rows, to the report engine.
 */
#include "history/frmRecordHistory.h"

#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "reports/ReportAccess.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

QString localTime(const QDateTime& utc)
{
    // Revisions are stored in UTC and shown in the workstation's local time.
    return QLocale().toString(utc.toLocalTime(), u"yyyy-MM-dd HH:mm"_s);
}

QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable, together with NoEditTriggers, keeps every cell read-only.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void setupTable(QTableWidget* table, const QStringList& headers)
{
    // The column count follows the headers: five for the list, three for the fields.
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->setWordWrap(true);
}

} // namespace

// Revisions::all throws AppError on a database error, so no dialog is built when the read fails.
frmRecordHistory::frmRecordHistory(db::Connection& connection, const QString& idNum, const QString& patient,
                                   QWidget* parent)
    : QDialog(parent), lstRevisions(new QTableWidget(this)), tblFields(new QTableWidget(this)),
      lblRevision(new QLabel(this)), cmdPrint(new QPushButton(u"&Print"_s, this)),
      cmdClose(new QPushButton(u"Close"_s, this)), m_idNum(idNum), m_patient(patient),
      m_revisions(Revisions::all(connection, idNum))
{
    // Must run before fillList, which shows employeeName; it makes one query per distinct
    // employee.
    Revisions::nameEmployees(connection, m_revisions);
    setObjectName(u"frmRecordHistory"_s);
    setWindowTitle(u"Record History - %1 (Adm. No. %2)"_s.arg(patient, idNum));
    lstRevisions->setObjectName(u"lstRevisions"_s);
    tblFields->setObjectName(u"tblFields"_s);
    lblRevision->setObjectName(u"lblRevision"_s);
    cmdPrint->setObjectName(u"cmdPrint"_s);
    cmdClose->setObjectName(u"cmdClose"_s);
    // Plain text keeps names and workstations from being read as rich text.
    lblRevision->setTextFormat(Qt::PlainText);
    // Keeps Enter in the dialog from starting a print.
    cmdPrint->setAutoDefault(false);

    setupTable(lstRevisions, {u"No."_s, u"Saved"_s, u"Nurse"_s, u"Workstation"_s, u"Changed"_s});
    setupTable(tblFields, {u"Field"_s, u"Value"_s, u""_s});
    lstRevisions->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    tblFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblFields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblFields->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // A field's rows follow its wrapped text; a revision is one line, its changes elided.
    tblFields->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstRevisions->setWordWrap(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Revisions, oldest first:"_s, this));
    layout->addWidget(lstRevisions, 2);
    layout->addWidget(lblRevision);
    layout->addWidget(tblFields, 3);
    layout->addLayout(buttons);
    resize(820, 640);

    // Connected before fillList, so the newest row it selects is shown at once.
    connect(lstRevisions, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showRevision(row); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        // A report error is shown in a message box instead of leaving the slot.
        try {
            cmdPrint_Click();
        } catch (const platform::AppError& error) {
            platform::showError(error, u"The revision was not printed."_s);
        }
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    fillList();
}

QStringList frmRecordHistory::changedFields(qsizetype index) const
{
    if (index < 0 || index >= m_revisions.size())
        return {};
    // The first revision is compared with an empty record, so each of its fields counts as
    // changed.
    return RecordFields::changed(index == 0 ? Fields() : m_revisions[index - 1].fields,
                                 m_revisions[index].fields);
}

void frmRecordHistory::fillList()
{
    lstRevisions->setRowCount(static_cast<int>(m_revisions.size()));
    for (int row = 0; row < m_revisions.size(); ++row) {
        const Revision& r = m_revisions[row];
        QStringList labels;
        for (const QString& key : changedFields(row))
            labels << RecordFields::label(key);
        if (row == 0)
            labels = QStringList{u"(first saved)"_s}; // every field is new
        const QStringList cells{QString::number(r.number), localTime(r.savedAt), r.employeeName,
                                r.workstation, labels.join(u", "_s)};
        for (int column = 0; column < cells.size(); ++column)
            lstRevisions->setItem(row, column, readOnly(cells[column]));
    }
    // The other columns are sized to their text, and Changed takes the rest of the width; with
    // word wrap off, long lists are elided.
    lstRevisions->resizeColumnsToContents();
    lstRevisions->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // With no revisions nothing is selected, so Print stays disabled and only the message shows.
    cmdPrint->setEnabled(!m_revisions.isEmpty());
    if (m_revisions.isEmpty()) {
        lblRevision->setText(u"No revision is stored for this admission yet."_s);
        return;
    }
    // Selecting the newest row fires currentCellChanged, which fills the field table.
    lstRevisions->setCurrentCell(static_cast<int>(m_revisions.size()) - 1, 0);
}

void frmRecordHistory::showRevision(int row)
{
    // Cleared first, so a cleared selection (row -1) leaves the table empty.
    tblFields->setRowCount(0);
    if (row < 0 || row >= m_revisions.size())
        return;
    const Revision& r = m_revisions[row];
    const QStringList changed = changedFields(row);
    // The int fills %1, the three strings fill %2 to %4, and the last int fills %5.
    lblRevision->setText(
        u"Revision %1, saved %2 by %3 on %4; changes against revision %5 are marked:"_s.arg(r.number)
            .arg(localTime(r.savedAt), r.employeeName, r.workstation)
            .arg(r.number - 1));
    for (const RecordFields::Field& field : RecordFields::all()) {
        const QString key = field.key.toString();
        // Keys the revision lacks are skipped; keys it holds that RecordFields::all() does not
        // list are never shown.
        if (!r.fields.contains(key))
            continue;
        const int line = tblFields->rowCount();
        tblFields->insertRow(line);
        const bool isChanged = changed.contains(key);
        const QStringList cells{field.label.toString(), r.fields.value(key),
                                isChanged ? u"changed"_s : QString()};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = readOnly(cells[column]);
            QFont font = item->font();
            // Set on every cell of the row, so a changed field is bold across all three columns.
            font.setBold(isChanged);
            item->setFont(font);
            tblFields->setItem(line, column, item);
        }
    }
}

QString frmRecordHistory::fieldsHtml(qsizetype index) const
{
    // index is not checked here; cmdPrint_Click passes only a row it has checked.
    const Revision& r = m_revisions[index];
    const QStringList changed = changedFields(index);
    QString html;
    for (const RecordFields::Field& field : RecordFields::all()) {
        const QString key = field.key.toString();
        if (!r.fields.contains(key))
            continue;
        const bool isChanged = changed.contains(key);
        // Label and value are escaped; a changed field's label cell gets class "changed" and a
        // trailing " *".
        html += u"<tr><td width=\"25%\"%1>%2%3</td><td class=\"text\">%4</td></tr>\n"_s.arg(
            isChanged ? u" class=\"changed\""_s : QString(), field.label.toString().toHtmlEscaped(),
            isChanged ? u" *"_s : QString(), r.fields.value(key).toHtmlEscaped());
    }
    return html;
}

void frmRecordHistory::cmdPrint_Click()
{
    const int row = lstRevisions->currentRow();
    // No current row (-1) prints nothing.
    if (row < 0 || row >= m_revisions.size())
        return;
    // Values go in the order the report file takes them: admission, revision number, local time,
    // nurse, workstation, patient, then the field rows.
    reports::PrepareReport(reports::programFolder() + u"/Record History.rpt"_s,
                           {m_idNum, m_revisions[row].number, localTime(m_revisions[row].savedAt),
                            m_revisions[row].employeeName, m_revisions[row].workstation, m_patient,
                            fieldsHtml(row)});
    reports::ShowReport(false, u"Record History"_s, false);
}

} // namespace history
