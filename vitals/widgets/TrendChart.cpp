#include "vitals/widgets/TrendChart.h"

#include "vitals/Ranges.h"
#include "vitals/Trend.h"
#include "vitals/widgets/ChartParts.h"
#include "vitals/widgets/ScoreColours.h"

#include <QAreaSeries>
#include <QCursor>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace vitals {
namespace {

constexpr qsizetype MaxDots = 120;
const std::array<QColor, 2> LineColours{QColor(0, 70, 160), QColor(200, 90, 0)};
constexpr int BandAlpha = 110;
const QColor RingColour(0, 130, 50);

// How a sign's values are scaled: the least span the axis shows (small changes are not
// blown up to fill the chart), the highest value it can have, the span an empty chart
// shows, and the finest step its ticks take.
struct Scaling
{
    qreal minimumSpan;
    qreal ceiling;
    qreal emptyLow;
    qreal emptyHigh;
    qreal finestStep;
};

Scaling scalingOf(Sign sign)
{
    switch (sign) {
    case Sign::Temperature:
        return {3, Unbounded, 35, 41, 0.5};
    case Sign::PulseRate:
        return {40, Unbounded, 50, 110, 1};
    case Sign::RespiratoryRate:
        return {16, Unbounded, 10, 30, 1};
    case Sign::O2Saturation:
        return {10, 100, 90, 100, 1};
    case Sign::Systolic:
    case Sign::Diastolic:
        return {80, Unbounded, 50, 200, 1};
    }
    return {1, Unbounded, 0, 1, 1};
}

// The signs of one chart scaled together: room for each of them.
Scaling scalingOf(const QList<Sign>& signs)
{
    Scaling all = scalingOf(signs.first());
    for (Sign sign : signs) {
        const Scaling one = scalingOf(sign);
        all = {std::max(all.minimumSpan, one.minimumSpan), std::max(all.ceiling, one.ceiling),
               std::min(all.emptyLow, one.emptyLow), std::max(all.emptyHigh, one.emptyHigh),
               std::max(all.finestStep, one.finestStep)};
    }
    return all;
}

// The smallest round step (1, 2 or 5 times a power of ten, no finer than `finest`) that
// spans `span` in at most `intervals` steps.
qreal roundStep(qreal span, int intervals, qreal finest)
{
    for (qreal power = finest >= 1 ? 1 : 0.1;; power *= 10)
        for (const qreal factor : {1.0, 2.0, 5.0})
            if (const qreal step = factor * power; step >= finest && span / step <= intervals)
                return step;
}

constexpr qreal Minute = 60000.0;
constexpr qreal Day = 1440 * Minute;
// Takings minutes apart still spread over the chart; one taking sits in the middle.
constexpr qreal MinimumTimeSpan = 20 * Minute;

constexpr qreal Hour = 60 * Minute;
// The steps between time ticks, finest first; beyond the last, a stay's ticks are a month apart.
constexpr std::array<qreal, 17> TimeSteps{
    5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute, Hour,    2 * Hour, 3 * Hour, 4 * Hour, 6 * Hour,
    12 * Hour,  Day,         2 * Day,     4 * Day,     7 * Day, 14 * Day, 28 * Day, 56 * Day};

struct TimeTicks
{
    qreal from = 0;
    qreal to = 0;
    int count = 2;
    QString format;
};

QString chartTitle(const QList<Sign>& signs)
{
    if (signs.size() == 2)
        return u"Blood pressure (mmHg)"_s;
    const SignInfo& info = infoOf(signs.first());
    return u"%1 (%2)"_s.arg(info.name, info.unit.trimmed().isEmpty() ? QString() : info.unit.toString());
}

// The band set of the early warning chart that scores a sign; none for the diastolic pressure.
std::optional<Bands> bandsOfSign(Sign sign, Bands spo2Bands)
{
    switch (sign) {
    case Sign::Systolic:
        return Bands::SystolicPressure;
    case Sign::Diastolic:
        return std::nullopt;
    case Sign::Temperature:
        return Bands::Temperature;
    case Sign::PulseRate:
        return Bands::PulseRate;
    case Sign::RespiratoryRate:
        return Bands::RespirationRate;
    case Sign::O2Saturation:
        return spo2Bands;
    }
    return std::nullopt;
}

QColor lineColour(qsizetype index)
{
    return LineColours[static_cast<std::size_t>(index) % LineColours.size()];
}

} // namespace

