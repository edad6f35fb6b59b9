#pragma once

#include <QColor>
#include <QWidget>

namespace diagram {

// One pen-size dot of the size frame: a filled circle or square whose fill and border
// colours show whether it is the selected size. It takes no mouse input, so a press
// on it reaches the frame that decides which size was chosen.
class DotShape final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DotShape)

public:
    enum class Form
    {
        Circle,
        Square
    };

    DotShape(Form form, QWidget* parent);

    void setColors(const QColor& fill, const QColor& border);
    QColor fillColor() const { return m_fill; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Form m_form;
    QColor m_fill = Qt::black;
    QColor m_border = Qt::black;
};

} // namespace diagram
