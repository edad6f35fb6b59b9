#include "identification/Barcode.h"

#include "platform/AppError.h"

#include <QPainter>
#include <memory>
#include <zint.h>

using namespace Qt::Literals::StringLiterals;

namespace identification {
namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool isDark(const zint_symbol& symbol, int x, int y)
{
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
    const int rows = linear ? 1 : symbol->bitmap_height;
    QImage modules(symbol->bitmap_width, rows, QImage::Format_Mono);
    modules.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < symbol->bitmap_width; ++x)
            modules.setPixel(x, y, isDark(*symbol, x, linear ? symbol->bitmap_height / 2 : y) ? 1 : 0);
    return Barcode(modules, linear);
}

double Barcode::aspect(double barHeight) const
{
    const double across = m_modules.width() + 2 * quietZone();
    return m_linear ? across / barHeight : across / (m_modules.height() + 2 * quietZone());
}

void Barcode::paint(QPainter& painter, const QRectF& area) const
{
    const int across = m_modules.width() + 2 * quietZone();
    const int down = m_modules.height() + 2 * quietZone();
    const double module =
        m_linear ? area.width() / across : std::min(area.width() / across, area.height() / down);
    const double barHeight = m_linear ? area.height() : module;
    const double top =
        m_linear ? area.top() : area.top() + (area.height() - module * down) / 2 + module * quietZone();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < m_modules.height(); ++y) {
        // One rectangle per run of dark modules: fewer, joined shapes on the page.
        for (int x = 0; x < m_modules.width();) {
            if (m_modules.pixelIndex(x, y) == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < m_modules.width() && m_modules.pixelIndex(end, y) == 1)
                ++end;
            painter.drawRect(QRectF(area.left() + module * (quietZone() + x), top + y * barHeight,
                                    module * (end - x), barHeight));
            x = end;
        }
    }
    painter.restore();
}

} // namespace identification
