#include "diagram/frmAnatomicalDiagram.h"

#include "diagram/BodyArt.h"
#include "diagram/DotShape.h"
#include "diagram/DrawingView.h"
#include "platform/FormTable.h"
#include "platform/ScrollingForm.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using platform::ControlKind;
using platform::ControlSpec;
using platform::FontSpec;
namespace twips = platform::twips;

namespace {

constexpr FontSpec Arial975{u"Arial", 9.75};
constexpr FontSpec Arial975Bold{u"Arial", 9.75, true};

// The tool strip and the hidden size buttons, in twips relative to their container.
constexpr ControlSpec Layout[] = {
    {u"Label3", u"Picture3", ControlKind::Label, u"Tools", 0, 0, 3525, 255, -1, Arial975Bold},
    {u"btnEraser1", u"Picture3", ControlKind::Button, u"&E", 0, 240, 375, 705, 0},
    {u"btnText1", u"Picture3", ControlKind::Button, u"&T", 360, 240, 405, 705, 1},
    {u"btnPencil1", u"Picture3", ControlKind::Button, u"&D", 750, 240, 375, 705, 2},
    {u"btnLine", u"Picture3", ControlKind::Button, u"&W", 1110, 240, 375, 705, 3},
    {u"btnRed1", u"Picture3", ControlKind::Button, u"&R", 1470, 240, 375, 705, 4},
    {u"btnBlack1", u"Picture3", ControlKind::Button, u"&B", 1830, 240, 375, 705, 5},
    {u"FraOptDot", u"Picture3", ControlKind::Frame, u"", 2190, 180, 1335, 765},
    {u"lblDot", u"FraOptDot", ControlKind::Label, u"", 390, 180, 255, 255},
    {u"cmdClear", u"Picture3", ControlKind::Button, u"&Clear", 3630, 300, 1515, 615, 6, Arial975},
    {u"cmdFrontBack", u"Picture3", ControlKind::Button, u"&Front and Back", 5130, 300, 1515, 615, 7,
     Arial975},
    {u"cmdSide", u"Picture3", ControlKind::Button, u"&Left and Right", 6630, 300, 1515, 615, 8, Arial975},
    {u"cmdSave", u"Picture3", ControlKind::Button, u"&Save", 8280, 60, 2505, 525, 9, Arial975},
    {u"cmdPrintFrontBack", u"Picture3", ControlKind::Button, u"Print Front and Back Views Only", 8280, 570,
     2505, 345, 10},
    {u"cmdSavePrintClose", u"Picture3", ControlKind::Button, u"S&ave Print && Close", 10770, 60, 2265, 525,
     11, Arial975},
    {u"cmdPrintSide", u"Picture3", ControlKind::Button, u"Print Side Views Only", 10770, 570, 2265, 345, 12},
    {u"cmdExit", u"Picture3", ControlKind::Button, u"E&xit", 13170, 60, 1515, 855, 13, Arial975},
    // Below the visible client area: they exist for their access keys Alt+1 to Alt+8.
    {u"cmdDot(0)", u"", ControlKind::Button, u"&1", 7770, 14730, 405, 375},
    {u"cmdDot(1)", u"", ControlKind::Button, u"&2", 8160, 14760, 405, 375},
    {u"cmdDot(2)", u"", ControlKind::Button, u"&3", 8550, 14760, 405, 375},
    {u"cmdDot(3)", u"", ControlKind::Button, u"&4", 8940, 14760, 405, 375},
    {u"cmdDot(4)", u"", ControlKind::Button, u"&5", 9330, 14760, 405, 375},
    {u"cmdDot(5)", u"", ControlKind::Button, u"&6", 9720, 14760, 405, 375},
    {u"cmdDot(6)", u"", ControlKind::Button, u"&7", 10110, 14760, 405, 375},
    {u"cmdDot(7)", u"", ControlKind::Button, u"&8", 10500, 14760, 405, 375},
};

// The tool and colour buttons show only their bitmaps; their captions are access keys.
struct GraphicalButton
{
    QStringView name;
    QStringView bitmap;
    QSize bitmapSize;
    QStringView tip;
};
constexpr GraphicalButton GraphicalButtons[] = {
    {u"btnEraser1", u"eraser", {22, 22}, u"Eraser (Alt+E)"},
    {u"btnText1", u"text", {23, 22}, u"Text (Alt+T)"},
    {u"btnPencil1", u"pencil", {22, 22}, u"Pencil (Alt+D)"},
    {u"btnLine", u"line", {22, 22}, u"Straight line (Alt+W)"},
    {u"btnRed1", u"red", {26, 22}, u"Red (Alt+R)"},
    {u"btnBlack1", u"black", {26, 23}, u"Black (Alt+B)"},
};

// The pen sizes: each dot's cell in the size frame (twips, relative to the frame),
// where the marker goes, and the text size that comes with it. Pen width is index + 1.
struct DotCell
{
    int top, bottom, left, right;
    int markerLeft, markerTop;
    double fontSize;
    bool contains(int x, int y) const { return y >= top && y < bottom && x >= left && x < right; }
};
constexpr std::array<DotCell, 8> DotCells = {{
    {180, 420, 120, 360, 120, 180, 8.25},
    {180, 420, 390, 630, 390, 180, 10.25},
    {180, 420, 660, 900, 660, 180, 12.25},
    {180, 420, 930, 1170, 930, 180, 14.25},
    {450, 750, 120, 360, 120, 450, 16.25},
    {450, 750, 390, 630, 390, 450, 18.25},
    {450, 750, 660, 900, 660, 450, 20.25},
    {450, 750, 930, 1170, 930, 450, 24.25},
}};

// Where Alt+1 .. Alt+8 press on the size frame: a point inside each dot's cell.
constexpr std::array<QPoint, 8> DotKeyPoints = {{
    {359, 359},
    {629, 359},
    {899, 359},
    {1169, 359},
    {121, 749},
    {391, 749},
    {661, 749},
    {931, 749},
}};

// The dots drawn in the size frame, growing from 2 to 9 pixels; the fourth is square.
constexpr std::array<QRect, 8> DotShapes = {{
    {240, 300, 30, 30},
    {510, 300, 45, 45},
    {750, 300, 60, 60},
    {1020, 300, 75, 75},
    {210, 540, 90, 90},
    {480, 540, 105, 105},
    {720, 540, 120, 120},
    {990, 540, 135, 135},
}};
constexpr int SquareDot = 3;
constexpr int DotAtOpening = 1;

// A rubber band line's width before a size is chosen.
constexpr int BandWidthAtOpening = 2;

constexpr int ClientWidth = 15060;
constexpr int ClientHeight = 12420;
constexpr QRect ToolStrip{0, 0, 15000, 1035};
constexpr QRect ViewPlace{0, 1110, 15000, 11280};
// Where the strip breaks on a narrow screen: the controls from Save on (left edge at
// 8280 and beyond) move to a second row, under the tools, and the strip narrows to
// the first row.
constexpr int SecondRowFrom = 8280;
constexpr QPoint SecondRowShift{120 - SecondRowFrom, 960};
constexpr QRect FrontBackLabelTemplate{240, 270, 2115, 285};
constexpr QRect SideLabelTemplate{420, 1110, 1155, 435};

QRect pixels(const QRect& t)
{
    return twips::rect(t.x(), t.y(), t.width(), t.height());
}

} // namespace

