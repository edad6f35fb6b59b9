/*
 * Paints one dot as a filled circle or square in its fill and border colours, and repaints
 * whenever these colours change.
 */
#include "diagram/widgets/DotShape.h"

#include <QPainter>

namespace diagram {

DotShape::DotShape(Form form, QWidget* parent) : QWidget(parent), m_form(form)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DotShape::setColors(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void DotShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the circle is smoothed, so the square's edges stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, m_form == Form::Circle);
    painter.setPen(m_border);
    painter.setBrush(m_fill);
    // Shrinking the rectangle by one pixel keeps the pen's right and bottom border inside the
    // widget.
    const QRectF area = QRectF(rect()).adjusted(0, 0, -1, -1);
    if (m_form == Form::Circle)
        painter.drawEllipse(area);
    else
        painter.drawRect(area);
}

} // namespace diagram
