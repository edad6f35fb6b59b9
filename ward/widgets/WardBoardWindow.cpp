/*
 * Builds the ward board dialog: a read-only table of the station's patients, a status line, and
 * print and close buttons. refresh() reads the patients through the given reader, marks each as
 * kept from the kept reader, stamps the read time from the clock, sorts them and stores them;
 * fill() then rebuilds the table from that stored list. cellTexts() turns one patient into the
 * column texts that both fill() and rowsHtml() use, and `printed` picks the paper form of the
 * score. A one-minute timer calls refresh() whenever no window call is busy. Enter on the table or
 * a double click emits openAdmission with the selected row's admission number, and print() hands
 * rowsHtml() to the handover report.
 */
#include "ward/widgets/WardBoardWindow.h"

#include "components/WindowCall.h"
#include "platform/AppError.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "vitals/widgets/ScoreColours.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace ward {
namespace {

// One minute, 60 × 1000 = 60000 ms; the status line's "refreshes every minute" depends on this
// value.
constexpr int RefreshMilliseconds = 60 * 1000;

// The labels are in Column order, so label i heads column i; the nine entries must match the
// enum's nine columns before ColumnCount.
const QStringList& headings()
{
    static const QStringList names{u"Room"_s,  u"Patient"_s,     u"Adm. No."_s, u"NEWS2"_s,    u"Risk"_s,
                                   u"Trend"_s, u"Last taking"_s, u"Next due"_s, u"Kept here"_s};
    return names;
}

// A time on the reading's own day shows hours and minutes only; any other day also shows day and
// month, e.g. a 14:05 taking read the next morning shows its date before 14:05. An invalid time
// gives empty text.
QString timeText(const QDateTime& time, const QDateTime& now)
{
    if (!time.isValid())
        return {};
    return time.date() == now.date() ? time.toString(u"HH:mm"_s) : time.toString(u"dd MMM HH:mm"_s);
}

// On screen an incomplete taking reads "No score" (its tooltip names what is missing); on paper,
// which has no tooltip, the missing parameters are printed.
QString scoreText(const vitals::EarlyWarning& score, bool taken, bool printed)
{
    // A patient with no latest taking is told apart from one whose taking yields no total.
    if (!taken)
        return u"No taking"_s;
    if (const std::optional<int> total = score.total())
        return QString::number(*total);
    if (!printed)
        return u"No score"_s;
    // Only the printed form reaches here: each missing parameter is named, joined by commas.
    QStringList missing;
    for (const vitals::Parameter parameter : score.missing())
        missing << vitals::parameterName(parameter);
    return u"No score (missing: %1)"_s.arg(missing.join(u", "_s));
}

} // namespace

// The table, status label, buttons and timer are children of the dialog and go with it. The first
// refresh runs at the end, after the table and label exist, so the board opens already filled.
WardBoardWindow::WardBoardWindow(QString rooms, Reader read, KeptReader kept, Clock clock, QWidget* parent)
    : QDialog(parent), m_rooms(std::move(rooms)), m_read(std::move(read)), m_kept(std::move(kept)),
      m_clock(std::move(clock)), m_table(new QTableWidget(0, ColumnCount, this)), m_status(new QLabel(this)),
      m_print(new QPushButton(u"&Print handover sheet"_s, this)), m_timer(new QTimer(this))
{
    setWindowTitle(u"Ward Board: %1"_s.arg(m_rooms));
    m_table->setHorizontalHeaderLabels(headings());
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name takes what is left: a long name shows whole before any other column widens.
    m_table->horizontalHeader()->setSectionResizeMode(Patient, QHeaderView::Stretch);
    // The row height follows the font: its line height plus 8 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    // A double click acts on the selected row, which the click has just selected because selection
    // is by whole rows.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { openSelected(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    auto* close = new QPushButton(u"&Close"_s, this);
    // Enter belongs to the table: it opens the patient, never a button.
    m_print->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    // Wide enough for every column on a ward screen, never wider than the screen it opens on.
    const QSize room =
        (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry().size();
    // E.g. on a 1024×600 available area: width min(1100, 972) = 972 and height min(520, 540) =
    // 520.
    resize(std::min(1100, room.width() * 19 / 20), std::min(520, room.height() * 9 / 10));

    m_timer->setInterval(RefreshMilliseconds);
    // A window's call in progress has the connection: the board reads at the next minute.
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A skipped tick is not retried early; the next timeout a minute later tries again.
        if (!components::WindowCall::busy())
            refresh();
    });
    m_timer->start();
    refresh();
}

void WardBoardWindow::refresh()
{
    // Everything is read into locals first. m_patients and the status line change only once both
    // readers have returned, so an AppError thrown by either leaves the rows shown as they were.
    try {
        QList<BoardPatient> read = m_read();
        // Without a kept reader, no row is marked kept.
        const QSet<QString> kept = m_kept ? m_kept() : QSet<QString>();
        for (BoardPatient& patient : read)
            patient.kept = kept.contains(patient.idNum);
        // One read time serves the sort, the status line, the overdue marks and every time text,
        // so they all agree.
        m_readAt = m_clock();
        sortForBoard(read, m_readAt);
        m_patients = std::move(read);
        m_status->setText(u"%1 patients · read %2 · refreshes every minute"_s.arg(m_patients.size())
                              .arg(m_readAt.toString(u"HH:mm"_s)));
        fill();
    } catch (const platform::AppError& error) {
        // The rows of the last reading stay: an outage does not empty the ward.
        m_status->setText(u"Not refreshed at %1: %2"_s.arg(m_clock().toString(u"HH:mm"_s), error.summary()));
    }
}

