#pragma once

#include "diagram/DrawingTool.h"

namespace diagram {

// A stroke drawn as the pointer moves with the left button alone held: a straight
// segment from the last position seen over either view, in the view's drawing colour
// at the chosen width. Every move, held or not, becomes the last position seen, so a
// stroke starts where the pointer was last seen before the press.
class FreehandTool : public DrawingTool
{
public:
    using DrawingTool::DrawingTool;

    void mouseMoved(DrawingView& view, Qt::MouseButtons buttons, QPointF pos) override;
};

} // namespace diagram
