#pragma once

#include <QColor>
#include <QCursor>
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

class QLabel;

namespace diagram {

class DrawingView;

enum class Tool
{
    Pencil,
    Eraser,
    Text,
    Line
};

// The tool's name as the window has always spelled it ("Pencil", "Eraser", "Text",
// "Line"), and back; a name that is none of them names no tool.
QString toolName(Tool tool);
std::optional<Tool> toolNamed(QStringView name);

// What the tools share: the chosen tool, colour and sizes, the last pointer position
// over either view and the note being typed. The window holds one for both views.
struct ToolState
{
    Tool tool = Tool::Pencil;
    QColor color = Qt::black;
    qint16 drawWidth = 2;
    double fontSize = 10.25;
    double lastX = 0;
    double lastY = 0;
    QLabel* text = nullptr; // the label being typed into, if any
};

// A drawing tool. The window's current tool receives the pointer and the keys of the
// view they happen on; choosing a tool prepares each view for it (pointer, colour).
// A release also marks the view drawn, which the window does for every tool.
class DrawingTool
{
public:
    DrawingTool(ToolState& state, QCursor cursor) : m_state(state), m_cursor(std::move(cursor)) {}
    virtual ~DrawingTool() = default;
    DrawingTool(const DrawingTool&) = delete;
    DrawingTool& operator=(const DrawingTool&) = delete;

    // The tool's pointer, and the chosen colour to draw in.
    virtual void prepare(DrawingView& view) const;
    virtual void mousePressed(DrawingView& view, Qt::MouseButton button, QPointF pos);
    virtual void mouseMoved(DrawingView& view, Qt::MouseButtons buttons, QPointF pos);
    virtual void mouseReleased(DrawingView& view, Qt::MouseButton button, QPointF pos);
    // "\b" for Backspace, "\r" for Enter, otherwise the characters typed.
    virtual void keyPressed(const QString& key);
    // The window's half-second timer.
    virtual void tick();

protected:
    ToolState& state() const { return m_state; }
    const QCursor& cursor() const { return m_cursor; }

private:
    ToolState& m_state;
    QCursor m_cursor;
};

} // namespace diagram
