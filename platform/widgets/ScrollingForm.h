#pragma once

#include <QSize>

class QWidget;

namespace platform {

// A window whose controls sit at fixed places on a form of fixed size (a layout
// table) keeps every control reachable on any screen at any scale: the form sits in a
// scroll area; where the screen has room the window is exactly the form's size with
// no scroll bars, elsewhere the window takes the room there is and the form scrolls.
// Nothing is scaled, so drawings keep one image pixel per logical pixel.
class ScrollingForm final
{
public:
    // Puts a new form of `size` into `window` (which has no layout yet), sizes the
    // window for its screen and returns the form to build the controls on.
    static QWidget* install(QWidget* window, QSize size);
    // The same for a form built beforehand, at its fixed size. A `header` (fixed size,
    // such as a tool strip) stays above the scrolling form, always in view; the window
    // gives the form what room the header leaves.
    static void install(QWidget* window, QWidget* form, QWidget* header = nullptr);
    // Whether a form `width` wide fits across the screen of `window`.
    static bool fitsAcross(const QWidget& window, int width);
};

} // namespace platform
