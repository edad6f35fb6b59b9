/*
 * A freehand tool with the pencil pointer, drawing in the chosen colour.
 */
#include "diagram/PencilTool.h"

#include "diagram/BodyArt.h"

namespace diagram {

PencilTool::PencilTool(ToolState& state) : FreehandTool(state, BodyArt::pencilCursor()) {}

} // namespace diagram
