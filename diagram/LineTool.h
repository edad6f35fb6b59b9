#pragma once

#include "diagram/DrawingTool.h"

namespace diagram {

// A straight line: any press starts the rubber band, a move with the left button
// alone held stretches it, and a left release paints it at the chosen width. A right
// press leaves the band standing until the next left release.
class LineTool final : public DrawingTool
{
public:
    explicit LineTool(ToolState& state) : DrawingTool(state, Qt::ArrowCursor) {}

    void mousePressed(DrawingView& view, Qt::MouseButton button, QPointF pos) override;
    void mouseMoved(DrawingView& view, Qt::MouseButtons buttons, QPointF pos) override;
    void mouseReleased(DrawingView& view, Qt::MouseButton button, QPointF pos) override;
};

} // namespace diagram
