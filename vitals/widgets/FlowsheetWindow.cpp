/*
 * Shows an admission's takings as a table and a grid of charts, and prints both. The constructor
 * reads everything in one database call. fillTable then builds the rows from the fixed columns()
 * list, newest taking first, and buildCharts lays out one TrendChart per chartPlaces() entry plus
 * the score chart. While filling, each cell records in item data whether it is out of range, along
 * with its confirmations, responses and risk. Printing reads those back from the table (cellHtml,
 * takingsHtml) rather than recomputing them, and chartsPicture redraws the charts at print size.
 */
#include "vitals/widgets/FlowsheetWindow.h"

#include "components/WindowCall.h"
#include "db/Connection.h"
#include "vitals/LeadingNumber.h"
#include "vitals/Ranges.h"
#include "vitals/Trend.h"
#include "vitals/widgets/FlowsheetPrint.h"
#include "vitals/widgets/ScoreColours.h"
#include "vitals/widgets/TrendChart.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// Decides how cellItem makes a column's cells.
enum class Kind
{
    Time,
    Nurse,
    Signs,
    Oxygen,
    Consciousness,
    Score
};

struct Column
{
    QStringView caption;
    Kind kind;
    QList<Sign> signs; // the signs of a Signs column
};

// The table's column order, and so the print's: takingsHtml centres every column from index 2, so
// the time and the nurse must stay the first two.
const QList<Column>& columns()
{
    static const QList<Column> all{
        {u"Date and time", Kind::Time, {}},
        {u"Nurse", Kind::Nurse, {}},
        {u"BP (mmHg)", Kind::Signs, {Sign::Systolic, Sign::Diastolic}},
        {u"Temp. (°C)", Kind::Signs, {Sign::Temperature}},
        {u"Pulse (/min)", Kind::Signs, {Sign::PulseRate}},
        {u"Resp. (/min)", Kind::Signs, {Sign::RespiratoryRate}},
        {u"O2 Sat (%)", Kind::Signs, {Sign::O2Saturation}},
        {u"Air / O2", Kind::Oxygen, {}},
        {u"ACVPU", Kind::Consciousness, {}},
        {u"NEWS2", Kind::Score, {}},
    };
    return all;
}

// The charts, as laid out: three on the first row, blood pressure wide on the second.
struct ChartPlace
{
    QList<Sign> signs;
    int row;
    int column;
    int columnSpan;
};

// m_charts is built in this order and chartsPicture pairs m_charts[i] with the i-th place, so the
// two must not drift apart.
const QList<ChartPlace>& chartPlaces()
{
    static const QList<ChartPlace> places{
        {{Sign::Temperature}, 0, 0, 1},     {{Sign::PulseRate}, 0, 1, 1},
        {{Sign::RespiratoryRate}, 0, 2, 1}, {{Sign::Systolic, Sign::Diastolic}, 1, 0, 2},
        {{Sign::O2Saturation}, 1, 2, 1},
    };
    return places;
}

// The score's chart runs the whole width below the signs' charts.
constexpr int ScoreChartRow = 2;

// Small enough for three across a 1024-pixel screen, large enough for four value ticks.
constexpr QSize ChartMinimum(250, 170);

const QColor OutsideText(176, 0, 0);
const QColor OutsideBackground(255, 226, 226);

// A 14-pixel green tick, drawn anew for each confirmed cell.
QIcon confirmedIcon()
{
    QPixmap tick(14, 14);
    tick.fill(Qt::transparent);
    QPainter painter(&tick);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 120, 50), 2.4));
    painter.drawPolyline(QPolygonF{{2.5, 7.5}, {5.5, 11}, {12, 3}});
    return QIcon(tick);
}

// An unreadable time leaves the cell blank.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? QLocale(QLocale::English).toString(time, u"d MMM yyyy HH:mm"_s) : QString();
}

} // namespace

