/*
 * Keeps one table pairing each tool with its name, searched by tool for toolName and by text for
 * toolNamed. It also gives every tool its default behaviour: prepare sets the chosen colour and
 * the tool's own pointer on a view, and the input handlers do nothing.
 */
#include "diagram/DrawingTool.h"

#include "diagram/DrawingView.h"

#include <algorithm>
#include <utility>

namespace diagram {
namespace {

constexpr std::pair<Tool, QStringView> ToolNames[] = {
    {Tool::Pencil, u"Pencil"},
    {Tool::Eraser, u"Eraser"},
    {Tool::Text, u"Text"},
    {Tool::Line, u"Line"},
};

} // namespace

QString toolName(Tool tool)
{
    const auto* entry = std::find_if(std::begin(ToolNames), std::end(ToolNames),
                                     [tool](const auto& named) { return named.first == tool; });
    // Each of the four tools has an entry, so the entry found is never the end of the table.
    return entry->second.toString();
}

std::optional<Tool> toolNamed(QStringView name)
{
    for (const auto& [tool, text] : ToolNames)
        if (text == name)
            return tool;
    return std::nullopt;
}

void DrawingTool::prepare(DrawingView& view) const
{
    view.setForeColor(m_state.color);
    view.setCursor(m_cursor);
}

// Most tools ignore most input; each overrides what it acts on.
void DrawingTool::mousePressed(DrawingView&, Qt::MouseButton, QPointF) {}
void DrawingTool::mouseMoved(DrawingView&, Qt::MouseButtons, QPointF) {}
void DrawingTool::mouseReleased(DrawingView&, Qt::MouseButton, QPointF) {}
void DrawingTool::keyPressed(const QString&) {}
void DrawingTool::tick() {}

} // namespace diagram
