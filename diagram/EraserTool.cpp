/*
 * A freehand tool with the eraser pointer; its prepare sets the view palette's highlighted-text
 * colour, never the chosen one.
 */
#include "diagram/EraserTool.h"

#include "diagram/BodyArt.h"
#include "diagram/DrawingView.h"

namespace diagram {

EraserTool::EraserTool(ToolState& state) : FreehandTool(state, BodyArt::eraserCursor()) {}

void EraserTool::prepare(DrawingView& view) const
{
    view.setCursor(cursor());
    view.setForeColor(view.palette().color(QPalette::HighlightedText));
}

} // namespace diagram
