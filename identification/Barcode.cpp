/*
 * Turns a text into a monochrome image with one pixel per module by way of zint, and pads it with
 * quiet zones for printing. encode has zint render an RGB bitmap and samples it back into modules:
 * one row for Code 128, every row for Data Matrix. Only that image is kept. image() adds white
 * around it: ten modules on each side of a linear symbol, two all round a matrix.
 */
#include "identification/Barcode.h"

#include "platform/AppError.h"

#include <memory>
#include <zint.h>

using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

struct SymbolDeleter
{
    // Lets unique_ptr free the zint symbol on every path out of encode, including the throws.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool isDark(const zint_symbol& symbol, int x, int y)
{
    // zint's bitmap holds three bytes per pixel, row after row. The pixel's first byte decides,
    // and below 128 counts as dark.
    const unsigned char* pixel = symbol.bitmap + 3 * (y * symbol.bitmap_width + x);
    return pixel[0] < 128;
}

} // namespace

Barcode Barcode::encode(const QString& text, Symbology symbology)
{
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw platform::AppError(u"The barcode cannot be made: out of memory."_s);
    const bool linear = symbology == Symbology::Code128;
    symbol->symbology = linear ? BARCODE_CODE128 : BARCODE_DATAMATRIX;
    symbol->show_hrt = 0; // the number is printed as text beside the symbol
    symbol->scale = 0.5f; // one raster pixel per module
    symbol->height = 1;
    const QByteArray data = text.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    if (result >= ZINT_ERROR)
        throw platform::AppError(
            u"The barcode of %1 cannot be made: %2"_s.arg(text, QString::fromLatin1(symbol->errtxt)));
    // Every row of a linear symbol's bitmap is the same, so one row sampled from the middle holds
    // the whole code.
    const int rows = linear ? 1 : symbol->bitmap_height;
    QImage modules(symbol->bitmap_width, rows, QImage::Format_Mono);
    // Index 0 is white and index 1 is black, so a pixel set to 1 marks a dark module.
    modules.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < symbol->bitmap_width; ++x)
            modules.setPixel(x, y, isDark(*symbol, x, linear ? symbol->bitmap_height / 2 : y) ? 1 : 0);
    return Barcode(modules, linear);
}

QImage Barcode::image() const
{
    const int margin = quietZone();
    // For example, a Code 128 of 90 modules becomes 110 by 1, and a 16 by 16 Data Matrix becomes
    // 20 by 20.
    QImage symbol(m_modules.width() + 2 * margin, m_linear ? 1 : m_modules.height() + 2 * margin,
                  QImage::Format_Mono);
    symbol.setColorTable(m_modules.colorTable());
    // fill(0) paints everything white, quiet zones included, before the modules are copied in.
    symbol.fill(0);
    for (int y = 0; y < m_modules.height(); ++y)
        for (int x = 0; x < m_modules.width(); ++x)
            symbol.setPixel(x + margin, m_linear ? y : y + margin, m_modules.pixelIndex(x, y));
    return symbol;
}

} // namespace identification
