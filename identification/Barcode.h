#pragma once

#include <QImage>
#include <QString>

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
    // The symbol with its quiet zones, one pixel per module, in two colours: a linear one is
    // a single row, whose bars take the height they are printed at.
    QImage image() const;

private:
    Barcode(QImage modules, bool linear) : m_modules(std::move(modules)), m_linear(linear) {}
    int quietZone() const { return m_linear ? 10 : 2; }

    QImage m_modules;
    bool m_linear = true;
};

} // namespace identification
