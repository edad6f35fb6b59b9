#pragma once

#include "vitals/EarlyWarning.h"

#include <QColor>

namespace vitals {

// The early warning chart's colours: a parameter's score 0 to 3, and the clinical risk in
// the colour of the scores that reach it. One place, so the admission window, the
// flowsheet and its chart shade alike.
QColor scoreColour(int score);
QColor riskColour(Risk risk);
// Dark text on the light colours, white on red.
QColor textOn(const QColor& background);

} // namespace vitals
