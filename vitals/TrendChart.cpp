/*
 * Builds the chart of one sign, or of systolic and diastolic together. Shaded normal bands come
 * first, then one line per sign from trendOf, then fitAxes, which sizes both axes from the lines'
 * points and stretches the bands to the ends of the time axis. Both axes exist before any series,
 * since every series is attached to all axes present. m_takingOfPoint holds, per series, the
 * taking index of each point, so the hover tooltip and pointText can reach the taking behind a
 * point.
 */
#include "vitals/TrendChart.h"

#include "vitals/Ranges.h"
#include "vitals/Trend.h"

#include <QAreaSeries>
#include <QCursor>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

const QColor BandColour(0, 150, 70, 40);
const std::array<QColor, 2> LineColours{QColor(0, 70, 160), QColor(200, 90, 0)};

// The smallest value span the y axis may show for a sign, so that small changes are not magnified;
// the blood pressure pair shares 80.
qreal minimumSpanOf(Sign sign)
{
    switch (sign) {
    case Sign::Temperature:
        return 3;
    case Sign::PulseRate:
        return 40;
    case Sign::RespiratoryRate:
        return 16;
    case Sign::O2Saturation:
        return 10;
    case Sign::Systolic:
    case Sign::Diastolic:
        return 80;
    }
    return 1;
}

qreal msecs(const QDateTime& time)
{
    return static_cast<qreal>(time.toMSecsSinceEpoch());
}

// Two signs can only be the blood pressure pair; otherwise the first sign's name and unit make the
// title.
QString chartTitle(const QList<Sign>& signs)
{
    if (signs.size() == 2)
        return u"Blood pressure (mmHg)"_s;
    const SignInfo& info = infoOf(signs.first());
    return u"%1 (%2)"_s.arg(info.name, info.unit.trimmed().isEmpty() ? QString() : info.unit.toString());
}

} // namespace

TrendChart::TrendChart(const QList<Taking>& takings, const QList<Sign>& signs, QWidget* parent)
    : QChartView(parent), m_takings(takings), m_signs(signs)
{
    auto* chart = new QChart;
    chart->setTitle(chartTitle(signs));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    // Added before the series: addBand and addSign attach each new series to every axis the chart
    // has at that point.
    chart->addAxis(new QDateTimeAxis, Qt::AlignBottom);
    chart->addAxis(new QValueAxis, Qt::AlignLeft);
    // One sign: the band is green, as normal is on the ward's charts; two signs: each
    // band is a pale tint of its own line.
    for (qsizetype i = 0; i < signs.size(); ++i) {
        // Colour by position, wrapping after two; the band tint is the same colour made almost
        // transparent.
        QColor tint = LineColours[static_cast<std::size_t>(i) % LineColours.size()];
        tint.setAlpha(22);
        addBand(signs[i], signs.size() == 1 ? BandColour : tint);
    }
    for (qsizetype i = 0; i < signs.size(); ++i)
        addSign(signs[i], LineColours[static_cast<std::size_t>(i) % LineColours.size()]);
    chart->legend()->setVisible(signs.size() > 1);
    chart->legend()->setAlignment(Qt::AlignTop);
    fitAxes();
}

TrendChart::~TrendChart() = default;

void TrendChart::addSign(Sign sign, const QColor& colour)
{
    auto* line = new QLineSeries;
    line->setName(infoOf(sign).name.toString());
    line->setColor(colour);
    line->setPointsVisible(true);
    line->setMarkerSize(6);
    // Built side by side, so the n-th point of the series comes from takingOf[n]; seriesIndex
    // below is this line's place in m_series, which follows the order of m_signs.
    QList<QPointF> points;
    QList<qsizetype> takingOf;
    for (const TrendPoint& point : trendOf(m_takings, sign)) {
        points.append({msecs(point.time), point.value});
        takingOf.append(point.taking);
    }
    line->replace(points);
    chart()->addSeries(line);
    for (QAbstractAxis* axis : chart()->axes())
        line->attachAxis(axis);
    const qsizetype seriesIndex = m_series.size();
    m_series.append(line);
    m_takingOfPoint.append(takingOf);
    connect(line, &QLineSeries::hovered, this, [this, line, seriesIndex](const QPointF& at, bool entered) {
        if (!entered || line->count() == 0) {
            QToolTip::hideText();
            return;
        }
        // The point nearest in time to where the mouse touches the line.
        const QList<QPointF> points = line->points();
        // Only the x distance counts; with equal distances min_element keeps the first, and the
        // index found is the point's place in the list given to replace.
        const auto nearest =
            std::min_element(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
                return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
            });
        QToolTip::showText(QCursor::pos(), pointText(seriesIndex, nearest - points.begin()), this);
    });
}