FlowsheetWindow::FlowsheetWindow(db::Connection& connection, const Patient& patient, QWidget* parent)
    : QDialog(parent), m_patient(patient)
{
    // One call reads what the window shows.
    components::WindowCall::run(connection, [this](db::Connection& c) {
        m_takings = loadTakings(c, m_patient.idNum);
        m_observationsRecorded = ObservationStore::available(c);
        m_observations = ObservationStore::load(c, m_patient.idNum);
        m_responses = EscalationStore::load(c, m_patient.idNum);
        m_confirmationsRecorded = ConfirmationStore::available(c);
        // Confirmations are read only where their store exists; the heading notes when it does
        // not.
        if (m_confirmationsRecorded)
            m_confirmations = ConfirmationStore::load(c, m_patient.idNum);
    });
    setWindowTitle(u"Vital Signs Flowsheet"_s);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The patient's fields are escaped because the label is rich text: a name holding a less-than
    // sign or an ampersand would otherwise be read as markup.
    auto* heading = new QLabel(
        u"<b>%1</b> &nbsp;&nbsp; Adm. No. %2 &nbsp;&nbsp; Room %3 &nbsp;&nbsp; %4 taking(s)"_s
            .arg(patient.name.toHtmlEscaped(), patient.idNum.toHtmlEscaped(), patient.room.toHtmlEscaped())
            .arg(m_takings.size()),
        this);
    heading->setTextFormat(Qt::RichText);
    if (!m_confirmationsRecorded)
        heading->setText(
            heading->text() +
            u" &nbsp;&nbsp; <i>(confirmations are not recorded in this hospital database)</i>"_s);
    if (!m_observationsRecorded)
        heading->setText(heading->text() +
                         u" &nbsp;&nbsp; <i>(early warning score off: this hospital database "
                         u"does not record the observations it needs)</i>"_s);

    m_table = new QTableWidget(this);
    m_table->setObjectName(u"tblTakings"_s);
    fillTable();

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // The charts keep a readable size and scroll where the screen is small.
    auto* charts = new QScrollArea(this);
    charts->setObjectName(u"chartScroll"_s);
    // Built after the load above, so the charts read m_takings and m_confirmations as loaded.
    charts->setWidget(buildCharts());
    charts->setWidgetResizable(true);
    charts->setFrameShape(QFrame::NoFrame);
    splitter->addWidget(m_table);
    splitter->addWidget(charts);
    // The table takes two parts of the height and the charts three; neither can be collapsed to
    // nothing.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QDialogButtonBox(this);
    m_print = buttons->addButton(u"&Print"_s, QDialogButtonBox::ActionRole);
    // Not auto-default, so neither button becomes the dialog's default for Enter.
    m_print->setAutoDefault(false);
    QPushButton* close = buttons->addButton(u"&Close"_s, QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, &FlowsheetWindow::print);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    // As large as the ward's screens allow, never beyond the screen at any scale.
    const QRect available = screen()->availableGeometry();
    // E.g. an available area of 1366 by 728 gives 1280 by 668: the margins keep the frame inside
    // the screen.
    resize(std::min(1280, available.width() - 40), std::min(720, available.height() - 60));
}

FlowsheetWindow::~FlowsheetWindow() = default;

