#include "diagram/PencilTool.h"

#include "diagram/BodyArt.h"
#include "diagram/DrawingView.h"

namespace diagram {

PencilTool::PencilTool(ToolState& state) : FreehandTool(state), m_cursor(BodyArt::pencilCursor()) {}

void PencilTool::prepare(DrawingView& view) const
{
    view.setForeColor(state().color);
    view.setCursor(m_cursor);
}

} // namespace diagram
