/*
 * Shows the saved revisions of one admission, read once at construction and kept oldest first, and
 * lets the nurse browse and print them. The constructor reads the revisions and Save Mine answers,
 * builds and wires the widgets, and ends with fillList. Its selection of the newest row drives
 * showRevision, and picking a field row drives showValue. changedFields and note derive each
 * revision's changes and remarks from m_revisions, and fieldsHtml reuses them for the printed
 * page.
 */
#include "history/widgets/frmRecordHistory.h"

#include "components/WindowCall.h"

#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace history {
namespace {

// Saves seconds apart stay apart.
QString localTime(const QDateTime& utc)
{
    // Converts from UTC to the machine's zone and formats with a fixed pattern that keeps the
    // seconds.
    return QLocale().toString(utc.toLocalTime(), u"yyyy-MM-dd HH:mm:ss"_s);
}

constexpr qsizetype ShownLength = 240; // of an unchanged value in the table; the box below shows it whole

// `text` from `from` to `to`, its cut ends marked.
QString span(const QString& text, qsizetype from, qsizetype to)
{
    // Both ends are clamped, so callers may pass a range reaching past either end. For example,
    // "abcdef" from 2 to 4 gives "…cd…", and from -5 to 99 gives the whole text unmarked.
    from = std::max<qsizetype>(0, from);
    to = std::min(text.size(), to);
    return (from > 0 ? u"…"_s : QString()) + text.mid(from, to - from) +
           (to < text.size() ? u"…"_s : QString());
}

QString orEmpty(const QString& text)
{
    return text.isEmpty() ? u"(empty)"_s : text;
}

QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void setupTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->setWordWrap(true);
}

// Every revision of the admission, with the names of the nurses who saved them.
QList<Revision> namedRevisions(db::Connection& connection, const QString& idNum)
{
    QList<Revision> all = Revisions::all(connection, idNum);
    Revisions::nameEmployees(connection, all);
    return all;
}

} // namespace

QString changeExcerpt(const QString& before, const QString& after, qsizetype width)
{
    // When both texts are short they are shown whole. For example, "5" and "" give "5 → (empty)".
    if (before.size() <= width && after.size() <= width)
        return orEmpty(before) + u" → "_s + orEmpty(after);
    // What differs lies between a common start and a common end; each side shows it with a
    // little of the text round it.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    // start stops at the first index where the texts differ, or at the shorter length when one
    // text begins the other.
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype end = 0;
    // Bounding end by shorter - start keeps the common end from overlapping the common start. "aa"
    // against "aaa" gives start 2 and end 0, so the change is the inserted third "a".
    while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    // With the default width of 160, 40 unchanged characters are kept on each side of the change.
    const qsizetype context = width / 4;
    // Worked case: two 200-character texts differing only at index 100 give start 100, end 99 and
    // changeEnd 101. Each side is then span(text, 60, 141), which is 81 characters with "…" at
    // both ends.
    const auto around = [&](const QString& text) {
        const qsizetype changeEnd = text.size() - end;
        // When the change is wider than width, both spans are cut where they meet. mid(1) drops
        // the second span's leading "…", so the first span's trailing "…" alone marks the gap.
        if (changeEnd - start <= width)
            return span(text, start - context, changeEnd + context);
        // A long change: its beginning and its end.
        return span(text, start - context, start + width / 2) +
               span(text, changeEnd - width / 2, changeEnd + context).mid(1);
    };
    // An empty side, such as a field first filled in, still reads (empty) even when the other side
    // is long.
    return orEmpty(around(before)) + u" → "_s + orEmpty(around(after));
}

