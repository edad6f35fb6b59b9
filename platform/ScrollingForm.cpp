#include "platform/ScrollingForm.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {
namespace {

// Room the window frame and title bar take outside the client area.
constexpr QSize FrameAllowance{16, 48};

QSize windowSizeFor(const QWidget& window, QSize whole)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return whole;
    const QSize room = screen->availableGeometry().size() - FrameAllowance;
    // A scroll bar in one direction takes room from the other.
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize size = whole;
    if (whole.height() > room.height())
        size.rwidth() += bar;
    if (whole.width() > room.width())
        size.rheight() += bar;
    return size.boundedTo(room);
}

} // namespace

QWidget* ScrollingForm::install(QWidget* window, QSize size)
{
    auto* form = new QWidget;
    form->setFixedSize(size);
    install(window, form);
    return form;
}

void ScrollingForm::install(QWidget* window, QWidget* form)
{
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The form's own controls take the focus; Tab scrolls the one it reaches into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window->setFixedSize(windowSizeFor(*window, form->size()));
}

} // namespace platform
