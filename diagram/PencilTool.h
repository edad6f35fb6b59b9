#pragma once

#include "diagram/FreehandTool.h"

namespace diagram {

// Draws freehand in the chosen colour.
class PencilTool final : public FreehandTool
{
public:
    explicit PencilTool(ToolState& state);
};

} // namespace diagram
