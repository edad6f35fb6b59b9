/*
 * A freehand drawing tool set up with the pencil cursor.
 */
#include "diagram/widgets/PencilTool.h"

#include "diagram/widgets/BodyArt.h"

namespace diagram {

PencilTool::PencilTool(ToolState& state) : FreehandTool(state, BodyArt::pencilCursor()) {}

} // namespace diagram