frmAnatomicalDiagram::frmAnatomicalDiagram(QWidget* parent)
    : QDialog(parent), m_store(*this), m_saving(*this, m_store), m_printer(*this, m_store, m_saving)
{
    setWindowTitle(u"Anatomical Diagram"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(diagram::BodyArt::windowIcon());
    QFont windowFont(u"Arial"_s);
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);

    m_blankFrontBack = diagram::BodyArt::frontBack();
    m_blankSide = diagram::BodyArt::side();

    buildControls();
    connectHandlers();
    fitToScreen();
    Form_Load();
}

frmAnatomicalDiagram::~frmAnatomicalDiagram()
{
    setWaitCursor(false);
}

void frmAnatomicalDiagram::buildControls()
{
    // The client area in two parts: the tool strip, which stays in view, above the
    // views, which scroll where the screen is too small for them.
    m_client = new QWidget(this);
    m_client->setFixedSize(twips::size(ClientWidth, ViewPlace.top()));
    m_viewArea = new QWidget(this);
    m_viewArea->setFixedSize(twips::size(ClientWidth, ClientHeight - ViewPlace.top()));

    Picture3 = new QFrame(m_client);
    Picture3->setObjectName(u"Picture3"_s);
    Picture3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture3->setGeometry(pixels(ToolStrip));

    const auto controls = platform::FormTable::build(m_client, Layout, {{u"Picture3"_s, Picture3}});
    FraOptDot = platform::FormTable::get<QGroupBox>(controls, u"FraOptDot"_s);
    lblDot = platform::FormTable::get<QLabel>(controls, u"lblDot"_s);
    for (int i = 0; i < int(cmdDot.size()); ++i)
        cmdDot[i] = platform::FormTable::get<QPushButton>(controls, u"cmdDot(%1)"_s.arg(i));
    platform::FormTable::get<QLabel>(controls, u"Label3"_s)->setAlignment(Qt::AlignCenter);

    // Buttons only act when clicked or by their access key; Enter on a view must not
    // press a default button while the nurse types a note.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    buildToolStrip();
    if (!platform::ScrollingForm::fitsAcross(*this, m_client->width()))
        wrapToolStrip();
    buildDotFrame();
    buildViews();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    Timer1->start();
}

