// Renders the program's SVG icon as the PNG sizes the hicolor theme expects, with Qt's
// own SVG renderer, so the package needs no image tool and the SVG stays the one source.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 4) {
        QTextStream(stderr) << "usage: ar-render-icon SVG SIZE PNG\n";
        return 2;
    }
    QSvgRenderer svg(args[1]);
    const int size = args[2].toInt();
    if (!svg.isValid() || size <= 0)
        return 1;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image.save(args[3], "PNG") ? 0 : 1;
}
