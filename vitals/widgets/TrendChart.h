#pragma once

#include "vitals/Confirmation.h"
#include "vitals/EarlyWarning.h"
#include "vitals/Ranges.h"
#include "vitals/Sign.h"
#include "vitals/Taking.h"

#include <QChartView>
#include <QList>

#include <functional>

class QAbstractSeries;
class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vitals {

// The chart of one sign over time (systolic and diastolic share one): a line through a
// dot per taking, a ring round each confirmed value, and the bands of the early warning
// chart shaded behind in their scores' colours (the band scoring 0, then 1, 2 and 3). Hovering a dot shows
// that taking's value, time and nurse. The time axis spans the takings, however close together; the value
// axis ticks at round steps, as many as the chart's size leaves room for.
class TrendChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendChart)

public:
    // The takings and confirmations stay the caller's and must outlive the chart.
    // `spo2Bands`: the SpO2 scale the patient is scored on.
    TrendChart(const QList<Taking>& takings, const QList<Confirmation>& confirmations,
               const QList<Sign>& signs, QWidget* parent = nullptr, Bands spo2Bands = Bands::Spo2Scale1);
    ~TrendChart() override;

    // The plotted lines, one per sign in the order given.
    const QList<QLineSeries*>& series() const { return m_series; }
    // Each line's dots, the points a tooltip belongs to.
    const QList<QScatterSeries*>& dots() const { return m_dots; }
    // A ring round each confirmed point.
    QScatterSeries* confirmedRings() const { return m_rings; }
    // The early warning bands, lowest values first; none for a sign the chart does not score.
    QList<QAreaSeries*> bands() const;
    // What the band a value is drawn in scores.
    std::optional<int> bandScoreAt(double value) const;
    QDateTimeAxis* timeAxis() const;
    QValueAxis* valueAxis() const;
    // The text the tooltip shows for the n-th point of a series.
    QString pointText(qsizetype seriesIndex, qsizetype point) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addSign(Sign sign, const QColor& colour);
    void addBands(Bands set);
    void addRings();
    void showTips(QScatterSeries* series, const std::function<QString(qsizetype)>& textOf);
    bool confirmed(const Taking& taking, Sign sign) const;
    void fitAxes();
    void fitTimeAxis(qreal minX, qreal maxX);
    void fitValueAxis(qreal minY, qreal maxY, bool any);
    void attach(QAbstractSeries* series);

    const QList<Taking>& m_takings;
    const QList<Confirmation>& m_confirmations;
    QList<Sign> m_signs;
    QList<QLineSeries*> m_series;
    QList<QScatterSeries*> m_dots;
    QList<QList<qsizetype>> m_takingOfPoint; // per series: the taking behind each point
    QScatterSeries* m_rings = nullptr;
    QList<std::pair<qsizetype, qsizetype>> m_pointOfRing; // series and point of each ring
    struct DrawnBand
    {
        QAreaSeries* area;
        double low; // drawn from above low up to high, a half step beyond the chart's edges
        double high;
        int score;
    };
    QList<DrawnBand> m_bands;
};

} // namespace vitals
