/*
 * Renders the diagram window's artwork from SVG resources: the two blank body drawings at 800 x
 * 600 on white, and the tool cursors at 32 x 32 on a transparent ground with their hot spots.
 * Every public function calls resources::init() before any resource path is read.
 */
#include "diagram/widgets/BodyArt.h"

#include "resources/ResourcesInit.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

namespace diagram {
namespace {

constexpr QSize BlankSize{800, 600};
constexpr QSize CursorSize{32, 32};

QImage renderSvg(const QString& path, QSize size, QImage::Format format)
{
    resources::init();
    QImage image(size, format);
    // White fill is the page colour wherever the drawing leaves paper uncovered.
    image.fill(Qt::white);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    // The SVG is stretched to fill the whole image.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QCursor cursorFrom(const QString& path, int hotX, int hotY)
{
    QImage image(CursorSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    resources::init();
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(CursorSize)));
    // Painting must end before the image becomes a pixmap.
    painter.end();
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace

QImage BodyArt::frontBack()
{
    return renderSvg(u":/body/frontback.svg"_s, BlankSize, QImage::Format_RGB32);
}

QImage BodyArt::side()
{
    return renderSvg(u":/body/side.svg"_s, BlankSize, QImage::Format_RGB32);
}

QCursor BodyArt::pencilCursor()
{
    return cursorFrom(u":/cursors/pencil.svg"_s, 12, 24);
}

QCursor BodyArt::eraserCursor()
{
    return cursorFrom(u":/cursors/eraser.svg"_s, 8, 21);
}

QCursor BodyArt::textCursor()
{
    return cursorFrom(u":/cursors/text.svg"_s, 0, 0);
}

QIcon BodyArt::buttonIcon(QStringView name)
{
    resources::init();
    // For example, "red" gives ":/buttons/red.svg".
    return QIcon(u":/buttons/%1.svg"_s.arg(name));
}

QIcon BodyArt::windowIcon()
{
    resources::init();
    return QIcon(u":/icons/diagram.svg"_s);
}

} // namespace diagram
