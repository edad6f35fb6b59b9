#pragma once

#include "vitals/Ranges.h"
#include "vitals/Sign.h"
#include "vitals/Taking.h"

#include <QChartView>
#include <QList>

class QAreaSeries;
class QLineSeries;

namespace vitals {

// The chart of one sign over time (systolic and diastolic share one): a line with its
// points, the normal band of the range table shaded behind it, and a tooltip with the
// value, time and nurse of the point under the mouse.
class TrendChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendChart)

public:
    TrendChart(const QList<Taking>& takings, const QList<Sign>& signs, QWidget* parent = nullptr);
    ~TrendChart() override;

    // The plotted series, one per sign in the order given (for tests and the print).
    const QList<QLineSeries*>& series() const { return m_series; }
    // The text the tooltip shows for the n-th point of a series.
    QString pointText(qsizetype seriesIndex, qsizetype point) const;

private:
    void addSign(Sign sign, const QColor& colour);
    void addBand(Sign sign, const QColor& colour);
    void fitAxes();

    const QList<Taking>& m_takings;
    QList<Sign> m_signs;
    QList<QLineSeries*> m_series;
    QList<QList<qsizetype>> m_takingOfPoint; // per series: the taking behind each point
    QList<std::pair<QAreaSeries*, Range>> m_bands;
};

} // namespace vitals