void TrendChart::addBand(Sign sign, const QColor& colour)
{
    const std::optional<Range> range = rangeOf(sign);
    // A sign with no range in the table gets no band.
    if (!range)
        return;
    // Its two edges get their ends once the time axis is known (fitAxes).
    auto* band = new QAreaSeries(new QLineSeries, new QLineSeries);
    m_bands.append({band, *range});
    band->setName(u"Normal %1"_s.arg(infoOf(sign).name));
    band->setColor(colour);
    band->setBorderColor(Qt::transparent);
    chart()->addSeries(band);
    for (QAbstractAxis* axis : chart()->axes())
        band->attachAxis(axis);
    // The band explains itself through its colour; the legend names the lines only.
    for (QLegendMarker* marker : chart()->legend()->markers(band))
        marker->setVisible(false);
}

void TrendChart::fitAxes()
{
    qreal minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (QLineSeries* line : std::as_const(m_series))
        for (const QPointF& p : line->points()) {
            minX = any ? std::min(minX, p.x()) : p.x();
            maxX = any ? std::max(maxX, p.x()) : p.x();
            minY = any ? std::min(minY, p.y()) : p.y();
            maxY = any ? std::max(maxY, p.y()) : p.y();
            any = true;
        }
    // Small changes are not blown up to fill the chart: each sign shows at least its
    // own span around the values; the band is cut where the axis ends.
    qreal minimumSpan = 0;
    // The widest minimum among the chart's signs applies; e.g. temperature values 36.8 to 37.4
    // span 0.6, under 3, so the axis is centred on 37.1 and runs 35.6 to 38.6 before margins.
    for (Sign sign : std::as_const(m_signs))
        minimumSpan = std::max(minimumSpan, minimumSpanOf(sign));
    if (any && maxY - minY < minimumSpan) {
        const qreal middle = (minY + maxY) / 2;
        minY = middle - minimumSpan / 2;
        maxY = middle + minimumSpan / 2;
    }
    // With no points at all, the chart shows the last day and a value span of 0 to 1.
    if (!any) {
        const QDateTime now = QDateTime::currentDateTime();
        minX = msecs(now.addDays(-1));
        maxX = msecs(now);
        minY = 0;
        maxY = 1;
    }
    const qreal span = maxX - minX;
    // At least half an hour on each side, so a single point (span 0) still sits inside the axis;
    // 3% of a four-day span is nearly three hours.
    const qreal marginX = std::max<qreal>((maxX - minX) * 0.03, 1800000.0);
    const qreal marginY = (maxY - minY) * 0.08;
    auto* xAxis = qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).first());
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX - marginX)),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX + marginX)));
    // Labels short enough for a third of the screen: hours within a day, days beyond two.
    constexpr qreal day = 86400000.0;
    // Chosen on the span of the points, before the margins are added.
    xAxis->setFormat(span <= day / 2 ? u"HH:mm"_s : span <= 2 * day ? u"d MMM HH:mm"_s : u"d MMM"_s);
    xAxis->setTickCount(span <= day / 2 || span > 2 * day ? 4 : 3);
    auto* yAxis = qobject_cast<QValueAxis*>(chart()->axes(Qt::Vertical).first());
    // Rounded outward to whole numbers and never below zero; applyNiceNumbers may then widen the
    // range further.
    yAxis->setRange(std::max<qreal>(0, std::floor(minY - marginY)), std::ceil(maxY + marginY));
    yAxis->setLabelFormat(m_signs.contains(Sign::Temperature) ? u"%.1f"_s : u"%.0f"_s);
    yAxis->applyNiceNumbers();
    // The bands run the whole width; one without a lower bound starts at the axis.
    for (const auto& [band, range] : std::as_const(m_bands)) {
        const qreal from = minX - marginX;
        const qreal to = maxX + marginX;
        // Read after applyNiceNumbers, so a band without a lower bound starts at the final axis
        // minimum.
        const qreal low = range.hasLowerBound() ? range.low : yAxis->min();
        band->upperSeries()->replace({{from, range.high}, {to, range.high}});
        band->lowerSeries()->replace({{from, low}, {to, low}});
    }
}

QString TrendChart::pointText(qsizetype seriesIndex, qsizetype point) const
{
    // seriesIndex indexes both m_signs and m_takingOfPoint; point indexes that series' own list.
    const Sign sign = m_signs[seriesIndex];
    const Taking& taking = m_takings[m_takingOfPoint[seriesIndex][point]];
    const QString when = QLocale(QLocale::English).toString(taking.time, u"d MMM yyyy HH:mm"_s);
    // The tooltip shows the stored text trimmed, not the plotted number, then the time with
    // English month names, then the nurse's name or, failing that, the employee code.
    const QString nurse = taking.nurse.isEmpty() ? taking.employeeCode : taking.nurse;
    return u"%1: %2 %3\n%4\n%5"_s.arg(infoOf(sign).name, taking.text(sign).trimmed(), infoOf(sign).unit, when,
                                      nurse);
}

} // namespace vitals