// Both database reads run in the member initialisers, before the body. A failing read therefore
// throws out of the constructor before any widget is set up.
frmRecordHistory::frmRecordHistory(db::Connection& connection, const QString& idNum, const QString& patient,
                                   QWidget* parent)
    : QDialog(parent), lstRevisions(new QTableWidget(this)), tblFields(new QTableWidget(this)),
      txtValue(new QPlainTextEdit(this)), lblRevision(new QLabel(this)),
      cmdPrint(new QPushButton(u"&Print"_s, this)), cmdClose(new QPushButton(u"Close"_s, this)),
      m_idNum(idNum), m_patient(patient),
      m_revisions(components::WindowCall::read(
          connection, [&idNum](db::Connection& c) { return namedRevisions(c, idNum); })),
      m_saveMine(components::WindowCall::read(
          connection, [&idNum](db::Connection& c) { return SaveMineAnswers::read(c, idNum); }))
{
    setObjectName(u"frmRecordHistory"_s);
    setWindowTitle(u"Record History - %1 (Adm. No. %2)"_s.arg(patient, idNum));
    lstRevisions->setObjectName(u"lstRevisions"_s);
    tblFields->setObjectName(u"tblFields"_s);
    lblRevision->setObjectName(u"lblRevision"_s);
    txtValue->setObjectName(u"txtValue"_s);
    txtValue->setReadOnly(true);
    cmdPrint->setObjectName(u"cmdPrint"_s);
    cmdClose->setObjectName(u"cmdClose"_s);
    lblRevision->setTextFormat(Qt::PlainText);
    lblRevision->setWordWrap(true);
    // Keeps Print from acting as an auto-default button that Enter could press.
    cmdPrint->setAutoDefault(false);

    setupTable(lstRevisions, {u"No."_s, u"Saved"_s, u"Nurse"_s, u"Workstation"_s, u"Changed"_s});
    setupTable(tblFields, {u"Field"_s, u"Value (changed: before → after)"_s, u""_s});
    lstRevisions->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    tblFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblFields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tblFields->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // A field's rows follow its wrapped text, kept short; a revision is one line, its changes
    // elided. Scrolled by the pixel, a tall row never takes its field's name out of view.
    tblFields->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblFields->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lstRevisions->setWordWrap(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    auto* fields = new QSplitter(Qt::Vertical, this);
    fields->addWidget(tblFields);
    fields->addWidget(txtValue);
    // The fields table gets three parts of the splitter's height to the value box's one, and
    // neither pane can be collapsed to nothing.
    fields->setStretchFactor(0, 3);
    fields->setStretchFactor(1, 1);
    fields->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Revisions, oldest first:"_s, this));
    layout->addWidget(lstRevisions, 2);
    layout->addWidget(lblRevision);
    layout->addWidget(fields, 4);
    layout->addLayout(buttons);
    for (QWidget* part : std::initializer_list<QWidget*>{lstRevisions, tblFields, txtValue})
        part->setMinimumHeight(3 * fontMetrics().height());
    // Never beyond the screen at any scale: the lists scroll.
    const QRect available = screen()->availableGeometry();
    // A 1366×728 available area gives 820×640, and a 1024×600 one gives 820×540.
    resize(std::min(820, available.width() - 40), std::min(640, available.height() - 60));

    // Row changes made by click, key or setCurrentCell all pass through these slots, so the field
    // table and value box follow the current selection.
    connect(lstRevisions, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showRevision(row); });
    connect(tblFields, &QTableWidget::currentCellChanged, this,
            [this](int line, int, int, int) { showValue(line); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] {
        try {
            cmdPrint_Click();
        } catch (const platform::AppError& error) {
            platform::showError(error, u"The revision was not printed."_s);
        }
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Called after the connections, so the final setCurrentCell in fillList fills the fields table
    // for the newest revision.
    fillList();
}

QStringList frmRecordHistory::changedFields(qsizetype index) const
{
    // The first revision changes nothing: there is no earlier one.
    if (index <= 0 || index >= m_revisions.size())
        return {};
    // Index 0 and out-of-range indexes return an empty list, so showRevision and fieldsHtml read
    // index - 1 only for keys this call returns.
    return RecordFields::changed(m_revisions[index - 1].fields, m_revisions[index].fields);
}

void frmRecordHistory::fillList()
{
    lstRevisions->setRowCount(static_cast<int>(m_revisions.size()));
    for (int row = 0; row < m_revisions.size(); ++row) {
        const Revision& r = m_revisions[row];
        QStringList labels;
        for (const QString& key : changedFields(row))
            labels << RecordFields::label(key);
        const QString changes = labels.join(u", "_s);
        // The note and the change labels are joined with ": " only when both are non-empty. The
        // first revision shows "first saved revision", and a plain save shows only its labels,
        // such as "A, B".
        const QString marked =
            note(row).isEmpty() || changes.isEmpty() ? note(row) + changes : note(row) + u": "_s + changes;
        const QStringList cells{QString::number(r.number), localTime(r.savedAt), r.employeeName,
                                r.workstation, marked};
        for (int column = 0; column < cells.size(); ++column)
            lstRevisions->setItem(row, column, readOnly(cells[column]));
    }
    // Columns are sized to their text first, and the Changed column then takes the remaining
    // width.
    lstRevisions->resizeColumnsToContents();
    lstRevisions->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // With no revisions, Print stays disabled and no row is selected, so showRevision never runs.
    cmdPrint->setEnabled(!m_revisions.isEmpty());
    if (m_revisions.isEmpty()) {
        lblRevision->setText(u"No revision is stored for this admission yet."_s);
        return;
    }
    // The last row is the newest revision, because the list is oldest first.
    lstRevisions->setCurrentCell(static_cast<int>(m_revisions.size()) - 1, 0);
}

QString frmRecordHistory::note(qsizetype index) const
{
    QStringList notes;
    // The first revision is never checked against the Save Mine answers. savedOver gives the
    // number of the revision saved over, and 0 adds no note.
    if (index == 0)
        notes << u"first saved revision"_s;
    else if (const int over = m_saveMine.savedOver(m_revisions[index]))
        notes << u"saved through Save Mine over revision %1"_s.arg(over);
    // A valid keptSince adds its note after any other, joined by "; ".
    if (const QDateTime kept = m_revisions[index].keptSince; kept.isValid())
        notes << u"kept on the workstation since %1, sent when the server was back"_s.arg(localTime(kept));
    return notes.join(u"; "_s);
}

void frmRecordHistory::showRevision(int row)
{
    // Both panes are emptied first, so a cleared selection or an out-of-range row leaves them
    // blank.
    tblFields->setRowCount(0);
    txtValue->clear();
    if (row < 0 || row >= m_revisions.size())
        return;
    const Revision& r = m_revisions[row];
    const QStringList changed = changedFields(row);
    const QString saved = u"Revision %1, saved %2 by %3 on %4"_s.arg(r.number).arg(
        localTime(r.savedAt), r.employeeName, r.workstation);
    const QString marks =
        row == 0 ? QString() : u"changes against revision %1 are marked"_s.arg(r.number - 1);
    QStringList about{note(row), marks};
    // Dropping empty parts keeps the "; " separators from doubling when a later revision has no
    // note.
    about.removeAll(QString());
    lblRevision->setText(saved + u"; "_s + about.join(u"; "_s) + u":"_s);
    const Fields before = row == 0 ? Fields() : m_revisions[row - 1].fields;
    // Rows follow the order of RecordFields::all(). Fields this revision never stored are skipped
    // rather than shown empty.
    for (const RecordFields::Field& field : RecordFields::all()) {
        const QString key = field.key.toString();
        if (!r.fields.contains(key))
            continue;
        const int line = tblFields->rowCount();
        tblFields->insertRow(line);
        const bool isChanged = changed.contains(key);
        const QString value = r.fields.value(key);
        // A changed field shows an excerpt of before → after. An unchanged one is cut to 240
        // characters with a trailing "…", and the value box shows the rest.
        const QStringList cells{field.label.toString(),
                                isChanged ? changeExcerpt(before.value(key), value)
                                          : span(value, 0, ShownLength),
                                isChanged ? u"changed"_s : QString()};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem* item = readOnly(cells[column]);
            QFont font = item->font();
            font.setBold(isChanged);
            item->setFont(font);
            // showValue reads the key back from column 0, so the value box shows the stored text
            // rather than the cut table text.
            item->setData(Qt::UserRole, key);
            tblFields->setItem(line, column, item);
        }
    }
}

void frmRecordHistory::showValue(int line)
{
    // The revision comes from the list's current row, because the fields table holds only that
    // revision's rows.
    const int row = lstRevisions->currentRow();
    if (line < 0 || row < 0 || row >= m_revisions.size()) {
        txtValue->clear();
        return;
    }
    const QString key = tblFields->item(line, 0)->data(Qt::UserRole).toString();
    txtValue->setPlainText(m_revisions[row].fields.value(key));
}

QString frmRecordHistory::fieldsHtml(qsizetype index) const
{
    const Revision& r = m_revisions[index];
    const QStringList changed = changedFields(index);
    QString html;
    for (const RecordFields::Field& field : RecordFields::all()) {
        const QString key = field.key.toString();
        if (!r.fields.contains(key))
            continue;
        // isChanged is never true for the first revision, so index - 1 is read only when an
        // earlier revision exists.
        const bool isChanged = changed.contains(key);
        // A changed field: its change as before → after (a short excerpt) under what it became.
        const QString was =
            isChanged ? u"<br/><span class=\"was\">change: %1</span>"_s.arg(
                            changeExcerpt(m_revisions[index - 1].fields.value(key), r.fields.value(key))
                                .toHtmlEscaped())
                      : QString();
        // Every text is HTML-escaped before it is inserted. A changed row's label cell gets the
        // changed class and a " *" suffix, and its value cell holds the full new value followed by
        // the excerpt.
        html += u"<tr><td width=\"25%\"%1>%2%3</td><td class=\"text\">%4%5</td></tr>\n"_s.arg(
            isChanged ? u" class=\"changed\""_s : QString(), field.label.toString().toHtmlEscaped(),
            isChanged ? u" *"_s : QString(), r.fields.value(key).toHtmlEscaped(), was);
    }
    return html;
}

void frmRecordHistory::cmdPrint_Click()
{
    const int row = lstRevisions->currentRow();
    if (row < 0 || row >= m_revisions.size())
        return;
    reports::PrepareReport(reports::programFolder() + u"/Record History.rpt"_s,
                           {m_idNum, m_revisions[row].number, localTime(m_revisions[row].savedAt),
                            m_revisions[row].employeeName, m_revisions[row].workstation, m_patient,
                            fieldsHtml(row), note(row)});
    reports::ShowReport(false, u"Record History"_s, false);
}

} // namespace history
