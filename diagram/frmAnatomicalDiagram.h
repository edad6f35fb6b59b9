#pragma once

#include "diagram/DiagramPrinter.h"
#include "diagram/DiagramSaving.h"
#include "diagram/DiagramStore.h"
#include "diagram/DiagramViews.h"

#include <QCursor>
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

public:
    explicit frmAnatomicalDiagram(QWidget* parent = nullptr);
    ~frmAnatomicalDiagram() override;

    QString strIDNum;
    QString HospNum;

    // The drawing state; storage and printing share the flags through flags().
    QString strTool = QStringLiteral("Pencil"); // "Pencil", "Eraser", "Text" or "Line"
    QString strColor = QStringLiteral("0");     // decimal RGB with red in the lowest byte
    qint16 intDrawWidth = 2;
    double dblFontSize = 10.25;
    double dblLastX = 0;
    double dblLastY = 0;
    QLabel* lblText = nullptr; // the label being typed into, if any
    DiagramFlags state;

    diagram::DrawingView& Picture1() const { return *m_picture1; }
    diagram::DrawingView& Picture2() const { return *m_picture2; }

    // Checks that this window's stores and deletes go through (see DiagramStore::Guard).
    void setStoreGuard(DiagramStore::Guard guard) { m_store.setGuard(std::move(guard)); }

    // The colour that strColor names.
    static QColor colorFromText(const QString& rgbText);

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
    void btnPencil1_Click();
    void btnEraser1_Click();
    void btnText1_Click();
    void btnLine_Click();
    void btnBlack1_Click() { chooseColor(0); }
    void btnRed1_Click() { chooseColor(255); }
    void chooseColor(int rgb);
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
    void commitText(const QColor& color, double points);
    void endTextEntryOnItsView();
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

    QCursor m_pencil;
    QCursor m_eraser;
    QCursor m_text;
    QImage m_blankFrontBack;
    QImage m_blankSide;
    bool m_loaded = false;
    bool m_waiting = false;
    bool m_closing = false; // closeWindow() is closing the window

    DiagramStore m_store;
    DiagramSaving m_saving;
    DiagramPrinter m_printer;
};