void frmAnatomicalDiagram::buildToolStrip()
{
    for (const GraphicalButton& spec : GraphicalButtons) {
        auto* button = m_client->findChild<QPushButton*>(spec.name.toString());
        const QKeySequence accessKey = QKeySequence::mnemonic(button->text());
        button->setText(QString());
        button->setShortcut(accessKey); // after setText, which resets it
        button->setIcon(diagram::BodyArt::buttonIcon(spec.bitmap));
        button->setIconSize(spec.bitmapSize);
        button->setToolTip(spec.tip.toString());
    }
}

// On a screen narrower than the strip, Save, the print buttons and Exit move to a
// second row under the tools, so that every button stays on the screen.
void frmAnatomicalDiagram::wrapToolStrip()
{
    for (const ControlSpec& spec : Layout) {
        if (spec.parent != u"Picture3" || spec.left < SecondRowFrom)
            continue;
        const QRect place(spec.left, spec.top, spec.width, spec.height);
        Picture3->findChild<QWidget*>(spec.name.toString())
            ->setGeometry(pixels(place.translated(SecondRowShift)));
    }
    const QRect strip(ToolStrip.topLeft(), QSize(SecondRowFrom, ToolStrip.height() + SecondRowShift.y()));
    Picture3->setGeometry(pixels(strip));
    m_client->setFixedSize(twips::size(strip.width(), ViewPlace.top() + SecondRowShift.y()));
}

void frmAnatomicalDiagram::buildDotFrame()
{
    for (int i = 0; i < int(shpDot.size()); ++i) {
        using Form = diagram::DotShape::Form;
        shpDot[i] = new diagram::DotShape(i == SquareDot ? Form::Square : Form::Circle, FraOptDot);
        shpDot[i]->setObjectName(u"shpDot(%1)"_s.arg(i));
        shpDot[i]->setGeometry(pixels(DotShapes[i]));
    }
    lblDot->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblDot->setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach the frame
    lblDot->raise();
    FraOptDot->installEventFilter(this);
    shpDot[DotAtOpening]->setColors(Qt::white, Qt::white);
}

