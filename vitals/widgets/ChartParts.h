#pragma once

#include <QtGlobal>

class QChart;
class QDateTimeAxis;
class QString;

namespace vitals {

// Spans a chart's time axis over the points from minX to maxX (msecs since the epoch),
// with ticks at round times of the ward's clock, as many as fit in `width` pixels side
// by side; takings minutes apart still spread over the axis. Every flowsheet chart's
// time axis reads alike.
void fitTimeAxis(QDateTimeAxis* axis, int width, qreal minX, qreal maxX);

// A flowsheet chart as they all look: bold title, thin margins, square corners, a time
// axis below and a value axis on the left.
QChart* flowsheetChart(const QString& title);

} // namespace vitals
