/*
 * Turns pointer moves into stroke segments joined end to end through the shared last position.
 */
#include "diagram/FreehandTool.h"

#include "diagram/DrawingView.h"

namespace diagram {

void FreehandTool::mouseMoved(DrawingView& view, Qt::MouseButtons buttons, QPointF pos)
{
    // Left must be held alone; left with right held draws nothing.
    if (buttons == Qt::MouseButtons(Qt::LeftButton)) {
        view.setDrawWidth(state().drawWidth);
        view.drawLine(QPointF(state().lastX, state().lastY), pos);
    }
    state().lastX = pos.x();
    state().lastY = pos.y();
}

} // namespace diagram