void frmAnatomicalDiagram::buildViews()
{
    // The side view shares the place and size of the front-and-back view, and both
    // images keep that size in logical pixels whatever the screen.
    const QRect place = pixels(ViewPlace.translated(0, -ViewPlace.top()));
    m_picture1 = new diagram::DrawingView(place.size(), pixels(FrontBackLabelTemplate), m_viewArea);
    m_picture2 = new diagram::DrawingView(place.size(), pixels(SideLabelTemplate), m_viewArea);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture2->setObjectName(u"Picture2"_s);
    for (diagram::DrawingView* v : views())
        v->move(place.topLeft());
    m_picture2->hide();
}

void frmAnatomicalDiagram::connectHandlers()
{
    const auto onClick = [this](const QString& name, auto handler) {
        connect(m_client->findChild<QPushButton*>(name), &QPushButton::clicked, this, handler);
    };
    onClick(u"btnPencil1"_s, [this] { btnPencil1_Click(); });
    onClick(u"btnEraser1"_s, [this] { btnEraser1_Click(); });
    onClick(u"btnText1"_s, [this] { btnText1_Click(); });
    onClick(u"btnLine"_s, [this] { btnLine_Click(); });
    onClick(u"btnRed1"_s, [this] { btnRed1_Click(); });
    onClick(u"btnBlack1"_s, [this] { btnBlack1_Click(); });
    onClick(u"cmdFrontBack"_s, [this] { cmdFrontBack_Click(); });
    onClick(u"cmdSide"_s, [this] { cmdSide_Click(); });
    onClick(u"cmdClear"_s, [this] { cmdClear_Click(); });
    // A note still being typed belongs to the drawing: it is painted in before the
    // views are stored or printed, or it would be lost with a saved-looking window.
    const auto withTextEnded = [this](auto handler) {
        return [this, handler] {
            endTextEntryOnItsView();
            handler();
        };
    };
    onClick(u"cmdSave"_s, withTextEnded([this] { m_saving.cmdSave_Click(); }));
    onClick(u"cmdExit"_s, withTextEnded([this] { m_saving.cmdExit_Click(); }));
    onClick(u"cmdPrintFrontBack"_s, withTextEnded([this] { m_printer.cmdPrintFrontBack_Click(); }));
    onClick(u"cmdPrintSide"_s, withTextEnded([this] { m_printer.cmdPrintSide_Click(); }));
    onClick(u"cmdSavePrintClose"_s, withTextEnded([this] { m_printer.cmdSavePrintClose_Click(); }));
    for (int i = 0; i < int(cmdDot.size()); ++i)
        connect(cmdDot[i], &QPushButton::clicked, this, [this, i] { cmdDot_Click(i); });
    for (diagram::DrawingView* v : views())
        connectView(v);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

void frmAnatomicalDiagram::connectView(diagram::DrawingView* v)
{
    using diagram::DrawingView;
    connect(v, &DrawingView::mouseDown, this,
            [this, v](Qt::MouseButton button, QPointF pos) { Picture_MouseDown(*v, button, pos); });
    connect(v, &DrawingView::mouseMove, this,
            [this, v](Qt::MouseButtons buttons, QPointF pos) { Picture_MouseMove(*v, buttons, pos); });
    connect(v, &DrawingView::mouseUp, this,
            [this, v](Qt::MouseButton button, QPointF pos) { Picture_MouseUp(*v, button, pos); });
    connect(v, &DrawingView::keyPress, this, [this](const QString& key) { Picture_KeyPress(key); });
}

// On a screen too small for the window (a ward laptop) the views scroll instead of
// shrinking, so they are never scaled and a mouse position is always the image pixel
// under the pointer; the tool strip stays above them.
void frmAnatomicalDiagram::fitToScreen()
{
    platform::ScrollingForm::install(this, m_viewArea, m_client);
}

// The blank drawings and the opening tool, colour and size. Stored views replace the
// blanks when the window is first shown, since the opener names the admission only
// after construction.
void frmAnatomicalDiagram::Form_Load()
{
    for (diagram::DrawingView* v : views()) {
        const QImage& blank = v == m_picture1 ? m_blankFrontBack : m_blankSide;
        v->setPicture(blank);
        v->paintPicture(blank);
        v->setBandWidth(BandWidthAtOpening);
        v->setFontSize(dblFontSize);
    }
    btnPencil1_Click();
    selectDot(DotAtOpening);
}

void frmAnatomicalDiagram::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The opener sets the admission only after construction; without one there is
    // nothing stored to show.
    if (strIDNum.isEmpty())
        return;
    // The views are in place before the first paint; what could not be read is told
    // once, over the window, when it is on the screen.
    const QList<DiagramView> unreadable = m_saving.LoadStoredViews();
    if (!unreadable.isEmpty())
        QTimer::singleShot(0, this, [unreadable] { DiagramSaving::tellUnreadable(unreadable); });
}

