/*
 * Drives the view's rubber band: a press anchors it, a left drag moves its end in the chosen
 * colour, and a left release paints it.
 */
#include "diagram/LineTool.h"

#include "diagram/DrawingView.h"

namespace diagram {

void LineTool::mousePressed(DrawingView& view, Qt::MouseButton, QPointF pos)
{
    view.startBand(pos);
}

void LineTool::mouseMoved(DrawingView& view, Qt::MouseButtons buttons, QPointF pos)
{
    if (buttons == Qt::MouseButtons(Qt::LeftButton))
        view.moveBandEnd(pos, state().color);
}

void LineTool::mouseReleased(DrawingView& view, Qt::MouseButton button, QPointF)
{
    if (button != Qt::LeftButton)
        return;
    view.setDrawWidth(state().drawWidth);
    view.drawLine(view.band().p1(), view.band().p2());
    // The band is hidden only after drawing, since the line is read from it.
    view.hideBand();
}

} // namespace diagram
