#pragma once

#include <QRect>
#include <QSize>

// Positions and sizes in the window descriptions are twips (1/1440 inch). They are
// turned into device-independent pixels here and nowhere else: 15 twips make one
// pixel at 96 dpi, and Qt scales device-independent pixels for high-dpi screens.
namespace platform::twips {

inline constexpr int PerPixel = 15;

constexpr int toPixels(int twips)
{
    // Round half away from zero so that negative positions (a frame at -60) stay symmetric.
    return twips >= 0 ? (twips + PerPixel / 2) / PerPixel : -((-twips + PerPixel / 2) / PerPixel);
}

constexpr double toPixelsF(double twips) { return twips / PerPixel; }
constexpr int fromPixels(int pixels) { return pixels * PerPixel; }

inline QRect rect(int left, int top, int width, int height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

inline QSize size(int width, int height) { return {toPixels(width), toPixels(height)}; }

} // namespace platform::twips
