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

qreal msecs(const QDateTime& time)
{
    return static_cast<qreal>(time.toMSecsSinceEpoch());
}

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
    chart->addAxis(new QDateTimeAxis, Qt::AlignBottom);
    chart->addAxis(new QValueAxis, Qt::AlignLeft);
    for (qsizetype i = 0; i < signs.size(); ++i)
        addBand(signs[i], BandColour);
    for (qsizetype i = 0; i < signs.size(); ++i)
        addSign(signs[i], LineColours[static_cast<std::size_t>(i) % LineColours.size()]);
    chart->legend()->setVisible(signs.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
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
        const auto nearest = std::min_element(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
            return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
        });
        QToolTip::showText(QCursor::pos(), pointText(seriesIndex, nearest - points.begin()), this);
    });
}

void TrendChart::addBand(Sign sign, const QColor& colour)
{
    const std::optional<Range> range = rangeOf(sign);
    const QList<TrendPoint> trend = trendOf(m_takings, sign);
    if (!range || trend.isEmpty())
        return;
    // Spans the sign's own points; a band with no lower bound starts at zero.
    const qreal from = msecs(trend.first().time);
    const qreal to = trend.size() > 1 ? msecs(trend.last().time) : from + 3600000.0;
    const qreal low = range->hasLowerBound() ? range->low : 0;
    auto* upper = new QLineSeries;
    upper->append({{from, range->high}, {to, range->high}});
    auto* lower = new QLineSeries;
    lower->append({{from, low}, {to, low}});
    auto* band = new QAreaSeries(upper, lower);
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
    // The band counts, so a normal reading is seen against it; an unbounded band's
    // zero does not.
    for (Sign sign : std::as_const(m_signs))
        if (const auto range = rangeOf(sign); range && any) {
            maxY = std::max(maxY, range->high);
            minY = std::min(minY, range->hasLowerBound() ? range->low : minY);
        }
    if (!any) {
        const QDateTime now = QDateTime::currentDateTime();
        minX = msecs(now.addDays(-1));
        maxX = msecs(now);
        minY = 0;
        maxY = 1;
    }
    const qreal marginX = std::max<qreal>((maxX - minX) * 0.03, 1800000.0);
    const qreal marginY = std::max<qreal>((maxY - minY) * 0.08, 1.0);
    auto* xAxis = qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).first());
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX - marginX)),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX + marginX)));
    xAxis->setFormat(maxX - minX > 2 * 86400000.0 ? u"d MMM"_s : u"d MMM HH:mm"_s);
    xAxis->setTickCount(5);
    auto* yAxis = qobject_cast<QValueAxis*>(chart()->axes(Qt::Vertical).first());
    yAxis->setRange(std::floor(minY - marginY), std::ceil(maxY + marginY));
    yAxis->setLabelFormat(u"%g"_s);
    yAxis->applyNiceNumbers();
}

QString TrendChart::pointText(qsizetype seriesIndex, qsizetype point) const
{
    const Sign sign = m_signs[seriesIndex];
    const Taking& taking = m_takings[m_takingOfPoint[seriesIndex][point]];
    const QString when = QLocale(QLocale::English).toString(taking.time, u"d MMM yyyy HH:mm"_s);
    const QString nurse = taking.nurse.isEmpty() ? taking.employeeCode : taking.nurse;
    return u"%1: %2 %3\n%4\n%5"_s.arg(infoOf(sign).name, taking.text(sign).trimmed(), infoOf(sign).unit, when,
                                      nurse);
}

} // namespace vitals
