#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QRectF;

namespace identification {

enum class Symbology
{
    Code128,   // the wards' hand scanners read it everywhere
    DataMatrix // small enough for a narrow label
};

// A symbol as zint encodes it: one pixel per module, dark where the module is set. A
// linear symbol is one row; its bars take the height they are drawn at.
class Barcode final
{
public:
    // Throws platform::AppError with zint's reason when the text cannot be encoded.
    static Barcode encode(const QString& text, Symbology symbology);

    bool isLinear() const { return m_linear; }
    const QImage& modules() const { return m_modules; }
    // Width over height of the symbol with its quiet zones, for a linear one at `barHeight`
    // times its module count.
    double aspect(double barHeight) const;

    // Draws the symbol, quiet zones included, as large as fits in `area`: a linear one
    // fills it, a matrix stays square at its left edge. Filled rectangles, never a scaled
    // picture, so the edges stay sharp at any printer resolution.
    void paint(QPainter& painter, const QRectF& area) const;

private:
    Barcode(QImage modules, bool linear) : m_modules(std::move(modules)), m_linear(linear) {}
    int quietZone() const { return m_linear ? 10 : 2; }

    QImage m_modules;
    bool m_linear = true;
};

} // namespace identification