void frmAnatomicalDiagram::keyPressEvent(QKeyEvent* event)
{
    // The window has no Cancel button: Escape must not close it and lose the drawing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmAnatomicalDiagram::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FraOptDot && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        FraOptDot_MouseDown(press->button(), twips::fromPixels(at.x()), twips::fromPixels(at.y()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QColor frmAnatomicalDiagram::colorFromText(const QString& rgbText)
{
    const uint rgb = rgbText.toUInt();
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QString frmAnatomicalDiagram::colorText(const QColor& color)
{
    return QString::number(uint(color.red()) | uint(color.green()) << 8 | uint(color.blue()) << 16);
}

// ---- Tools, colours and sizes ----

void frmAnatomicalDiagram::chooseTool(diagram::Tool tool)
{
    m_drawing.tool = tool;
    for (diagram::DrawingView* v : views())
        currentTool().prepare(*v);
}

// Like a plain assignment, it changes only which tool acts, not how the views are
// prepared; a name of no tool leaves the tool as it is.
void frmAnatomicalDiagram::setToolName(const QString& name)
{
    if (const std::optional<diagram::Tool> tool = diagram::toolNamed(name))
        m_drawing.tool = *tool;
}

// The colour changes; the tool stays, with its own pointer and colour rule.
void frmAnatomicalDiagram::chooseColor(const QColor& color)
{
    m_drawing.color = color;
    chooseTool(m_drawing.tool);
}

void frmAnatomicalDiagram::cmdDot_Click(int index)
{
    const QPoint at = DotKeyPoints[index];
    FraOptDot_MouseDown(Qt::LeftButton, at.x(), at.y());
}

void frmAnatomicalDiagram::FraOptDot_MouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::LeftButton)
        return;
    const auto cell =
        std::find_if(DotCells.begin(), DotCells.end(), [x, y](const DotCell& c) { return c.contains(x, y); });
    if (cell != DotCells.end())
        selectDot(int(cell - DotCells.begin()));
}

void frmAnatomicalDiagram::selectDot(int index)
{
    const DotCell& cell = DotCells[index];
    for (diagram::DotShape* dot : shpDot)
        dot->setColors(Qt::black, Qt::black);
    lblDot->move(twips::rect(cell.markerLeft, cell.markerTop, 0, 0).topLeft());
    dblFontSize = cell.fontSize;
    shpDot[index]->setColors(Qt::white, Qt::white);
    intDrawWidth = qint16(index + 1);
    for (diagram::DrawingView* v : views()) {
        v->setBandWidth(intDrawWidth);
        v->setFontSize(dblFontSize);
        v->setDrawWidth(intDrawWidth);
    }
}

// ---- Views and Clear ----

void frmAnatomicalDiagram::cmdFrontBack_Click()
{
    endTextEntryOnItsView();
    m_picture1->show();
    m_picture2->hide();
}

