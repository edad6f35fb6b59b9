/*
 * Checks each drawing tool against a real DrawingView on a plain grey sheet. The tests cover the
 * cursor, ink and width a tool sets when prepared, the pixels a press-move-release drag leaves,
 * and where a typed text note is printed once its entry ends. Bench forwards the view's mouse and
 * key signals to one tool, which shares a ToolState with the test. Expected images are painted by
 * a second view of the same size over the same sheet, so every comparison is pixel for pixel.
 */
#include "diagram/BodyArt.h"
#include "diagram/DrawingTool.h"
#include "diagram/DrawingView.h"
#include "diagram/EraserTool.h"
#include "diagram/LineTool.h"
#include "diagram/PencilTool.h"
#include "diagram/TextTool.h"
#include "resources/ResourcesInit.h"

#include <QLabel>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using diagram::DrawingTool;
using diagram::DrawingView;
using diagram::Tool;
using diagram::ToolState;

// Lets Tool serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Tool)

namespace {

// Every bench and every expected view uses this size and label template, so their images line up
// exactly.
constexpr QSize ViewSize{640, 480};
constexpr QRect LabelTemplate{16, 18, 141, 19};
// Rows for the line and text tools expect lastX/lastY still at this value after a whole drag.
constexpr QPoint Nowhere{0, 0}; // where the last position seen starts

// The tool keeps a reference to `state`, so `state` must outlive it. Tool::Line, and any value the
// switch does not match, falls through to a LineTool.
std::unique_ptr<DrawingTool> makeTool(Tool tool, ToolState& state)
{
    switch (tool) {
    case Tool::Pencil:
        return std::make_unique<diagram::PencilTool>(state);
    case Tool::Eraser:
        return std::make_unique<diagram::EraserTool>(state);
    case Tool::Text:
        return std::make_unique<diagram::TextTool>(state);
    case Tool::Line:
        break;
    }
    return std::make_unique<diagram::LineTool>(state);
}

// A real view on a plain grey sheet (every ink shows on it) with one tool receiving
// its pointer and keys, as the window's current tool does.
struct Bench
{
    // Steps run in order. The state is filled before the tool is built, the sheet is set before
    // prepare() so the tool works on the final picture, and the signals are wired last. The view
    // is a child of `host`, which owns and deletes it. Each connection uses the view as its
    // context, so it is dropped when the view goes.
    explicit Bench(Tool kind, const QColor& color = Qt::black, qint16 width = 2)
    {
        state.tool = kind;
        state.color = color;
        state.drawWidth = width;
        tool = makeTool(kind, state);
        view = new DrawingView(ViewSize, LabelTemplate, &host);
        view->setPicture(sheet());
        tool->prepare(*view);
        // Stands in for the window: each view signal goes straight to the same tool method, with
        // the view passed in.
        QObject::connect(view, &DrawingView::mouseDown, view,
                         [this](Qt::MouseButton b, QPointF p) { tool->mousePressed(*view, b, p); });
        QObject::connect(view, &DrawingView::mouseMove, view,
                         [this](Qt::MouseButtons b, QPointF p) { tool->mouseMoved(*view, b, p); });
        QObject::connect(view, &DrawingView::mouseUp, view,
                         [this](Qt::MouseButton b, QPointF p) { tool->mouseReleased(*view, b, p); });
        QObject::connect(view, &DrawingView::keyPress, view,
                         [this](const QString& k) { tool->keyPressed(k); });
        // The host is shown so that the test events reach a visible widget.
        host.show();
    }

    static QImage sheet()
    {
        QImage plain(ViewSize, QImage::Format_RGB32);
        plain.fill(Qt::gray);
        return plain;
    }

    // The sheet with `lines` drawn by the view itself in `ink` at `width`: what the
    // tool should have painted.
    static QImage withLines(const QList<QLineF>& lines, const QColor& ink, int width)
    {
        // A host of its own, destroyed on return; the image is taken before that.
        QWidget host;
        DrawingView expected(ViewSize, LabelTemplate, &host);
        expected.setPicture(sheet());
        expected.setForeColor(ink);
        expected.setDrawWidth(width);
        for (const QLineF& line : lines)
            expected.drawLine(line.p1(), line.p2());
        return expected.image();
    }

    // A press at the first point, moves through the others, a release at the last; the
    // pointer was seen at the first point just before.
    void drag(const QList<QPoint>& path, Qt::MouseButton button)
    {
        // Sent straight to the view with no button held, so the tool sees the starting point as a
        // plain move before the press.
        QMouseEvent hover(QEvent::MouseMove, path.first(), view->mapToGlobal(path.first()), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &hover);
        QTest::mousePress(view, button, {}, path.first());
        // Moves start at the second point because the press already stands at the first.
        for (qsizetype i = 1; i < path.size(); ++i)
            QTest::mouseMove(view, path[i]);
        QTest::mouseRelease(view, button, {}, path.last());
    }

