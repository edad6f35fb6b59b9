/*
 * Runs a typed note through one label held in the shared state. A release creates the label, keys
 * edit its caption, and the half-second tick toggles a trailing caret. endEntry paints the text
 * into the label's parent view and drops the label. Only one note is typed at a time, and the
 * release after it ends it.
 */
#include "diagram/TextTool.h"

#include "diagram/BodyArt.h"
#include "diagram/DrawingView.h"

#include <QLabel>

namespace diagram {
namespace {

constexpr QChar Caret = u'|';

// The caption without the caret, which is never part of the text.
QString typedText(const QLabel& label)
{
    QString caption = label.text();
    if (caption.endsWith(Caret))
        caption.chop(1);
    return caption;
}

DrawingView& viewOf(const QLabel& label)
{
    // Relies on the label's parent widget being the DrawingView that created it through addLabel.
    return *static_cast<DrawingView*>(label.parentWidget());
}

} // namespace

TextTool::TextTool(ToolState& state) : DrawingTool(state, BodyArt::textCursor()) {}

void TextTool::prepare(DrawingView& view) const
{
    view.setDrawWidth(1);
    DrawingTool::prepare(view);
}

void TextTool::mouseReleased(DrawingView& view, Qt::MouseButton, QPointF pos)
{
    if (!state().text)
        state().text = view.addLabel(pos);
    else
        endEntry();
}

void TextTool::keyPressed(const QString& key)
{
    QLabel* label = state().text;
    if (!label)
        return;
    label->setFont(DrawingView::textFont(state().fontSize));
    // The caret is stripped first, so Backspace removes a typed character rather than the caret;
    // the caption is shown caretless until the next tick.
    QString caption = typedText(*label);
    if (key == u"\b") {
        if (!caption.isEmpty())
            caption.chop(1);
    } else if (key != u"\r") {
        // The colour is set on every typed key, so a colour chosen mid-note recolours the whole
        // label.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, state().color);
        label->setPalette(palette);
        caption += key;
    }
    DrawingView::setCaption(label, caption);
}

void TextTool::tick()
{
    QLabel* label = state().text;
    if (!label)
        return;
    QString caption = label->text();
    if (caption.endsWith(Caret))
        caption.chop(1);
    else
        caption += Caret;
    DrawingView::setCaption(label, caption);
}

// The text goes one pixel right and down of the label's corner, where the label
// shows it.
DrawingView* TextTool::endEntry()
{
    QLabel* label = state().text;
    if (!label)
        return nullptr;
    DrawingView& owner = viewOf(*label);
    const QString text = typedText(*label);
    if (!text.isEmpty()) {
        owner.setDrawWidth(1);
        owner.printText(QPointF(label->pos()) + QPointF(1, 1), text, state().color, state().fontSize);
    }
    label->hide();
    state().text = nullptr;
    // An empty note paints nothing and returns nullptr, so the window marks no view drawn.
    return text.isEmpty() ? nullptr : &owner;
}

} // namespace diagram
