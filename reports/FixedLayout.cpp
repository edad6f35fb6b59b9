/*
 * Turns a report definition into a filled FixedPage and paints it onto a paged device. fill() runs
 * each text of the definition through the caller's render function. It checks the lengths, sizes,
 * margins and yes/no values it expects and throws AppError naming the file and the key at the
 * first bad one. FixedLayout then splits the device's printable area into a grid of equal cells
 * and paints every box into each cell: text as clipped, shortened lines, images from the supplied
 * map. All positions stay in millimetres until the device's logical DPI converts them.
 */
#include "reports/FixedLayout.h"

#include "platform/AppError.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

// Point size used when a box gives no size or a size of zero.
constexpr double DefaultPoints = 10;

// Reads the filled values of one report file, naming the file and the key when one is wrong.
class Values final
{
public:
    // m_fill is a reference, so a Values must not outlive the function it was given; fill() keeps
    // both within one call.
    Values(const QString& fileName, const std::function<QString(const QString&)>& fill)
        : m_fileName(fileName), m_fill(fill)
    {}

    // Each read goes through the fill function and is trimmed, so a key that fills to blanks
    // counts as unset.
    QString text(const QString& value) const { return m_fill(value).trimmed(); }

    std::optional<double> length(const QString& value, const QString& key) const
    {
        const QString filled = text(value);
        if (filled.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double number = filled.toDouble(&ok);
        if (!ok || number < 0)
            fail(key, filled, u"a length in millimetres"_s);
        return number;
    }

    // "3 x 8", "280 x 25 mm": two numbers, each above zero.
    std::optional<QSizeF> pair(const QString& value, const QString& key) const
    {
        const QString filled = text(value);
        if (filled.isEmpty())
            return std::nullopt;
        // Built once. "3 x 8" and "3×8 mm" both match; a capture such as "1.2.3" matches the class
        // but reads as 0 and is caught by the check below.
        static const QRegularExpression twoNumbers(u"^([\\d.]+)\\s*[x\u00d7]\\s*([\\d.]+)(\\s*mm)?$"_s);
        const QRegularExpressionMatch m = twoNumbers.match(filled);
        // On no match the captures are empty and give 0 x 0; the check below then fails for either
        // reason.
        const QSizeF size(m.captured(1).toDouble(), m.captured(2).toDouble());
        if (!m.hasMatch() || size.width() <= 0 || size.height() <= 0)
            fail(key, filled, u"two numbers above zero, as 280 x 25 mm"_s);
        return size;
    }

    // One length for every side, or top right bottom left.
    QMarginsF margins(const QString& value) const
    {
        // Blanks or commas separate the parts, so "5, 10 5 10" is four lengths.
        const QStringList parts = text(value).split(QRegularExpression(u"[\\s,]+"_s), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return {};
        if (parts.size() != 1 && parts.size() != 4)
            fail(u"margins"_s, text(value), u"one length or four"_s);
        QList<double> sides;
        // Each part goes through length, and so through the fill function again, before it is read
        // as millimetres; a negative part throws under the key "margins".
        for (const QString& part : parts)
            sides << *length(part, u"margins"_s);
        // QMarginsF takes left, top, right, bottom, so "5 10 15 20" read as top right bottom left
        // gives left 20, top 5, right 10 and bottom 15.
        return parts.size() == 1 ? QMarginsF(sides[0], sides[0], sides[0], sides[0])
                                 : QMarginsF(sides[3], sides[0], sides[1], sides[2]);
    }

    QFont font(const ReportDefinition::Box& box) const
    {
        const QString family = text(box.font);
        QFont font(family.isEmpty() ? u"Liberation Sans"_s : family);
        const std::optional<double> points = length(box.size, u"size"_s);
        // A size of 0 passes length but falls back to DefaultPoints.
        font.setPointSizeF(points && *points > 0 ? *points : DefaultPoints);
        const QString bold = text(box.bold).toLower();
        // The value is lowered first, so "YES" is accepted; empty means not bold.
        if (!bold.isEmpty() && bold != u"yes" && bold != u"no")
            fail(u"bold"_s, bold, u"yes or no"_s);
        font.setBold(bold == u"yes");
        return font;
    }

private:
    [[noreturn]] void fail(const QString& key, const QString& value, const QString& expected) const
    {
        throw platform::AppError(u"The report %1 cannot be filled: its %2 is \"%3\", not %4."_s.arg(
                                     m_fileName, key, value, expected),
                                 TemplateFailed);
    }

    QString m_fileName;
    const std::function<QString(const QString&)>& m_fill;
};

FixedPage::Span span(const Values& values, const QString& start, const QString& end, const QString& length,
                     const std::array<QString, 3>& keys)
{
    return {values.length(start, keys[0]), values.length(end, keys[1]), values.length(length, keys[2])};
}

// A two-colour image (a barcode's modules) as filled rectangles, one per run of dark pixels,
// so its edges stay sharp at any printer resolution, which a scaled picture's do not.
void paintTwoColours(QPainter& painter, const QImage& image, const QRectF& target)
{
    // ThresholdDither puts each pixel on one side of a threshold instead of dithering, so modules
    // stay solid.
    const QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const double across = target.width() / mono.width();
    const double down = target.height() / mono.height();
    // Which palette index is dark depends on the image's colour table, so the two entries' grey
    // levels are compared.
    const uint dark = qGray(mono.color(1)) < qGray(mono.color(0)) ? 1 : 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width();) {
            int end = x;
            // Extends one run of dark pixels: a row 0 0 1 1 1 0 gives one rectangle three pixels
            // wide starting at x 2.
            while (end < mono.width() && mono.pixelIndex(end, y) == int(dark))
                ++end;
            if (end > x)
                painter.drawRect(
                    QRectF(target.left() + x * across, target.top() + y * down, (end - x) * across, down));
            // Steps past the run, or one pixel over a light pixel, so the loop always advances.
            x = std::max(end, x + 1);
        }
    painter.restore();
}

bool isTwoColours(const QImage& image)
{
    return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

} // namespace

std::pair<double, double> FixedPage::Span::within(double cell) const
{
    // Only end and length are given, so the box is placed from the far side: in a 100 mm cell with
    // end 10 and length 30 it starts at 60.
    if (length && end && !start)
        return {cell - *end - *length, *length};
    // Otherwise start defaults to 0 and a missing length runs to the end: start 20 and end 10 in a
    // 100 mm cell give 20 and 70.
    const double from = start.value_or(0);
    return {from, length ? *length : cell - end.value_or(0) - from};
}

QPageLayout FixedPage::pageLayout(const QPageSize& paper) const
{
    // No page size: the printer's paper with the given margins, portrait.
    if (!size)
        return QPageLayout(paper, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    // A page wider than it is high is its strip, turned.
    const QPageSize own(
        QSizeF(std::min(size->width(), size->height()), std::max(size->width(), size->height())),
        QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(own, size->width() > size->height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       margins, QPageLayout::Millimeter);
}

FixedPage FixedPage::fill(const ReportDefinition& definition,
                          const std::function<QString(const QString&)>& render)
{
    const Values values(definition.fileName, render);
    FixedPage page;
    page.size = values.pair(definition.page, u"page"_s);
    page.margins = values.margins(definition.margins);
    // Without cells the grid is 1 x 1. toSize rounds, so 2.4 x 3 gives 2 x 3, and max keeps at
    // least one column and row when rounding gives 0.
    const QSize cells = values.pair(definition.cells, u"cells"_s).value_or(QSizeF(1, 1)).toSize();
    page.columns = std::max(1, cells.width());
    page.rows = std::max(1, cells.height());
    for (const ReportDefinition::Box& box : definition.boxes) {
        const QString text = values.text(box.text);
        page.boxes.append(
            {span(values, box.left, box.right, box.width, {u"left"_s, u"right"_s, u"width"_s}),
             span(values, box.top, box.bottom, box.height, {u"top"_s, u"bottom"_s, u"height"_s}),
             text.isEmpty() ? QStringList() : text.split(u'\n'), values.text(box.image), values.font(box)});
    }
    return page;
}

FixedLayout::FixedLayout(const FixedPage& page, const QHash<QString, ReportImage>& images,
                         QPagedPaintDevice& device)
    : m_page(page), m_images(images), m_device(device)
{}

void FixedLayout::paint(QPainter& painter, const std::function<void(int, int)>& progress) const
{
    // Progress reports 0 of 1 before painting and 1 of 1 after; nothing is reported per box.
    if (progress)
        progress(0, 1);
    // The paint rectangle excludes the margins, so the grid divides only the printable area.
    const QSizeF area = m_device.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QSizeF cell(area.width() / m_page.columns, area.height() / m_page.rows);
    // Millimetres to device units: at 300 dpi one millimetre is 300 / 25.4, about 11.8 units.
    const double px = m_device.logicalDpiX() / 25.4;
    for (int row = 0; row < m_page.rows; ++row)
        for (int column = 0; column < m_page.columns; ++column)
            for (const FixedPage::Box& box : m_page.boxes) {
                const auto [left, width] = box.across.within(cell.width());
                const auto [top, height] = box.down.within(cell.height());
                // Every box repeats in every cell, offset by the cell's top-left corner.
                const QRectF mm(column * cell.width() + left, row * cell.height() + top, width, height);
                paintBox(painter, box, QRectF(mm.topLeft() * px, mm.size() * px));
            }
    if (progress)
        progress(1, 1);
}

void FixedLayout::paintBox(QPainter& painter, const FixedPage::Box& box, const QRectF& area) const
{
    // A box naming an image is painted as that image only; its lines are ignored.
    if (!box.image.isEmpty()) {
        paintImage(painter, box, area);
        return;
    }
    painter.save();
    painter.setClipRect(area);
    painter.setFont(box.font);
    // Metrics are taken for the painter's device, so line spacing matches that device's
    // resolution.
    const QFontMetricsF metrics(box.font, painter.device());
    // A line each, shortened to fit, so a narrow box shortens a long line before it loses the next.
    double top = area.top();
    for (const QString& line : box.lines) {
        painter.drawText(QPointF(area.left(), top + metrics.ascent()),
                         metrics.elidedText(line.trimmed(), Qt::ElideRight, area.width()));
        top += metrics.lineSpacing();
    }
    painter.restore();
}

void FixedLayout::paintImage(QPainter& painter, const FixedPage::Box& box, const QRectF& area) const
{
    const auto found = m_images.constFind(box.image);
    // A missing or null image throws instead of leaving the box blank.
    if (found == m_images.constEnd() || found->image.isNull())
        throw platform::AppError(u"The report cannot be printed: it was given no image %1."_s.arg(box.image),
                                 TemplateFailed);
    QRectF target = area;
    // KeepAspect shrinks the target to the image's proportions; setSize keeps it anchored at the
    // box's top-left corner.
    if (found->fit == ImageFit::KeepAspect)
        target.setSize(QSizeF(found->image.size()).scaled(area.size(), Qt::KeepAspectRatio));
    // Only mono formats take the rectangle path; any other image is scaled by drawImage.
    if (isTwoColours(found->image))
        paintTwoColours(painter, found->image, target);
    else
        painter.drawImage(target, found->image);
}

} // namespace reports
