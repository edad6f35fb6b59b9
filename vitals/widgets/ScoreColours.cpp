#include "vitals/widgets/ScoreColours.h"

#include <array>

namespace vitals {
namespace {

// 0 white-green, 1 yellow, 2 amber, 3 red, as the chart prints its bands.
const std::array<QColor, 4> ScoreColours{QColor(222, 240, 216), QColor(255, 236, 128), QColor(246, 168, 80),
                                         QColor(214, 40, 57)};

} // namespace

QColor scoreColour(int score)
{
    return ScoreColours[static_cast<size_t>(std::clamp(score, 0, 3))];
}

QColor riskColour(Risk risk)
{
    // Low-medium is the single red score's risk: amber-yellow as the chart's response column.
    switch (risk) {
    case Risk::Low:
        return scoreColour(0);
    case Risk::LowMedium:
        return scoreColour(1);
    case Risk::Medium:
        return scoreColour(2);
    case Risk::High:
        return scoreColour(3);
    }
    return scoreColour(0);
}

QColor textOn(const QColor& background)
{
    return background.lightness() < 140 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace vitals