// Returns nine texts in Column order, which fill() and rowsHtml() index by Column. A patient with
// no valid next due time reads "Continuous"; an overdue one is prefixed, e.g. "OVERDUE since
// 09:30".
QStringList WardBoardWindow::cellTexts(const BoardPatient& patient, bool printed) const
{
    const vitals::EarlyWarning score = patient.latestScore();
    const std::optional<vitals::Risk> risk = score.risk();
    const QDateTime due = patient.nextDue();
    QString dueText = due.isValid() ? timeText(due, m_readAt) : u"Continuous"_s;
    if (patient.isOverdue(m_readAt))
        dueText = u"OVERDUE since %1"_s.arg(dueText);
    return {patient.room,
            patient.name,
            patient.idNum,
            scoreText(score, patient.latest.has_value(), printed),
            risk ? vitals::riskName(*risk) : QString(),
            arrowOf(patient.trend()),
            patient.latest ? timeText(patient.latest->time, m_readAt) : QString(),
            dueText,
            patient.kept ? u"Kept"_s : QString()};
}

// Every cell gets a new item. setItem gives the item to the table, which deletes the item it
// replaces, and setRowCount drops the rows past the new count.
void WardBoardWindow::fill()
{
    // The nurse's place survives the refresh: the same patient selected, the same scroll.
    const QString selected = selectedIdNum();
    // The scroll position is taken before the rows change, because changing the row count can move
    // the scroll bar.
    const int scroll = m_table->verticalScrollBar()->value();
    m_table->setRowCount(static_cast<int>(m_patients.size()));
    for (int row = 0; row < m_patients.size(); ++row) {
        const BoardPatient& patient = m_patients[row];
        const QStringList texts = cellTexts(patient, false);
        const bool overdue = patient.isOverdue(m_readAt);
        const std::optional<vitals::Risk> risk = patient.latestScore().risk();
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Every cell carries the admission number and the overdue flag, so whichever selected
            // item comes first gives the row's patient.
            item->setData(IdNumRole, patient.idNum);
            item->setData(OverdueRole, overdue);
            if (overdue) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            // Only the score and risk cells take the risk colour, with a text colour chosen to
            // read on it.
            if (risk && (column == Score || column == Risk)) {
                const QColor colour = vitals::riskColour(*risk);
                item->setBackground(colour);
                item->setForeground(vitals::textOn(colour));
            }
            // On an overdue row the next-due text is also dark red, besides the bold.
            if (column == NextDue && overdue)
                item->setForeground(QColor(0xb0, 0, 0));
            if (column == Score)
                item->setToolTip(patient.latestScore().summary());
            m_table->setItem(row, column, item);
        }
        // The patient is found again by admission number, because the new sort may have moved them
        // to another row.
        if (patient.idNum == selected)
            m_table->selectRow(row);
    }
    m_table->verticalScrollBar()->setValue(scroll);
}

QString WardBoardWindow::selectedIdNum() const
{
    const QList<QTableWidgetItem*> items = m_table->selectedItems();
    // Empty text when nothing is selected.
    return items.isEmpty() ? QString() : items.first()->data(IdNumRole).toString();
}

void WardBoardWindow::openSelected()
{
    const QString idNum = selectedIdNum();
    // With nothing selected, no signal is sent.
    if (!idNum.isEmpty())
        emit openAdmission(idNum);
}

void WardBoardWindow::keyPressEvent(QKeyEvent* event)
{
    // Only while the table has focus; any other key, or Enter elsewhere, goes to the dialog's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_table->hasFocus()) {
        openSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

// One row per patient in board order, with eight cells: the risk's text joins the score cell as
// score, " / ", then the risk name, under the risk's colours. The printed texts are used, so a
// missing score lists its parameters.
QString WardBoardWindow::rowsHtml() const
{
    QString html;
    for (const BoardPatient& patient : m_patients) {
        const QStringList texts = cellTexts(patient, true);
        const std::optional<vitals::Risk> risk = patient.latestScore().risk();
        html += u"<tr>"_s;
        for (int column = 0; column < ColumnCount; ++column) {
            if (column == Risk)
                continue; // printed with the score
            QString text = texts[column].toHtmlEscaped();
            QString style;
            if (column == Score && risk) {
                const QColor colour = vitals::riskColour(*risk);
                text += u" / "_s + texts[Risk].toHtmlEscaped();
                style = u" style=\"background-color: %1; color: %2;\""_s.arg(colour.name(),
                                                                             vitals::textOn(colour).name());
            }
            // Only the next-due cell of an overdue row gets the extra class; how it looks is left
            // to the report.
            const QString cls =
                column == NextDue && patient.isOverdue(m_readAt) ? u"cell overdue"_s : u"cell"_s;
            html += u"<td class=\"%1\"%2>%3</td>"_s.arg(cls, style, text);
        }
        html += u"</tr>\n"_s;
    }
    return html;
}

void WardBoardWindow::print()
{
    try {
        // The report gets the rooms and the rows' HTML; an AppError from preparing or showing it
        // is shown to the nurse, and the board stays open.
        reports::PrepareReport(reports::programFolder() + u"/Ward Handover.rpt"_s, {m_rooms, rowsHtml()});
        reports::ShowReport(false, u"Ward Handover"_s, false);
    } catch (const platform::AppError& error) {
        platform::showError(error);
    }
}

} // namespace ward
