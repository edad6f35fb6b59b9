#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QStringView>

namespace diagram {

// The artwork of the diagram window, produced from the SVG sources compiled into the
// program. This is the one place that renders the blank body drawings, so the views,
// Clear and anything that needs a blank page get the same pixels.
class BodyArt final
{
public:
    // The blank drawings a new view starts from: 800 x 600, black lines on white.
    static QImage frontBack();
    static QImage side();

    // Mouse pointers of the drawing tools, hot spot where the tool touches the paper.
    static QCursor pencilCursor();
    static QCursor eraserCursor();
    static QCursor textCursor();

    // A tool or colour button's bitmap, by file name under :/buttons ("red", "line", ...).
    static QIcon buttonIcon(QStringView name);

    static QIcon windowIcon();
};

} // namespace diagram
