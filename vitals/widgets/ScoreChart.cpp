/*
 * Draws the early warning score over time: three shaded risk bands, a grey line through each
 * scored taking, oldest first, and a dot per taking in its risk's colour, one scatter series per
 * risk. The constructor builds every series and fits the axes before adding the series to the
 * chart and binding each one to both of the axes flowsheetChart made. fitAxes runs again on every
 * resize, because the time ticks depend on the width and the bands must span whatever range the
 * time axis takes.
 */
#include "vitals/widgets/ScoreChart.h"

#include "vitals/widgets/ChartParts.h"
#include "vitals/widgets/ScoreColours.h"

#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

// The totals of each risk band, drawn half a point beyond its scores; the top one reaches
// the axis.
struct RiskBand
{
    Risk risk;
    double low;
    double high;
};
// The edges fall halfway between whole totals, so a total of 4 lies in the low band and 5 in
// medium; fitAxes cuts the high band's 99 down to the axis top.
constexpr std::array<RiskBand, 3> RiskBands{
    {{Risk::Low, -0.5, 4.5}, {Risk::Medium, 4.5, 6.5}, {Risk::High, 6.5, 99}}};

constexpr int LeastTop = 10; // the axis shows at least 0–10, so a low score reads low
constexpr int BandAlpha = 110;
const QColor LineColour(60, 60, 60);

} // namespace

ScoreChart::ScoreChart(const QList<Point>& points, QWidget* parent) : QChartView(parent), m_points(points)
{
    QChart* chart = flowsheetChart(u"NEWS2"_s);
    chart->legend()->setVisible(false);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);

    for (const RiskBand& band : RiskBands) {
        auto* area = new QAreaSeries(new QLineSeries, new QLineSeries);
        area->setName(riskName(band.risk));
        QColor tint = riskColour(band.risk);
        tint.setAlpha(BandAlpha);
        area->setColor(tint);
        area->setBorderColor(Qt::transparent);
        m_bands.append(area);
        m_bandEdges.append({band.low, band.high});
    }
    m_line = new QLineSeries;
    m_line->setPen(QPen(LineColour, 2));
    // Low-medium gets dots but no band, so its dots sit inside the low band's shading; each risk's
    // series is stored at the slot given by the risk's enum value.
    for (Risk risk : {Risk::Low, Risk::LowMedium, Risk::Medium, Risk::High}) {
        auto* dots = new QScatterSeries;
        dots->setMarkerSize(9);
        dots->setColor(riskColour(risk));
        dots->setBorderColor(LineColour);
        m_dots[static_cast<size_t>(risk)] = dots;
    }
    // Oldest first, as time runs along the axis.
    QList<Point> ordered = m_points;
    std::sort(ordered.begin(), ordered.end(), [](const Point& a, const Point& b) { return a.time < b.time; });
    for (const Point& p : ordered) {
        // The x value is milliseconds since the epoch, the unit the date-time axis ranges over.
        const QPointF at(static_cast<qreal>(p.time.toMSecsSinceEpoch()), p.score);
        m_line->append(at);
        m_dots[static_cast<size_t>(p.risk)]->append(at);
    }
    fitAxes();
    // Added in this order: bands, then line, then dots, each attached to every axis of the chart.
    QList<QAbstractSeries*> all(m_bands.begin(), m_bands.end());
    all.append(m_line);
    all.append(QList<QAbstractSeries*>(m_dots.begin(), m_dots.end()));
    for (QAbstractSeries* series : all) {
        chart->addSeries(series);
        for (QAbstractAxis* axis : chart->axes())
            series->attachAxis(axis);
    }
}

ScoreChart::~ScoreChart() = default;

QDateTimeAxis* ScoreChart::timeAxis() const
{
    return qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).first());
}

QValueAxis* ScoreChart::valueAxis() const
{
    return qobject_cast<QValueAxis*>(chart()->axes(Qt::Vertical).first());
}

void ScoreChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitAxes();
}

void ScoreChart::fitAxes()
{
    const QList<QPointF> points = m_line->points();
    qreal minX = 0, maxX = 0;
    int top = LeastTop;
    // With no takings, the axis shows the 24 hours up to now.
    if (points.isEmpty()) {
        maxX = static_cast<qreal>(QDateTime::currentMSecsSinceEpoch());
        minX = maxX - 24 * 3600 * 1000.0;
    } else {
        const auto [first, last] = std::minmax_element(
            points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        minX = first->x();
        maxX = last->x();
        for (const QPointF& p : points)
            top = std::max(top, static_cast<int>(p.y()) + 1);
    }
    fitTimeAxis(timeAxis(), width(), minX, maxX);
    QValueAxis* axis = valueAxis();
    axis->setRange(-0.5, top); // a score of 0 shows whole, above the axis
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(top > 12 ? 5 : 2);
    axis->setLabelFormat(u"%.0f"_s);
    // The bands span the rounded range fitTimeAxis set, not just the takings, so they fill the
    // plot's width.
    const qreal from = static_cast<qreal>(timeAxis()->min().toMSecsSinceEpoch());
    const qreal to = static_cast<qreal>(timeAxis()->max().toMSecsSinceEpoch());
    for (qsizetype i = 0; i < m_bands.size(); ++i) {
        // With a top of 10, the high band is drawn from 6.5 to 10.
        const qreal low = std::max<qreal>(m_bandEdges[i].first, -0.5);
        const qreal high = std::min<qreal>(m_bandEdges[i].second, top);
        m_bands[i]->upperSeries()->replace({{from, high}, {to, high}});
        m_bands[i]->lowerSeries()->replace({{from, low}, {to, low}});
    }
}

} // namespace vitals