void frmAnatomicalDiagram::cmdSide_Click()
{
    endTextEntryOnItsView();
    m_picture2->show();
    m_picture1->hide();
}

void frmAnatomicalDiagram::cmdClear_Click()
{
    const DiagramView visible = m_picture1->isHidden() ? DiagramView::Side : DiagramView::FrontBack;
    state.changed(visible) = false;
    state.cleared(visible) = true;
    showBlankDrawing(visible);
}

// ---- Drawing ----

void frmAnatomicalDiagram::Picture_MouseDown(diagram::DrawingView& v, Qt::MouseButton button, QPointF pos)
{
    currentTool().mousePressed(v, button, pos);
}

void frmAnatomicalDiagram::Picture_MouseMove(diagram::DrawingView& v, Qt::MouseButtons buttons, QPointF pos)
{
    currentTool().mouseMoved(v, buttons, pos);
}

// Every release marks its view drawn, whatever the tool and the button.
void frmAnatomicalDiagram::Picture_MouseUp(diagram::DrawingView& v, Qt::MouseButton button, QPointF pos)
{
    markDrawn(v);
    currentTool().mouseReleased(v, button, pos);
}

void frmAnatomicalDiagram::Picture_KeyPress(const QString& key)
{
    currentTool().keyPressed(key);
}

void frmAnatomicalDiagram::Timer1_Timer()
{
    currentTool().tick();
}

diagram::DrawingTool& frmAnatomicalDiagram::currentTool()
{
    switch (m_drawing.tool) {
    case diagram::Tool::Pencil:
        return m_pencilTool;
    case diagram::Tool::Eraser:
        return m_eraserTool;
    case diagram::Tool::Text:
        return m_textTool;
    case diagram::Tool::Line:
        break;
    }
    return m_lineTool;
}

// A text entry in progress when the nurse switches views, stores or prints is
// committed to the view it was typed on, so no text lands on the other view and no
// label stays floating over a hidden view.
void frmAnatomicalDiagram::endTextEntryOnItsView()
{
    if (const diagram::DrawingView* painted = m_textTool.endEntry())
        markDrawn(*painted);
}

void frmAnatomicalDiagram::markDrawn(const diagram::DrawingView& v)
{
    const DiagramView which = viewOf(v);
    state.changed(which) = true;
    state.cleared(which) = false;
}

// ---- What storage and printing use ----

DiagramView frmAnatomicalDiagram::viewOf(const diagram::DrawingView& v) const
{
    return &v == m_picture1 ? DiagramView::FrontBack : DiagramView::Side;
}

diagram::DrawingView& frmAnatomicalDiagram::view(DiagramView which) const
{
    return which == DiagramView::FrontBack ? *m_picture1 : *m_picture2;
}

QImage frmAnatomicalDiagram::viewImage(DiagramView which) const
{
    return view(which).image();
}

void frmAnatomicalDiagram::setViewImage(DiagramView which, const QImage& image)
{
    view(which).setPicture(image);
}

void frmAnatomicalDiagram::showBlankDrawing(DiagramView which)
{
    view(which).paintPicture(which == DiagramView::FrontBack ? m_blankFrontBack : m_blankSide);
}

// The hourglass shows over the views too, whose tool pointers would hide a window pointer.
// The pointer changes at once; no events run meanwhile, so no click can act while a view
// is stored or printed.
void frmAnatomicalDiagram::setWaitCursor(bool on)
{
    if (on == m_waiting)
        return;
    m_waiting = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmAnatomicalDiagram::closeWindow()
{
    const QScopedValueRollback closing(m_closing, true);
    done(QDialog::Accepted);
}

// The title bar's close box (or the window menu's Close) asks what Exit asks; only
// Exit's answer closes the window.
void frmAnatomicalDiagram::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    endTextEntryOnItsView();
    m_saving.cmdExit_Click();
}