    // Members are destroyed in reverse order. The tool goes before the state it refers to, and the
    // host, which deletes `view`, goes last.
    QWidget host;
    ToolState state;
    std::unique_ptr<DrawingTool> tool;
    DrawingView* view = nullptr;
};

// Joins consecutive points: four points give three lines, and a path of one or no points gives
// none.
QList<QLineF> segments(const QList<QPoint>& path)
{
    QList<QLineF> lines;
    for (qsizetype i = 1; i < path.size(); ++i)
        lines.append(QLineF(path[i - 1], path[i]));
    return lines;
}

} // namespace

// QTest runs each slot in turn, calling a slot's _data function first to build its rows.
class TestDrawingTools final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void toolPreparesTheView_data();
    void toolPreparesTheView();
    void pressMoveReleasePaintsWhatTheToolDraws_data();
    void pressMoveReleasePaintsWhatTheToolDraws();
    void textNoteIsPaintedWhereItsLabelStands_data();
    void textNoteIsPaintedWhereItsLabelStands();
};

void TestDrawingTools::initTestCase()
{
    // Runs once, before any test.
    resources::init();
}

void TestDrawingTools::toolPreparesTheView_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QCursor>("pointer");
    QTest::addColumn<bool>("paperInk"); // draws in the paper's colour, not the chosen one
    QTest::addColumn<int>("drawWidth"); // -1: the view's width is left as it was
    // Every row starts the view at width 7. A drawWidth of -1 expects 7 to stay, while the text
    // tool sets 1.
    QTest::newRow("pencil red") << Tool::Pencil << QColor(Qt::red) << diagram::BodyArt::pencilCursor()
                                << false << -1;
    QTest::newRow("eraser red") << Tool::Eraser << QColor(Qt::red) << diagram::BodyArt::eraserCursor() << true
                                << -1;
    QTest::newRow("text red") << Tool::Text << QColor(Qt::red) << diagram::BodyArt::textCursor() << false
                              << 1;
    QTest::newRow("text black") << Tool::Text << QColor(Qt::black) << diagram::BodyArt::textCursor() << false
                                << 1;
    QTest::newRow("line red") << Tool::Line << QColor(Qt::red) << QCursor(Qt::ArrowCursor) << false << -1;
}

void TestDrawingTools::toolPreparesTheView()
{
    QFETCH(Tool, tool);
    QFETCH(QColor, color);
    QFETCH(QCursor, pointer);
    QFETCH(bool, paperInk);
    QFETCH(int, drawWidth);
    QWidget host;
    DrawingView view(ViewSize, LabelTemplate, &host);
    // A width no tool chooses, so a tool that leaves the width alone is visible.
    view.setDrawWidth(7);
    ToolState state;
    state.color = color;

    // The tool is a temporary destroyed right after prepare(); only what it left on the view is
    // checked.
    makeTool(tool, state)->prepare(view);

    QCOMPARE(view.cursor().shape(), pointer.shape());
    // Pixmaps are compared through their images, which compares the cursor pictures pixel by
    // pixel.
    QCOMPARE(view.cursor().pixmap().toImage(), pointer.pixmap().toImage());
    // The eraser's ink is the palette's HighlightedText colour, not the chosen colour.
    QCOMPARE(view.foreColor(), paperInk ? view.palette().color(QPalette::HighlightedText) : color);
    QCOMPARE(view.drawWidth(), drawWidth < 0 ? 7 : drawWidth);
}

void TestDrawingTools::pressMoveReleasePaintsWhatTheToolDraws_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("width");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QList<QLineF>>("painted"); // in the ink, at the width
    QTest::addColumn<bool>("paperInk");
    QTest::addColumn<QPoint>("lastSeen");
    QTest::addColumn<bool>("bandStands"); // the rubber band still shows, from the press
    QTest::addColumn<bool>("labelPlaced");

    // Four points, so the pencil and eraser rows expect three segments and the line tool one line
    // from first to last.
    const QList<QPoint> path = {{60, 50}, {180, 70}, {260, 210}, {200, 300}};
    const QLineF firstToLast(path.first(), path.last());
    QTest::newRow("pencil left") << Tool::Pencil << QColor(Qt::black) << 2 << Qt::LeftButton << path
                                 << segments(path) << false << path.last() << false << false;
    QTest::newRow("pencil red 5") << Tool::Pencil << QColor(Qt::red) << 5 << Qt::LeftButton << path
                                  << segments(path) << false << path.last() << false << false;
    QTest::newRow("pencil right") << Tool::Pencil << QColor(Qt::black) << 2 << Qt::RightButton << path
                                  << QList<QLineF>() << false << path.last() << false << false;
    QTest::newRow("eraser left") << Tool::Eraser << QColor(Qt::red) << 8 << Qt::LeftButton << path
                                 << segments(path) << true << path.last() << false << false;
    QTest::newRow("line left") << Tool::Line << QColor(Qt::red) << 4 << Qt::LeftButton << path
                               << QList<QLineF>{firstToLast} << false << Nowhere << false << false;
    // A right drag with the line tool paints nothing and leaves the band standing as a zero-length
    // line at the press point.
    QTest::newRow("line right") << Tool::Line << QColor(Qt::red) << 4 << Qt::RightButton << path
                                << QList<QLineF>() << false << Nowhere << true << false;
    // The text tool places a label at the release point with either button and paints nothing.
    QTest::newRow("text left") << Tool::Text << QColor(Qt::red) << 3 << Qt::LeftButton << path
                               << QList<QLineF>() << false << Nowhere << false << true;
    QTest::newRow("text right") << Tool::Text << QColor(Qt::red) << 3 << Qt::RightButton << path
                                << QList<QLineF>() << false << Nowhere << false << true;
}