TrendChart::TrendChart(const QList<Taking>& takings, const QList<Confirmation>& confirmations,
                       const QList<Sign>& signs, QWidget* parent, Bands spo2Bands)
    : QChartView(parent), m_takings(takings), m_confirmations(confirmations), m_signs(signs)
{
    QChart* chart = flowsheetChart(chartTitle(signs));
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    // The blood pressure's chart takes the systolic bands: the chart scores no diastolic value.
    if (const std::optional<Bands> set = bandsOfSign(signs.first(), spo2Bands))
        addBands(*set);
    for (qsizetype i = 0; i < signs.size(); ++i)
        addSign(signs[i], lineColour(i));
    addRings();
    // The axes get their ranges before any series joins the chart, so the points are
    // placed once rather than again at every change of range.
    fitAxes();
    for (const DrawnBand& band : std::as_const(m_bands))
        attach(band.area);
    for (QLineSeries* line : std::as_const(m_series))
        attach(line);
    for (QScatterSeries* dots : std::as_const(m_dots))
        attach(dots);
    attach(m_rings);
    // The legend names the lines only: the bands explain themselves through their colour,
    // the dots and rings through their tooltips.
    chart->legend()->setVisible(signs.size() > 1);
    chart->legend()->setAlignment(Qt::AlignTop);
    for (QAbstractSeries* series : chart->series())
        if (!m_series.contains(series))
            for (QLegendMarker* marker : chart->legend()->markers(series))
                marker->setVisible(false);
}

TrendChart::~TrendChart() = default;

void TrendChart::attach(QAbstractSeries* series)
{
    chart()->addSeries(series);
    for (QAbstractAxis* axis : chart()->axes())
        series->attachAxis(axis);
}

QList<QAreaSeries*> TrendChart::bands() const
{
    QList<QAreaSeries*> all;
    for (const DrawnBand& band : m_bands)
        all.append(band.area);
    return all;
}

QDateTimeAxis* TrendChart::timeAxis() const
{
    return qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).first());
}

QValueAxis* TrendChart::valueAxis() const
{
    return qobject_cast<QValueAxis*>(chart()->axes(Qt::Vertical).first());
}

bool TrendChart::confirmed(const Taking& taking, Sign sign) const
{
    return std::any_of(m_confirmations.begin(), m_confirmations.end(),
                       [&](const Confirmation& c) { return c.marker == taking.marker && c.sign == sign; });
}

void TrendChart::addSign(Sign sign, const QColor& colour)
{
    auto* line = new QLineSeries;
    line->setName(infoOf(sign).name.toString());
    line->setColor(colour);
    auto* dots = new QScatterSeries;
    dots->setName(line->name());
    dots->setColor(colour);
    dots->setBorderColor(colour);
    QList<QPointF> points;
    QList<qsizetype> takingOf;
    for (const TrendPoint& point : trendOf(m_takings, sign)) {
        points.append({static_cast<qreal>(point.msecs), point.value});
        takingOf.append(point.taking);
    }
    line->replace(points);
    dots->replace(points);
    // Each taking is a dot to point at; over a long stay the dots shrink to let the line read.
    dots->setMarkerSize(points.size() <= MaxDots ? 7 : 4);
    const qsizetype seriesIndex = m_series.size();
    m_series.append(line);
    m_dots.append(dots);
    m_takingOfPoint.append(takingOf);
    showTips(dots, [this, seriesIndex](qsizetype point) { return pointText(seriesIndex, point); });
}

void TrendChart::addRings()
{
    m_rings = new QScatterSeries;
    m_rings->setName(u"Confirmed"_s);
    m_rings->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_rings->setMarkerSize(15);
    m_rings->setColor(Qt::transparent);
    m_rings->setPen(QPen(RingColour, 2));
    QList<QPointF> rings;
    for (qsizetype s = 0; s < m_series.size(); ++s)
        for (qsizetype p = 0; p < m_takingOfPoint[s].size(); ++p)
            if (confirmed(m_takings[m_takingOfPoint[s][p]], m_signs[s])) {
                rings.append(m_series[s]->at(static_cast<int>(p)));
                m_pointOfRing.append({s, p});
            }
    m_rings->replace(rings);
    showTips(m_rings, [this](qsizetype ring) {
        const auto [series, point] = m_pointOfRing[ring];
        return pointText(series, point);
    });
}

