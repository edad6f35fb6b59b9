#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QWidget>

class QLabel;

namespace diagram {

// A body view: a persistent image that every drawing operation paints into and that
// the screen shows, plus what floats over it while drawing (the line tool's rubber
// band and the labels of text being typed), which never reaches the image until it
// is committed. The image has a fixed size in logical pixels and mouse positions are
// reported in the same pixels, so a stored drawing never depends on the screen.
// Mouse and key input is passed on as signals; what it means is the window's business.
class DrawingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrawingView)

public:
    // `labelTemplate`: the place of label element 0, the hidden template of typed text.
    DrawingView(QSize size, QRect labelTemplate, QWidget* parent);
    ~DrawingView() override;

    // What is shown and stored: the picture it was given plus all drawing since.
    const QImage& image() const { return m_image; }
    // The picture last given with setPicture (the blank drawing or a stored view).
    const QImage& picture() const { return m_picture; }
    // Replaces everything shown by `picture`, placed at the top left at its own size.
    void setPicture(const QImage& picture);
    // Paints `picture` stretched over the whole view, covering all drawing.
    void paintPicture(const QImage& picture);

    // Drawing properties, as the tools set them.
    void setForeColor(const QColor& color) { m_foreColor = color; }
    QColor foreColor() const { return m_foreColor; }
    void setDrawWidth(int pixels) { m_drawWidth = pixels; }
    int drawWidth() const { return m_drawWidth; }
    void setFontSize(double points) { m_fontSize = points; }
    double fontSize() const { return m_fontSize; }

    // Paints a straight line into the image in the fore colour and draw width.
    void drawLine(QPointF from, QPointF to);
    // Paints `text` into the image with its top left corner at `topLeft`, no background.
    void printText(QPointF topLeft, const QString& text, const QColor& color, double points);

    // The rubber band of the line tool, shown over the image.
    void startBand(QPointF at);
    void moveBandEnd(QPointF to, const QColor& color);
    void hideBand();
    void setBandWidth(int pixels);
    bool bandVisible() const { return m_bandVisible; }
    QLineF band() const { return m_band; }

    // Labels of typed text: element 0 is the hidden template, new ones follow it.
    QLabel* addLabel(QPointF topLeft);
    QLabel* newestLabel() const { return m_labels.constLast(); }
    qsizetype labelCount() const { return m_labels.size(); }
    // Sets a label's text and lets it grow or shrink with it.
    static void setCaption(QLabel* label, const QString& text);

    // The font of typed text at a size in points, sized in pixels so that the label on
    // screen and the text painted into the image match on every screen.
    static QFont textFont(double points);

signals:
    void mouseDown(Qt::MouseButton button, QPointF pos);
    void mouseMove(Qt::MouseButtons buttons, QPointF pos);
    void mouseUp(Qt::MouseButton button, QPointF pos);
    // "\b" for Backspace, "\r" for Enter, otherwise the characters typed.
    void keyPress(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect bandDamage() const;

    QImage m_image;
    QImage m_picture;
    QColor m_foreColor = Qt::black;
    int m_drawWidth = 1;
    double m_fontSize = 8.25;

    QLineF m_band;
    QColor m_bandColor = Qt::black;
    int m_bandWidth = 2;
    bool m_bandVisible = false;

    QList<QLabel*> m_labels;
};

} // namespace diagram
