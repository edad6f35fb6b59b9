#pragma once

#include "vitals/EarlyWarning.h"

#include <QChartView>
#include <QDateTime>
#include <QList>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace vitals {

// The early warning score over time: a line through the score of each whole taking, a dot
// in its risk's colour, over the risk bands of the chart shaded behind (low 0–4, medium
// 5–6, high 7 and more). A taking missing a parameter has no score and no point.
class ScoreChart final : public QChartView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreChart)

public:
    struct Point
    {
        QDateTime time;
        int score;
        Risk risk;
    };

    explicit ScoreChart(const QList<Point>& points, QWidget* parent = nullptr);
    ~ScoreChart() override;

    QLineSeries* line() const { return m_line; }
    // The dots of one risk.
    QScatterSeries* dots(Risk risk) const { return m_dots[static_cast<size_t>(risk)]; }
    // Low, medium and high, lowest first.
    const QList<QAreaSeries*>& bands() const { return m_bands; }
    QDateTimeAxis* timeAxis() const;
    QValueAxis* valueAxis() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitAxes();

    QList<Point> m_points;
    QLineSeries* m_line = nullptr;
    std::array<QScatterSeries*, 4> m_dots{};
    QList<QAreaSeries*> m_bands;
    QList<std::pair<double, double>> m_bandEdges;
};

} // namespace vitals
