#pragma once

#include "reports/ReportFile.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QStringList>
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;

namespace reports {

// The error number of a report whose template or page cannot be filled.
inline constexpr int TemplateFailed = 20599;

// How an image handed to a report takes its box: stretched to it (a linear barcode's
// bars take any height), or as large as fits with its own shape, at the box's top left.
enum class ImageFit
{
    Stretch,
    KeepAspect
};

struct ReportImage
{
    QImage image;
    ImageFit fit = ImageFit::KeepAspect;
};

// A report of boxes once its values are filled: lengths in millimetres.
struct FixedPage
{
    // One axis of a box within its cell: from its start, to its end, its length.
    struct Span
    {
        std::optional<double> start;
        std::optional<double> end;
        std::optional<double> length;

        // The box's start and length in a cell `cell` long.
        std::pair<double, double> within(double cell) const;
    };
    struct Box
    {
        Span across;
        Span down;
        QStringList lines; // a text box's
        QString image;     // an image box's name
        QFont font;
    };

    std::optional<QSizeF> size; // a page of its own; none: the paper chosen
    QMarginsF margins;
    int columns = 1;
    int rows = 1;
    QList<Box> boxes;

    // The page the boxes go on: its own size, or `paper`, with the report's margins.
    QPageLayout pageLayout(const QPageSize& paper) const;

    // Fills the report's page and boxes, each value through `render` (its template filled);
    // throws platform::AppError naming the file for a value that is not a length or a count.
    static FixedPage fill(const ReportDefinition& definition,
                          const std::function<QString(const QString&)>& render);
};

// A report of boxes painted on one device: one page, the boxes repeated in every cell.
class FixedLayout final
{
public:
    FixedLayout(const FixedPage& page, const QHash<QString, ReportImage>& images, QPagedPaintDevice& device);

    int pageCount() const { return 1; }
    // Paints the page with `painter` (active on the device). Throws platform::AppError for
    // an image box whose image was not handed to the report.
    void paint(QPainter& painter, const std::function<void(int page, int pages)>& progress = {}) const;

private:
    void paintBox(QPainter& painter, const FixedPage::Box& box, const QRectF& area) const;
    void paintImage(QPainter& painter, const FixedPage::Box& box, const QRectF& area) const;

    const FixedPage& m_page;
    const QHash<QString, ReportImage>& m_images;
    QPagedPaintDevice& m_device;
};

} // namespace reports