void TrendChart::showTips(QScatterSeries* series, const std::function<QString(qsizetype)>& textOf)
{
    connect(series, &QScatterSeries::hovered, this, [this, series, textOf](const QPointF& at, bool entered) {
        const QList<QPointF> points = series->points();
        if (!entered || points.isEmpty()) {
            QToolTip::hideText();
            return;
        }
        // The dot's own point; should the chart hand over a point near it, the nearest dot.
        qsizetype point = points.indexOf(at);
        if (point < 0)
            point =
                std::min_element(points.begin(), points.end(),
                                 [&](const QPointF& a, const QPointF& b) {
                                     return std::pair(std::abs(a.x() - at.x()), std::abs(a.y() - at.y())) <
                                            std::pair(std::abs(b.x() - at.x()), std::abs(b.y() - at.y()));
                                 }) -
                points.begin();
        QToolTip::showText(QCursor::pos(), textOf(point), this);
    });
}

void TrendChart::addBands(Bands set)
{
    // Each band of the early warning chart in its score's colour, light enough that the
    // line reads over it. Its two edges get their ends once the axes are known (fitAxes).
    const std::span<const Band> bands = bandsOf(set);
    const double halfStep = stepOf(set) / 2;
    double low = -Unbounded;
    for (const Band& b : bands) {
        auto* area = new QAreaSeries(new QLineSeries, new QLineSeries);
        area->setName(u"Scores %1"_s.arg(b.score));
        QColor tint = scoreColour(b.score);
        tint.setAlpha(BandAlpha);
        area->setColor(tint);
        area->setBorderColor(Qt::transparent);
        const double high = b.upTo + halfStep;
        m_bands.append({area, low, high, b.score});
        low = high;
    }
}

std::optional<int> TrendChart::bandScoreAt(double value) const
{
    for (const DrawnBand& band : m_bands)
        if (value > band.low && value <= band.high)
            return band.score;
    return std::nullopt;
}

void TrendChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The number of ticks follows the room the chart has.
    fitAxes();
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
    if (!any) {
        const qreal now = static_cast<qreal>(QDateTime::currentMSecsSinceEpoch());
        minX = now - Day;
        maxX = now;
    }
    fitTimeAxis(minX, maxX);
    fitValueAxis(minY, maxY, any);
    // The bands run the whole width; one without a lower bound starts at the axis.
    QDateTimeAxis* xAxis = timeAxis();
    const qreal from = static_cast<qreal>(xAxis->min().toMSecsSinceEpoch());
    const qreal to = static_cast<qreal>(xAxis->max().toMSecsSinceEpoch());
    for (const DrawnBand& band : std::as_const(m_bands)) {
        const qreal high = std::clamp(band.high, valueAxis()->min(), valueAxis()->max());
        const qreal low = std::clamp(band.low, valueAxis()->min(), high);
        band.area->upperSeries()->replace({{from, high}, {to, high}});
        band.area->lowerSeries()->replace({{from, low}, {to, low}});
    }
}

