#pragma once

#include "diagram/FreehandTool.h"

#include <QCursor>

namespace diagram {

// Draws freehand in the chosen colour.
class PencilTool final : public FreehandTool
{
public:
    explicit PencilTool(ToolState& state);

    void prepare(DrawingView& view) const override;

private:
    QCursor m_cursor;
};

} // namespace diagram
