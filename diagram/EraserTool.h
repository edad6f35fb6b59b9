#pragma once

#include "diagram/FreehandTool.h"

namespace diagram {

// Draws freehand in the highlighted-text colour (the paper's white), whatever colour
// is chosen; the chosen colour returns with the next tool.
class EraserTool final : public FreehandTool
{
public:
    explicit EraserTool(ToolState& state);

    void prepare(DrawingView& view) const override;
};

} // namespace diagram
