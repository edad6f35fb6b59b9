/*
 * Keeps each view's drawing in an offscreen image. drawLine and printText paint into it and
 * repaint only the area they touched, while setPicture and paintPicture replace it wholesale.
 * paintEvent copies the dirty part of the image to the screen and then draws the rubber band over
 * it. The band and the labels are never painted into the image. Input events are re-emitted as
 * signals, with keys reduced to "\b", "\r" or printable text.
 */
#include "diagram/widgets/DrawingView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace diagram {
namespace {

// Every label made by makeLabel uses this size, whatever size the view's fontSize holds.
constexpr double TemplatePoints = 8.25;

// The area a line of that width can touch, with a pixel to spare for rounding.
QRect lineDamage(QPointF from, QPointF to, int width)
{
    // For example, with width 2 the pad is 3, and a line from (10,10) to (20,5) normalises to x 10
    // to 20 and y 5 to 10. This gives a damage rectangle at (7,2) of size 16 by 11.
    const int pad = width / 2 + 2;
    return QRectF(from, to).normalized().toAlignedRect().adjusted(-pad, -pad, pad, pad);
}

QLabel* makeLabel(QWidget* view, QPoint topLeft, const QColor& color)
{
    auto* label = new QLabel(view);
    label->setAttribute(Qt::WA_TransparentForMouseEvents); // a click on the text still reaches the view
    label->setAutoFillBackground(false);
    label->setFont(DrawingView::textFont(TemplatePoints));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->move(topLeft);
    // An empty caption shrinks the new label to no text; the constructor then resizes the template
    // to its own rectangle.
    DrawingView::setCaption(label, QString());
    return label;
}

} // namespace

DrawingView::DrawingView(QSize size, QRect labelTemplate, QWidget* parent)
    : QWidget(parent), m_image(size, QImage::Format_RGB32)
{
    // The widget's fixed size equals the image, so paintEvent covers every pixel it is asked for,
    // and Qt can skip erasing the background.
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(size);
    // Tracking makes mouseMove fire even with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    m_image.fill(Qt::black);

    // The hidden template stays as element 0, so the label list is never empty and newestLabel
    // always has a label to return.
    QLabel* first = makeLabel(this, labelTemplate.topLeft(), Qt::black);
    first->resize(labelTemplate.size());
    first->hide();
    m_labels.append(first);
}

DrawingView::~DrawingView() = default;

void DrawingView::setPicture(const QImage& picture)
{
    m_picture = picture;
    // Filling first leaves black wherever a smaller picture does not reach.
    m_image.fill(Qt::black);
    QPainter painter(&m_image);
    painter.drawImage(QPoint(0, 0), picture);
    painter.end();
    update();
}

void DrawingView::paintPicture(const QImage& picture)
{
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Unlike setPicture, this scales the picture to the whole image and leaves m_picture as it
    // was.
    painter.drawImage(m_image.rect(), picture);
    painter.end();
    update();
}

void DrawingView::drawLine(QPointF from, QPointF to)
{
    QPainter painter(&m_image);
    painter.setPen(QPen(m_foreColor, m_drawWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    painter.end();
    update(lineDamage(from, to, m_drawWidth));
}

void DrawingView::printText(QPointF topLeft, const QString& text, const QColor& color, double points)
{
    const QFont font = textFont(points);
    // The area is measured with the same font used for painting, so the repaint below covers the
    // text with two pixels to spare.
    const QRect area(topLeft.toPoint(), QFontMetrics(font).size(Qt::TextSingleLine, text));
    QPainter painter(&m_image);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.end();
    update(area.adjusted(-2, -2, 2, 2));
}

void DrawingView::startBand(QPointF at)
{
    // Invalidating the old area before the change and the new area after it erases the previous
    // band from the screen and shows the new one.
    update(bandDamage());
    m_band = QLineF(at, at);
    m_bandVisible = true;
    update(bandDamage());
}

void DrawingView::moveBandEnd(QPointF to, const QColor& color)
{
    update(bandDamage());
    m_band.setP2(to);
    m_bandColor = color;
    update(bandDamage());
}

void DrawingView::hideBand()
{
    // The line itself is kept, so band() still returns the last band after it is hidden.
    m_bandVisible = false;
    update(bandDamage());
}

void DrawingView::setBandWidth(int pixels)
{
    update(bandDamage());
    m_bandWidth = pixels;
    update(bandDamage());
}

QRect DrawingView::bandDamage() const
{
    return lineDamage(m_band.p1(), m_band.p2(), m_bandWidth);
}

QLabel* DrawingView::addLabel(QPointF topLeft)
{
    // New labels are always black and at the template size, whatever the view's fore colour or
    // font size.
    QLabel* label = makeLabel(this, topLeft.toPoint(), Qt::black);
    label->show();
    m_labels.append(label);
    return label;
}

void DrawingView::setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QFont DrawingView::textFont(double points)
{
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    // Typed marks are drawn without smoothing, in exactly the colour chosen.
    font.setStyleStrategy(QFont::NoAntialias);
    // For example, 8.25 points gives 8.25 × 96 / 72 = 11 pixels, and 10.25 gives 13.67, which
    // rounds to 14. The size never drops below 1.
    font.setPixelSize(std::max(1, qRound(points * 96.0 / 72.0)));
    return font;
}

void DrawingView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Only the dirty part of the image is copied. The band is drawn on top whenever it is visible,
    // and painting stays limited to the repaint region.
    painter.drawImage(dirty, m_image, dirty);
    if (m_bandVisible) {
        painter.setPen(QPen(m_bandColor, m_bandWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m_band);
    }
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->position());
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    // A move reports every button held at that moment, while a press or release reports only the
    // one button that changed.
    emit mouseMove(event->buttons(), event->position());
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseUp(event->button(), event->position());
}

void DrawingView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        emit keyPress(u"\b"_s);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit keyPress(u"\r"_s);
        break;
    default: {
        QString text = event->text();
        // Control characters such as Tab or Escape are removed, so they produce no keyPress.
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (!text.isEmpty())
            emit keyPress(text);
    }
    }
    // The view keeps every key it gets: Enter or Escape must not reach the dialog's
    // default-button and close handling while the nurse types a note.
    event->accept();
}

} // namespace diagram