void FlowsheetWindow::fillTable()
{
    m_table->setColumnCount(static_cast<int>(columns().size()));
    QStringList captions;
    for (const Column& column : columns())
        captions << column.caption.toString();
    m_table->setHorizontalHeaderLabels(captions);
    m_table->setRowCount(static_cast<int>(m_takings.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Row n is m_takings[n], so rows run newest first, as loadTakings returns them.
    for (int row = 0; row < m_takings.size(); ++row)
        for (int column = 0; column < columns().size(); ++column)
            m_table->setItem(row, column, cellItem(m_takings[row], column));
    // The time, the nurse and the oxygen whole; the values share the rest.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int column = 0; column < columns().size(); ++column)
        if (const Kind kind = columns()[column].kind;
            kind == Kind::Time || kind == Kind::Nurse || kind == Kind::Oxygen)
            m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

QTableWidgetItem* FlowsheetWindow::cellItem(const Taking& taking, int index) const
{
    const Column& column = columns()[index];
    // A taking without observations gets a default Observations, whose empty marker is what the
    // Oxygen case tests.
    const Observations observed = m_observations.value(taking.marker);
    switch (column.kind) {
    case Kind::Time:
        return new QTableWidgetItem(timeText(taking.time));
    case Kind::Nurse:
        return new QTableWidgetItem(taking.nurse.isEmpty() ? taking.employeeCode : taking.nurse);
    case Kind::Signs:
        return valueItem(taking, column.signs,
                         column.signs.size() == 2 ? taking.bloodPressure : taking.text(column.signs.first()));
    case Kind::Oxygen:
        // The SpO2 scale the taking was scored on, on every taking that has observations;
        // who set it and when in the tooltip.
        return observed.marker.isEmpty()
                   ? centred({}, {})
                   : centred(
                         u"%1 · scale %2"_s.arg(observed.oxygenText()).arg(static_cast<int>(observed.scale)),
                         observed.scaleText());
    case Kind::Consciousness:
        // The letter goes in the cell, the full name in the tooltip.
        return centred(observed.consciousness ? QString(letterOf(*observed.consciousness)) : QString(),
                       observed.consciousness ? nameOf(*observed.consciousness) : QString());
    case Kind::Score:
        return scoreItem(taking, observed);
    }
    return new QTableWidgetItem;
}

QTableWidgetItem* FlowsheetWindow::scoreItem(const Taking& taking, const Observations& observed) const
{
    // Where the observations are not recorded, the score cell is blank rather than a dash, and
    // carries no role data.
    if (!m_observationsRecorded)
        return centred({}, {});
    const EarlyWarning score = earlyWarningOf(taking, observed);
    QStringList parts;
    for (Parameter p : AllParameters)
        if (const std::optional<int> s = score.score(p))
            parts << u"%1 %2"_s.arg(parameterName(p)).arg(*s);
    QStringList responses;
    for (const EscalationAnswer& answer : m_responses.value(taking.marker))
        responses << answer.description();
    // The tooltip stacks the summary, the score of each parameter that has one, and the responses;
    // trimmed drops blank ends when a part is empty.
    QTableWidgetItem* item =
        centred(score.risk() ? u"%1 %2"_s.arg(*score.total()).arg(riskName(*score.risk())) : u"–"_s,
                QStringList{score.summary(), parts.join(u'\n'), responses.join(u'\n')}.join(u'\n').trimmed());
    // An invalid value where there is no risk: takingsHtml shades only cells whose RiskRole is
    // valid.
    item->setData(RiskRole, score.risk() ? QVariant(static_cast<int>(*score.risk())) : QVariant());
    // cellHtml reads this list back to print the responses under the score.
    item->setData(ResponsesRole, responses);
    if (!responses.isEmpty())
        item->setIcon(confirmedIcon()); // a response recorded: its words in the tooltip and the print
    if (score.risk()) {
        item->setBackground(riskColour(*score.risk()));
        item->setForeground(textOn(riskColour(*score.risk())));
    }
    return item;
}

QTableWidgetItem* FlowsheetWindow::centred(const QString& text, const QString& tip)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(tip);
    return item;
}

QTableWidgetItem* FlowsheetWindow::valueItem(const Taking& taking, const QList<Sign>& signs,
                                             const QString& text) const
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    QStringList tips;
    bool outside = false;
    // The blood pressure cell tests both its signs; either one outside its range marks the whole
    // cell.
    for (Sign sign : signs)
        if (outsideRange(sign, taking.text(sign))) {
            outside = true;
            tips << u"%1 outside %2"_s.arg(infoOf(sign).name, rangeOf(sign)->text());
        }
    // A text with a leading number that plottedNumber refuses, such as "9'8", is named here so its
    // absence from the chart is explained.
    for (Sign sign : signs)
        if (numberIn(taking.text(sign)) && !plottedNumber(taking.text(sign)))
            tips << u"%1 \"%2\" is not a readable number: it is left out of the chart"_s.arg(
                infoOf(sign).name, taking.text(sign).trimmed());
    QStringList confirmations;
    // Matched by marker and by sign, so a confirmation of the diastolic shows on the blood
    // pressure cell.
    for (const Confirmation& c : m_confirmations)
        if (c.marker == taking.marker && signs.contains(c.sign))
            confirmations << c.description();
    tips << confirmations;
    const bool confirmed = !confirmations.isEmpty();
    // Kept on the item so the print can rebuild the cell from the table alone.
    item->setData(OutsideRangeRole, outside);
    item->setData(ConfirmedRole, confirmed);
    item->setData(ConfirmationsRole, confirmations);
    if (outside) {
        item->setForeground(OutsideText);
        item->setBackground(OutsideBackground);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    }
    if (confirmed)
        item->setIcon(confirmedIcon());
    item->setToolTip(tips.join(u'\n'));
    return item;
}

QWidget* FlowsheetWindow::buildCharts()
{
    m_chartArea = new QWidget(this);
    m_chartArea->setObjectName(u"charts"_s);
    auto* grid = new QGridLayout(m_chartArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (const ChartPlace& place : chartPlaces()) {
        auto* chart = new TrendChart(m_takings, m_confirmations, place.signs, m_chartArea, spo2Bands());
        // Width grows with the span, so the blood pressure chart needs at least 500 pixels.
        chart->setMinimumSize(ChartMinimum.width() * place.columnSpan, ChartMinimum.height());
        grid->addWidget(chart, place.row, place.column, 1, place.columnSpan);
        m_charts.append(chart);
    }
    // The score chart spans all three columns of its own row, at least 750 pixels wide.
    m_scoreChart = new ScoreChart(scorePoints(), m_chartArea);
    m_scoreChart->setMinimumSize(ChartMinimum.width() * 3, ChartMinimum.height());
    grid->addWidget(m_scoreChart, ScoreChartRow, 0, 1, 3);
    return m_chartArea;
}

QList<ScoreChart::Point> FlowsheetWindow::scorePoints() const
{
    QList<ScoreChart::Point> points;
    // Empty when the observations are not recorded; otherwise only takings with a risk and a valid
    // time give a point.
    if (!m_observationsRecorded)
        return points;
    for (const Taking& taking : m_takings) {
        const EarlyWarning score = earlyWarningOf(taking, m_observations.value(taking.marker));
        if (score.risk() && taking.time.isValid())
            points.append({taking.time, *score.total(), *score.risk()});
    }
    return points;
}

Bands FlowsheetWindow::spo2Bands() const
{
    // The scale in force is the latest taking's; on scale 2, its bands on oxygen or on air.
    if (m_takings.isEmpty())
        return Bands::Spo2Scale1;
    // m_takings.first() is the latest taking because loadTakings returns them newest first; with
    // no stored oxygen state, scale 2 falls back to the bands on air.
    const Observations latest = m_observations.value(m_takings.first().marker);
    if (latest.scale == Spo2Scale::One)
        return Bands::Spo2Scale1;
    return latest.onOxygen.value_or(false) ? Bands::Spo2Scale2OnOxygen : Bands::Spo2Scale2OnAir;
}

QImage FlowsheetWindow::chartsPicture(const QSize& size) const
{
    // Each chart drawn at its printed size, so it lays its axes out for the page, in the
    // places the window gives them; the window's own layout (which scrolls) stays as it is.
    constexpr int Gap = 20;
    constexpr int Rows = ScoreChartRow + 1;
    // At PrintedChartSize, 1000 by 880, a cell is 320 by 280; the blood pressure chart spans two
    // cells and a gap, 660 wide at (0, 300), and the score chart is 1000 wide at (0, 600).
    const QSize cell((size.width() - 2 * Gap) / 3, (size.height() - (Rows - 1) * Gap) / Rows);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    const auto draw = [&](QChartView* chart, const ChartPlace& place) {
        const QSize shown = chart->size();
        chart->resize(cell.width() * place.columnSpan + Gap * (place.columnSpan - 1), cell.height());
        // QWidget's render is named outright: it draws the whole widget into the image at the
        // cell's top-left corner, not through QGraphicsView's own scene-rendering overload.
        chart->QWidget::render(
            &picture, QPoint((cell.width() + Gap) * place.column, (cell.height() + Gap) * place.row));
        chart->resize(shown);
    };
    for (qsizetype i = 0; i < m_charts.size(); ++i)
        draw(m_charts[i], chartPlaces()[i]);
    // The score chart is given a place of its own, since it is not in chartPlaces.
    draw(m_scoreChart, {{}, ScoreChartRow, 0, 3});
    return picture;
}

QString FlowsheetWindow::cellHtml(int row, int column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    // Escaped first, so a stored text holding markup prints as text.
    QString html = item->text().toHtmlEscaped();
    if (item->data(OutsideRangeRole).toBool())
        html = u"<b>%1</b>"_s.arg(html);
    // A value cell carries confirmations and a score cell carries responses; both end up under the
    // same tick.
    const QStringList confirmations =
        item->data(ConfirmationsRole).toStringList() + item->data(ResponsesRole).toStringList();
    if (!confirmations.isEmpty())
        html += u" &#10003;<br/><span class=\"note\">%1</span>"_s.arg(
            confirmations.join(u'\n').toHtmlEscaped().replace(u'\n', u"<br/>"_s));
    return html;
}

QString FlowsheetWindow::takingsHtml() const
{
    QString html;
    // One table row per row of the widget, cells read from its items, so the print keeps the
    // screen's order and text.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        html += u"<tr>"_s;
        for (int column = 0; column < m_table->columnCount(); ++column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            const bool outside = item->data(OutsideRangeRole).toBool();
            // The score's cell in its risk's colour, as on the screen.
            const QVariant risk = item->data(RiskRole);
            const QString shade =
                risk.isValid() ? u" bgcolor=\"%1\""_s.arg(riskColour(static_cast<Risk>(risk.toInt())).name())
                               : QString();
            // Columns 0 and 1, the time and the nurse, stay left-aligned; out-of-range cells get
            // the extra "outside" class.
            html += u"<td class=\"%1\"%2%3>%4</td>"_s.arg(outside ? u"cell outside"_s : u"cell"_s,
                                                          column < 2 ? QString() : u" align=\"center\""_s,
                                                          shade, cellHtml(row, column));
        }
        html += u"</tr>\n"_s;
    }
    return html;
}

void FlowsheetWindow::print()
{
    // The charts are drawn at PrintedChartSize, not at their size in the window.
    printFlowsheet(m_patient.idNum, chartsPicture(PrintedChartSize), takingsHtml());
}

} // namespace vitals
