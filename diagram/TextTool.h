#pragma once

#include "diagram/DrawingTool.h"

namespace diagram {

// A typed note in two clicks: the first release places an empty label where the
// pointer was, keys type into it with a blinking caret "|", and the next release,
// anywhere on the view, paints the text where the label stands and ends the entry.
// The note belongs to the view it was started on.
class TextTool final : public DrawingTool
{
public:
    explicit TextTool(ToolState& state);

    void prepare(DrawingView& view) const override;
    void mouseReleased(DrawingView& view, Qt::MouseButton button, QPointF pos) override;
    void keyPressed(const QString& key) override;
    void tick() override;

    // Paints the note being typed, if any, into its own view in the chosen colour and
    // size, and ends the entry; whatever the current tool, since the note is part of
    // the drawing. Returns that view when text was painted, else nullptr.
    DrawingView* endEntry();
};

} // namespace diagram