void TestDrawingTools::pressMoveReleasePaintsWhatTheToolDraws()
{
    QFETCH(Tool, tool);
    QFETCH(QColor, color);
    QFETCH(int, width);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<QPoint>, path);
    QFETCH(QList<QLineF>, painted);
    QFETCH(bool, paperInk);
    QFETCH(QPoint, lastSeen);
    QFETCH(bool, bandStands);
    QFETCH(bool, labelPlaced);
    // The width is narrowed to qint16 to match Bench, while withLines takes it as int.
    Bench bench(tool, color, qint16(width));
    const QColor ink = paperInk ? bench.view->palette().color(QPalette::HighlightedText) : color;

    bench.drag(path, button);

    // The whole image is compared, so any stray pixel outside the expected lines fails the row.
    QCOMPARE(bench.view->image(), Bench::withLines(painted, ink, width));
    QCOMPARE(QPointF(bench.state.lastX, bench.state.lastY), QPointF(lastSeen));
    QCOMPARE(bench.view->bandVisible(), bandStands);
    if (bandStands)
        QCOMPARE(bench.view->band(), QLineF(path.first(), path.first()));
    QCOMPARE(bench.state.text != nullptr, labelPlaced);
    // The view counts one label before any note exists; a placed note makes two.
    QCOMPARE(bench.view->labelCount(), labelPlaced ? 2 : 1);
    if (labelPlaced)
        QCOMPARE(bench.state.text->pos(), path.last());
}

void TestDrawingTools::textNoteIsPaintedWhereItsLabelStands_data()
{
    // Backspace on an empty note is ignored and "\r" adds no character. With no keys, or all taken
    // back, nothing is printed.
    QTest::addColumn<QStringList>("keys"); // a tick of the caret between every two keys
    QTest::addColumn<QString>("text");
    QTest::newRow("typed") << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"abc"_s;
    QTest::newRow("backspace") << QStringList{u"a"_s, u"b"_s, u"\b"_s, u"d"_s} << u"ad"_s;
    QTest::newRow("backspace on nothing") << QStringList{u"\b"_s, u"x"_s} << u"x"_s;
    QTest::newRow("enter adds nothing") << QStringList{u"a"_s, u"\r"_s, u"b"_s} << u"ab"_s;
    QTest::newRow("a caret alone") << QStringList{} << QString();
    QTest::newRow("all taken back") << QStringList{u"a"_s, u"\b"_s} << QString();
}

void TestDrawingTools::textNoteIsPaintedWhereItsLabelStands()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    // A fractional size checks that the font size reaches printText unrounded.
    constexpr double Points = 14.25;
    const QPoint at(120, 90);
    Bench bench(Tool::Text, Qt::red);
    bench.state.fontSize = Points;
    // The cast holds because makeTool builds a TextTool for Tool::Text.
    auto& textTool = static_cast<diagram::TextTool&>(*bench.tool);

    QTest::mouseClick(bench.view, Qt::LeftButton, {}, at);
    QLabel* label = bench.state.text;
    QVERIFY(label);
    // One tick before the keys and one after each key, so the caret is ticked keys + 1 times; the
    // check below expects the caret mark '|' at the end.
    textTool.tick();
    for (const QString& key : keys) {
        textTool.keyPressed(key);
        textTool.tick();
    }
    QVERIFY(label->text().endsWith(u'|'));
    QCOMPARE(bench.view->image(), Bench::sheet()); // nothing is painted while typing

    // A second click elsewhere ends the entry, and only then is the note painted.
    QTest::mouseClick(bench.view, Qt::LeftButton, {}, {500, 400});

    QWidget host;
    DrawingView expected(ViewSize, LabelTemplate, &host);
    expected.setPicture(Bench::sheet());
    if (!text.isEmpty())
        expected.printText(at + QPoint(1, 1), text, Qt::red, Points);
    QCOMPARE(bench.view->image(), expected.image());
    QVERIFY(!bench.state.text);
    QVERIFY(label->isHidden());
    // Once the entry is over, endEntry() has no label left and returns nullptr.
    QCOMPARE(textTool.endEntry(), nullptr); // the entry is over: nothing is left to paint
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDrawingTools)
#include "tst_drawingtools.moc"
