#pragma once

#include "diagram/DiagramStore.h"
#include "diagram/DiagramViews.h"
#include "diagram/widgets/DiagramPrinter.h"
#include "diagram/widgets/DiagramSaving.h"
#include "diagram/widgets/DrawingTool.h"
#include "diagram/widgets/EraserTool.h"
#include "diagram/widgets/LineTool.h"
#include "diagram/widgets/PencilTool.h"
#include "diagram/widgets/SurfaceText.h"
#include "diagram/widgets/TextTool.h"

#include <QDialog>

#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace diagram {
class DotShape;
class DrawingView;
} // namespace diagram

// The anatomical diagram window: body views on which injuries are marked, stored
// with the patient and printed. Opened modally by the admission window, which sets
// strIDNum and HospNum before showing it. Every opening is a new window with fresh
// state: pencil, black, pen width 2, text size 10.25, the front-and-back view shown.
class frmAnatomicalDiagram final : public QDialog, public DiagramViews
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAnatomicalDiagram)

    // Declared first: the drawing state of the public surface below names its fields.
    diagram::ToolState m_drawing;

public:
    explicit frmAnatomicalDiagram(QWidget* parent = nullptr);
    ~frmAnatomicalDiagram() override;

    QString strIDNum;
    QString HospNum;

    // The drawing state under the window's own names. The tool and the colour are held
    // as a Tool and a QColor and read and written here as the texts they always were.
    diagram::SurfaceText strTool{[this] { return diagram::toolName(m_drawing.tool); },
                                 [this](const QString& name) { setToolName(name); }};
    diagram::SurfaceText strColor{
        [this] { return colorText(m_drawing.color); },
        [this](const QString& rgbText) { m_drawing.color = colorFromText(rgbText); }};
    qint16& intDrawWidth = m_drawing.drawWidth;
    double& dblFontSize = m_drawing.fontSize;
    double& dblLastX = m_drawing.lastX;
    double& dblLastY = m_drawing.lastY;
    QLabel*& lblText = m_drawing.text;
    // Storage and printing share the flags through flags().
    DiagramFlags state;

    // The drawing state as the tools hold it.
    const diagram::ToolState& drawing() const { return m_drawing; }

    diagram::DrawingView& Picture1() const { return *m_picture1; }
    diagram::DrawingView& Picture2() const { return *m_picture2; }

    // Checks that this window's stores and deletes go through (see DiagramStore::Guard).
    void setStoreGuard(DiagramStore::Guard guard) { m_store.setGuard(std::move(guard)); }

    // The colour that strColor names, and back: decimal RGB with red in the lowest byte.
    static QColor colorFromText(const QString& rgbText);
    static QString colorText(const QColor& color);

    // DiagramViews
    QString admissionNumber() const override { return strIDNum; }
    QString hospitalNumber() const override { return HospNum; }
    DiagramFlags& flags() override { return state; }
    QImage viewImage(DiagramView view) const override;
    void setViewImage(DiagramView view, const QImage& image) override;
    void showBlankDrawing(DiagramView view) override;
    void setWaitCursor(bool on) override;
    void closeWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildToolStrip();
    void wrapToolStrip();
    void buildDotFrame();
    void buildViews();
    void connectHandlers();
    void connectView(diagram::DrawingView* view);
    void fitToScreen();
    void Form_Load();

    // Tools, colours and sizes
    void btnPencil1_Click() { chooseTool(diagram::Tool::Pencil); }
    void btnEraser1_Click() { chooseTool(diagram::Tool::Eraser); }
    void btnText1_Click() { chooseTool(diagram::Tool::Text); }
    void btnLine_Click() { chooseTool(diagram::Tool::Line); }
    void chooseTool(diagram::Tool tool);
    void setToolName(const QString& name);
    void btnBlack1_Click() { chooseColor(Qt::black); }
    void btnRed1_Click() { chooseColor(Qt::red); }
    void chooseColor(const QColor& color);
    void cmdDot_Click(int index);
    void FraOptDot_MouseDown(Qt::MouseButton button, int x, int y);
    void selectDot(int index);

    // Views and Clear
    void cmdFrontBack_Click();
    void cmdSide_Click();
    void cmdClear_Click();

    // Drawing
    void Picture_MouseDown(diagram::DrawingView& view, Qt::MouseButton button, QPointF pos);
    void Picture_MouseMove(diagram::DrawingView& view, Qt::MouseButtons buttons, QPointF pos);
    void Picture_MouseUp(diagram::DrawingView& view, Qt::MouseButton button, QPointF pos);
    void Picture_KeyPress(const QString& key);
    void Timer1_Timer();
    void endTextEntryOnItsView();
    diagram::DrawingTool& currentTool();
    void markDrawn(const diagram::DrawingView& view);

    DiagramView viewOf(const diagram::DrawingView& view) const;
    diagram::DrawingView& view(DiagramView which) const;
    std::array<diagram::DrawingView*, 2> views() const { return {m_picture1, m_picture2}; }

    QWidget* m_client = nullptr;   // the tool strip's part of the client area, always in view
    QWidget* m_viewArea = nullptr; // the views' part, below it, scrolled where the screen is small
    QFrame* Picture3 = nullptr;
    diagram::DrawingView* m_picture1 = nullptr;
    diagram::DrawingView* m_picture2 = nullptr;
    QGroupBox* FraOptDot = nullptr;
    QLabel* lblDot = nullptr;
    std::array<diagram::DotShape*, 8> shpDot{};
    std::array<QPushButton*, 8> cmdDot{};
    QTimer* Timer1 = nullptr;

    diagram::PencilTool m_pencilTool{m_drawing};
    diagram::EraserTool m_eraserTool{m_drawing};
    diagram::TextTool m_textTool{m_drawing};
    diagram::LineTool m_lineTool{m_drawing};
    QImage m_blankFrontBack;
    QImage m_blankSide;
    bool m_loaded = false;
    bool m_waiting = false;
    bool m_closing = false; // closeWindow() is closing the window

    DiagramStore m_store;
    DiagramSaving m_saving;
    DiagramPrinter m_printer;
};