void fitTimeAxis(QDateTimeAxis* axis, int width, qreal minX, qreal maxX)
{
    if (maxX - minX < MinimumTimeSpan) {
        const qreal middle = (minX + maxX) / 2;
        minX = middle - MinimumTimeSpan / 2;
        maxX = middle + MinimumTimeSpan / 2;
    }
    const qreal margin = (maxX - minX) * 0.03;
    // Ticks at round times of the ward's clock, as many as fit side by side with room to spare.
    const qreal offset = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX)).offsetFromUtc() * 1000.0;
    const QFontMetrics metrics(axis->labelsFont());
    const QDateTime longest(QDate(2026, 12, 28), QTime(23, 59));
    const auto ticksAt = [&](qreal step) {
        TimeTicks ticks;
        ticks.from = std::floor((minX - margin + offset) / step) * step - offset;
        ticks.to = std::ceil((maxX + margin + offset) / step) * step - offset;
        ticks.count = static_cast<int>(std::lround((ticks.to - ticks.from) / step)) + 1;
        ticks.format = step >= Day                    ? u"d MMM"_s
                       : ticks.to - ticks.from <= Day ? u"HH:mm"_s
                                                      : u"d MMM HH:mm"_s;
        return ticks;
    };
    const auto fits = [&](const TimeTicks& ticks) {
        const int labelWidth = metrics.horizontalAdvance(QLocale().toString(longest, ticks.format)) +
                               metrics.averageCharWidth() * 4;
        return ticks.count <= std::clamp(width / std::max(labelWidth, 1) - 1, 2, 7);
    };
    // The finest step whose labels fit, unless its round ends stretch the axis well past the
    // takings: then the axis ends at the takings, its ticks at whatever times fall there.
    const qreal tight = maxX - minX + 2 * margin;
    const auto* step =
        std::find_if(TimeSteps.begin(), TimeSteps.end(), [&](qreal s) { return fits(ticksAt(s)); });
    TimeTicks ticks = ticksAt(step == TimeSteps.end() ? TimeSteps.back() : *step);
    if (ticks.to - ticks.from > 1.5 * tight) {
        ticks.from = minX - margin;
        ticks.to = maxX + margin;
        ticks.format = tight <= Day ? u"HH:mm"_s : tight <= 3 * Day ? u"d MMM HH:mm"_s : u"d MMM"_s;
        ticks.count = 2;
        while (ticks.count < 7 && fits({ticks.from, ticks.to, ticks.count + 1, ticks.format}))
            ++ticks.count;
    }
    axis->setFormat(ticks.format);
    axis->setTickCount(std::min(ticks.count, 7));
    axis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ticks.from)),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ticks.to)));
}

QChart* flowsheetChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->addAxis(new QDateTimeAxis, Qt::AlignBottom);
    chart->addAxis(new QValueAxis, Qt::AlignLeft);
    return chart;
}

void TrendChart::fitTimeAxis(qreal minX, qreal maxX)
{
    vitals::fitTimeAxis(timeAxis(), width(), minX, maxX);
}

void TrendChart::fitValueAxis(qreal minY, qreal maxY, bool any)
{
    const Scaling scaling = scalingOf(m_signs);
    if (!any) {
        minY = scaling.emptyLow;
        maxY = scaling.emptyHigh;
    }
    if (maxY - minY < scaling.minimumSpan) {
        const qreal middle = (minY + maxY) / 2;
        minY = middle - scaling.minimumSpan / 2;
        maxY = middle + scaling.minimumSpan / 2;
    }
    const qreal margin = (maxY - minY) * 0.06;
    // Below nothing, above the ceiling only where a stored value lies there.
    const qreal ceiling = std::max(scaling.ceiling, any ? maxY : scaling.ceiling);
    minY = std::max<qreal>(0, minY - margin);
    maxY = std::min(ceiling, maxY + margin);
    // A tick per two lines of text at most.
    QValueAxis* axis = valueAxis();
    const int lineHeight = QFontMetrics(axis->labelsFont()).height();
    const int intervals = std::clamp((height() - 5 * lineHeight) / (2 * lineHeight), 1, 8);
    const qreal step = roundStep(maxY - minY, intervals, scaling.finestStep);
    minY = std::floor(minY / step) * step;
    maxY = std::min(std::ceil(maxY / step) * step, std::max(ceiling, maxY));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(minY);
    axis->setTickInterval(step);
    axis->setLabelFormat(step < 1 ? u"%.1f"_s : u"%.0f"_s);
    axis->setRange(minY, maxY);
}

QString TrendChart::pointText(qsizetype seriesIndex, qsizetype point) const
{
    const Sign sign = m_signs[seriesIndex];
    const Taking& taking = m_takings[m_takingOfPoint[seriesIndex][point]];
    const QString when = QLocale(QLocale::English).toString(taking.time, u"d MMM yyyy HH:mm"_s);
    const QString nurse = taking.nurse.isEmpty() ? taking.employeeCode : taking.nurse;
    QStringList lines{u"%1: %2 %3"_s.arg(infoOf(sign).name, taking.text(sign).trimmed(), infoOf(sign).unit),
                      when, nurse};
    for (const Confirmation& c : m_confirmations)
        if (c.marker == taking.marker && c.sign == sign)
            lines << c.description();
    return lines.join(u'\n');
}

} // namespace vitals
