#include "platform/widgets/ScrollingForm.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {
namespace {

// Room the window frame and title bar take outside the client area.
constexpr QSize FrameAllowance{16, 48};

QSize clientRoom(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry().size() - FrameAllowance : QSize();
}

// The window's size for a scrolling form `whole` below a fixed header.
QSize windowSizeFor(const QWidget& window, QSize whole, QSize header)
{
    QSize room = clientRoom(window);
    if (!room.isValid())
        return {std::max(whole.width(), header.width()), whole.height() + header.height()};
    room.rheight() -= header.height();
    // A scroll bar in one direction takes room from the other.
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize size = whole;
    if (whole.height() > room.height())
        size.rwidth() += bar;
    if (whole.width() > room.width())
        size.rheight() += bar;
    size = size.boundedTo(room);
    return {std::max(size.width(), std::min(header.width(), room.width())), size.height() + header.height()};
}

} // namespace

QWidget* ScrollingForm::install(QWidget* window, QSize size)
{
    auto* form = new QWidget;
    form->setFixedSize(size);
    install(window, form);
    return form;
}

void ScrollingForm::install(QWidget* window, QWidget* form, QWidget* header)
{
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The form's own controls take the focus; Tab scrolls the one it reaches into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (header)
        layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addWidget(scroll, 1);
    window->setFixedSize(windowSizeFor(*window, form->size(), header ? header->size() : QSize(0, 0)));
}

bool ScrollingForm::fitsAcross(const QWidget& window, int width)
{
    const QSize room = clientRoom(window);
    return !room.isValid() || width <= room.width();
}

} // namespace platform
