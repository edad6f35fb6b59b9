/*
 * Widget tests for frmAnatomicalDiagram, whose two DrawingView pictures (Picture1 for front and
 * back, Picture2 for the side) take pencil, eraser, line and text marks in a chosen colour and in
 * a size picked from an eight-cell dot frame. Each test opens a window, clicks buttons by object
 * name and drives the views with synthetic mouse and key events. It then compares view pixels with
 * a plain sheet laid down before drawing, and checks the window's changed, cleared and unsaved
 * flags. changedPixels, verifyStroke and written turn a drawing into exact pixel checks. Tests
 * that load or save run on a FakeCurrentUser session over a fresh SQLite database, and MsgBox is
 * scripted, so shown messages are collected and answers are queued.
 */
#include "components/Session.h"
#include "diagram/widgets/DotShape.h"
#include "diagram/widgets/DrawingView.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "platform/Twips.h"
#include "platform/widgets/MsgBox.h"
#include "resources/ResourcesInit.h"
#include "tests/support/FakeCurrentUser.h"
#include "tests/support/NurseSession.h"
#include "tests/support/TestDatabase.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using diagram::DrawingView;
using diagram::Tool;

Q_DECLARE_METATYPE(Tool)

namespace {

// Text point size for each of the eight dot cells, in cell order. The tests expect cell i to set a
// draw width of i+1 pixels and a text size of TextSizes[i]: cell 7, for example, gives width 8 and
// 24.25 points.
constexpr std::array<double, 8> TextSizes = {8.25, 10.25, 12.25, 14.25, 16.25, 18.25, 20.25, 24.25};

// An empty idNum gives an admission with nothing stored, so both views show their blank body
// drawings. A failed exposure only warns, so the test goes on and fails on its own checks.
std::unique_ptr<frmAnatomicalDiagram> openWindow(const QString& idNum = {})
{
    auto w = std::make_unique<frmAnatomicalDiagram>();
    w->strIDNum = idNum; // as the opener does, before the window is shown
    w->HospNum = u"H-%1"_s.arg(idNum);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("diagram window not exposed");
    return w;
}

void click(frmAnatomicalDiagram& w, const QString& button)
{
    auto* b = w.findChild<QPushButton*>(button);
    // A failed QVERIFY2 returns from this helper only; QTest still records the failure, and the
    // calling test carries on.
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// A plain sheet under the drawing, so every mark shows as a change of colour.
void sheet(DrawingView& view, const QColor& color)
{
    // The plain image has the view's own size, so setPicture replaces the body drawing entirely
    // and every pixel starts at one known colour.
    QImage plain(view.image().size(), QImage::Format_RGB32);
    plain.fill(color);
    view.setPicture(plain);
}

// A move without a button: QTest only simulates moves with a button held.
void hover(DrawingView& view, QPoint at)
{
    // sendEvent delivers the move at once, so the view has seen the pointer there before any press
    // that follows.
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
}

void drag(DrawingView& view, const QList<QPoint>& path, Qt::MouseButton button = Qt::LeftButton)
{
    // Hovering at the start first makes the stroke begin there, not at wherever the pointer was
    // last seen.
    hover(view, path.first());
    QTest::mousePress(&view, button, {}, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        QTest::mouseMove(&view, path[i]);
    QTest::mouseRelease(&view, button, {}, path.last());
}

// Walks every pixel of after and reads the same place in before; both images are expected to have
// the same size.
QList<QPoint> changedPixels(const QImage& before, const QImage& after)
{
    QList<QPoint> changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed.append({x, y});
    return changed;
}

QRect boundingBox(const QList<QPoint>& points)
{
    // Unites a 1x1 rectangle per point; an empty list gives a null QRect.
    QRect box;
    for (const QPoint& p : points)
        box |= QRect(p, QSize(1, 1));
    return box;
}

// Projects p onto the segment and clamps t to [0, 1], so points beyond an end are measured to that
// end. For (0,0)-(10,0) and p = (15,3), t = 1.5 clamps to 1 and the distance from (10,0) is about
// 5.83. A zero-length segment uses t = 0, the distance to its one point.
double distanceToSegment(QPointF p, QLineF segment)
{
    const QPointF d = segment.p2() - segment.p1();
    const double lengthSquared = QPointF::dotProduct(d, d);
    const double t = lengthSquared == 0
                         ? 0
                         : std::clamp(QPointF::dotProduct(p - segment.p1(), d) / lengthSquared, 0.0, 1.0);
    return QLineF(p, segment.p1() + t * d).length();
}

double distanceToPath(QPointF p, const QList<QPoint>& path)
{
    // A path of fewer than two points has no segment, so the result stays at the largest double
    // and any tolerance check against it fails.
    double best = std::numeric_limits<double>::max();
    for (qsizetype i = 1; i < path.size(); ++i)
        best = std::min(best, distanceToSegment(p, QLineF(path[i - 1], path[i])));
    return best;
}

// The length of the run of `color` pixels crossing a horizontal stroke at column x.
int verticalRun(const QImage& image, int x, int y, QRgb color)
{
    // Grows up and down from (x, y) while the pixels match. If the colour is on rows 199 and 200
    // and y is 200, top is 199, bottom is 200 and the run is 2. It is 0 when (x, y) itself has
    // another colour.
    int top = y;
    while (top > 0 && image.pixel(x, top - 1) == color)
        --top;
    int bottom = y;
    while (bottom + 1 < image.height() && image.pixel(x, bottom + 1) == color)
        ++bottom;
    return image.pixel(x, y) == color ? bottom - top + 1 : 0;
}

// Checks that a stroke of `width` pixels in `color` covers `path` and nothing else.
void verifyStroke(const QImage& before, const QImage& after, const QList<QPoint>& path, QRgb color, int width)
{
    const QList<QPoint> changed = changedPixels(before, after);
    QVERIFY(!changed.isEmpty());
    for (const QPoint& p : changed) {
        QCOMPARE(after.pixel(p), color);
        // The tolerance is half the pen width plus a pixel for rounding: a 5-pixel stroke accepts
        // ink up to 3.5 pixels from the path.
        QVERIFY2(distanceToPath(p, path) <= width / 2.0 + 1,
                 qPrintable(u"stray pixel at %1,%2"_s.arg(p.x()).arg(p.y())));
    }
    // The stroke is unbroken: every point along the path has ink within a pixel.
    for (qsizetype i = 1; i < path.size(); ++i)
        for (double t = 0; t <= 1; t += 0.05) {
            // Each segment is sampled at steps of 0.05 of its length, and each sample looks at its
            // 3x3 neighbourhood for the ink.
            const QPoint p = (path[i - 1] + t * QPointF(path[i] - path[i - 1])).toPoint();
            bool inked = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    inked = inked || after.pixel(p + QPoint(dx, dy)) == color;
            QVERIFY2(inked, qPrintable(u"gap at %1,%2"_s.arg(p.x()).arg(p.y())));
        }
}

// `text` written on `sheet` by Qt with its baseline where a text whose cell starts at
// `topLeft` has it.
QImage written(const QImage& sheet, const QString& text, QPoint topLeft, double points, const QColor& color)
{
    QImage image = sheet;
    const QFont font = DrawingView::textFont(points);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(color);
    // drawText takes a baseline point, so the ascent is added to put the text's top at topLeft,
    // where the view draws it.
    painter.drawText(QPointF(topLeft) + QPointF(0, QFontMetricsF(font).ascent()), text);
    return image;
}

QString caption(const QLabel* label)
{
    // The label ends with '|' while its blinking caret is shown; dropping it lets typed text be
    // compared whatever the blink phase.
    QString text = label->text();
    if (text.endsWith(u'|'))
        text.chop(1);
    return text;
}

void verifyFlagsMarked(frmAnatomicalDiagram& w, DiagramView view)
{
    // Every drawing action must leave these three: unsaved drawing, the view marked changed, and
    // its cleared flag reset.
    QVERIFY(w.state.unsaved());
    QVERIFY(w.state.changed(view));
    QVERIFY(!w.state.cleared(view));
}

} // namespace

class TestAnatomicalDiagram final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensWithFreshState();
    void everyControlUsesTheWindowFont();
    void viewsKeepTheirSizeOnASmallScreen();
    void toolsStayInViewWhileTheDrawingScrolls();
    void unreadableViewsAreToldOnceOverTheWindow();
    void pencilAndEraserDrawAlongThePath_data();
    void pencilAndEraserDrawAlongThePath();
    void strokeStartsWhereThePointerWasLastSeen();
    void releaseWithoutMovementOnlyMarksTheView_data();
    void releaseWithoutMovementOnlyMarksTheView();
    void lineToolDrawsOneStraightLine();
    void rightPressShowsTheRubberBandUntilALeftRelease();
    void textIsTypedAndPaintedAtTheLabel_data();
    void textIsTypedAndPaintedAtTheLabel();
    void textWithoutTypingPaintsNothing();
    void switchingViewsCommitsTextToItsOwnView();
    void dotFrameSelectsSizeInsideCellsOnly_data();
    void dotFrameSelectsSizeInsideCellsOnly();
    void altDigitSelectsSize_data();
    void altDigitSelectsSize();
    void accessKeysChooseToolsAndColours_data();
    void accessKeysChooseToolsAndColours();
    void colourChoiceKeepsTheTool_data();
    void colourChoiceKeepsTheTool();
    void clearRestoresTheVisibleViewOnly();
    void savedDrawingIsShownAtTheNextOpening();
    void exitAsksOnlyAboutUnsavedDrawing_data();
    void exitAsksOnlyAboutUnsavedDrawing();
    void textBeingTypedIsSavedWithTheDrawing();
    void strToolNamesTheToolBothWays_data();
    void strToolNamesTheToolBothWays();
    void strColorNamesTheColourBothWays_data();
    void strColorNamesTheColourBothWays();
};

void TestAnatomicalDiagram::initTestCase()
{
    resources::init();
    // Scripted once for the whole run, so no message box waits for a real click.
    platform::MsgBox::setScripted(true);
}

void TestAnatomicalDiagram::init()
{
    // Runs before every test, so messages and answers left by one test do not reach the next.
    platform::MsgBox::reset();
}

void TestAnatomicalDiagram::opensWithFreshState()
{
    auto w = openWindow();
    QCOMPARE(w->windowTitle(), u"Anatomical Diagram"_s);
    QCOMPARE(w->strTool, u"Pencil"_s);
    QCOMPARE(w->strColor, u"0"_s);
    QCOMPARE(w->intDrawWidth, 2);
    QCOMPARE(w->dblFontSize, 10.25);
    QVERIFY(!w->state.blnFrontBackChanged && !w->state.blnSideChanged);
    QVERIFY(!w->state.blnFrontBackCleared && !w->state.blnSideCleared);
    QVERIFY(!w->Picture1().isHidden());
    QVERIFY(w->Picture2().isHidden());
    QCOMPARE(w->Picture1().cursor().shape(), Qt::BitmapCursor);

    // Both views start from their own body drawing: mostly white paper with black lines.
    for (DrawingView* view : {&w->Picture1(), &w->Picture2()}) {
        const QImage& image = view->image();
        int dark = 0;
        // Samples every second pixel both ways. Dark samples must be more than 0.5% and less than
        // 25% of all samples, so an all-white or a solid image fails; a 1000 x 750 image has
        // 187500 samples, bounds 937 and 46875.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += qGray(image.pixel(x, y)) < 128;
        const int samples = (image.width() / 2) * (image.height() / 2);
        QVERIFY2(dark > samples / 200 && dark < samples / 4, qPrintable(QString::number(dark)));
    }
    QVERIFY(w->Picture1().image() != w->Picture2().image());

    // The marker frames the second dot, which is the white one.
    auto* lblDot = w->findChild<QLabel*>(u"lblDot"_s);
    // The marker starts at its opening place, given in twips like the form's layout and converted
    // to pixels.
    QCOMPARE(lblDot->pos(), platform::twips::rect(390, 180, 0, 0).topLeft());
    QCOMPARE(w->findChild<diagram::DotShape*>(u"shpDot(1)"_s)->fillColor(), QColor(Qt::white));
    QCOMPARE(w->findChild<diagram::DotShape*>(u"shpDot(0)"_s)->fillColor(), QColor(Qt::black));
}

void TestAnatomicalDiagram::everyControlUsesTheWindowFont()
{
    auto w = openWindow();
    // QFontInfo reports the font actually resolved, so a requested family that is not installed
    // would show here as a different one.
    QCOMPARE(QFontInfo(w->font()).family(), u"Liberation Sans"_s);
    QStringList otherFonts;
    for (const QWidget* control : w->findChildren<QWidget*>())
        // Notes typed on a view are marks of the drawing, in the drawing's own text font.
        if (!qobject_cast<const DrawingView*>(control->parentWidget()) &&
            QFontInfo(control->font()).family() != QFontInfo(w->font()).family())
            otherFonts << control->objectName() + u' ' +
                              QString::fromLatin1(control->metaObject()->className()) + u": "_s +
                              QFontInfo(control->font()).family();
    QCOMPARE(otherFonts, QStringList());
}

void TestAnatomicalDiagram::viewsKeepTheirSizeOnASmallScreen()
{
    auto w = openWindow();
    // Both the image and the widget keep the full size from the form's twips even where the screen
    // is smaller, so the views are not scaled down.
    const QSize viewSize = platform::twips::size(15000, 11280);
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(w->width() <= screen.width() && w->height() <= screen.height());
    for (DrawingView* view : {&w->Picture1(), &w->Picture2()}) {
        QCOMPARE(view->image().size(), viewSize);
        QCOMPARE(view->size(), viewSize);
    }
}

// On a screen smaller than the window (the test screen is 800 x 600), the tools, Save,
// the print buttons and Exit stay where the nurse can click them; only the views scroll.
void TestAnatomicalDiagram::toolsStayInViewWhileTheDrawingScrolls()
{
    auto w = openWindow();
    const QRect screen = w->screen()->availableGeometry();
    // The screen must be narrower than a view, or the scrolling checked below would prove nothing.
    QVERIFY(screen.width() < w->Picture1().width()); // the views must scroll here
    QVERIFY(screen.contains(w->frameGeometry()));
    auto* scroll = w->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(scroll->isAncestorOf(&w->Picture1()));

    const auto buttonPlaces = [&w] {
        QHash<QString, QRect> places;
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (!button->objectName().startsWith(u"cmdDot("_s)) // reached by Alt+1..8 only
                places.insert(button->objectName(), QRect(button->mapTo(w.get(), QPoint()), button->size()));
        return places;
    };
    const QHash<QString, QRect> before = buttonPlaces();
    QCOMPARE(before.size(), 14); // six tools, three view buttons, Save, three print buttons, Exit
    for (auto it = before.begin(); it != before.end(); ++it) {
        QVERIFY2(w->rect().contains(it.value()), qPrintable(it.key()));
        // Every button stands apart (the layout lets neighbours share a pixel's edge):
        // none hides another on a narrow screen.
        for (auto other = std::next(it); other != before.end(); ++other) {
            // Two rectangles that touch along an edge overlap by a strip one pixel wide or high,
            // which is allowed; anything larger means one button covers another.
            const QRect shared = it.value() & other.value();
            QVERIFY2(shared.width() <= 1 || shared.height() <= 1, qPrintable(it.key() + u' ' + other.key()));
        }
    }
    const QPoint viewBefore = w->Picture1().mapTo(w.get(), QPoint());
    // Scrolling both bars to their ends must move the view yet leave every button where it was.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    QVERIFY(w->Picture1().mapTo(w.get(), QPoint()) != viewBefore);
    QCOMPARE(buttonPlaces(), before);
}

void TestAnatomicalDiagram::unreadableViewsAreToldOnceOverTheWindow()
{
    const auto session = testsupport::currentSession(
        std::make_unique<testsupport::FakeCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite)));
    const QString idNum = u"2612002"_s;
    // Both views of the admission get stored rows whose bytes are no image, so both loads fail.
    for (const QString& view : {u"ER_frontback"_s, u"ER_side"_s})
        components::objCurrentUser->sqlconnection().execute(
            u"insert into Patient_Data..tbpatientimage (IDNum, FileName, PatImage) values (?, ?, ?)"_s,
            {idNum, view, QByteArray("not a picture")});
    // Never shown; its views hold the blank drawings the failed loads should fall back to.
    frmAnatomicalDiagram blank;

    frmAnatomicalDiagram w;
    w.strIDNum = idNum;
    w.show();
    QVERIFY(platform::MsgBox::takeShown().isEmpty()); // not before the window is there
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();

    const QList<platform::ShownMessage> shown = platform::MsgBox::takeShown();
    // One message names both views and tells the nurse to click Save, rather than one message per
    // view.
    QCOMPARE(shown.size(), 1);
    for (const QString& named : {u"Front and Back"_s, u"Left and Right"_s, u"click Save"_s})
        QVERIFY2(shown[0].text.contains(named), qPrintable(shown[0].text));
    QCOMPARE(w.Picture1().image(), blank.Picture1().image());
    QCOMPARE(w.Picture2().image(), blank.Picture2().image());
}

void TestAnatomicalDiagram::pencilAndEraserDrawAlongThePath_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("dot");
    QTest::newRow("pencil black 1") << u"btnPencil1"_s << u"btnBlack1"_s << 0;
    QTest::newRow("pencil red 2") << u"btnPencil1"_s << u"btnRed1"_s << 1;
    // dot is the cell index and the pen width is dot+1, so this row draws 5 pixels wide.
    QTest::newRow("pencil red 5") << u"btnPencil1"_s << u"btnRed1"_s << 4;
    QTest::newRow("pencil black 8") << u"btnPencil1"_s << u"btnBlack1"_s << 7;
    // The red chosen before the eraser must not colour what the eraser paints.
    QTest::newRow("eraser after red 3") << u"btnEraser1"_s << u"btnRed1"_s << 2;
    QTest::newRow("eraser 8") << u"btnEraser1"_s << u"btnBlack1"_s << 7;
}

void TestAnatomicalDiagram::pencilAndEraserDrawAlongThePath()
{
    QFETCH(QString, tool);
    QFETCH(QString, colour);
    QFETCH(int, dot);
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    click(*w, colour);
    click(*w, tool);
    click(*w, u"cmdDot(%1)"_s.arg(dot));
    const bool eraser = tool == u"btnEraser1";
    // The eraser paints in the palette's HighlightedText colour whatever colour is chosen; the
    // sheet under it is dark blue so that this ink shows as a change.
    const QColor ink = eraser ? view.palette().color(QPalette::HighlightedText)
                              : (colour == u"btnRed1" ? QColor(Qt::red) : QColor(Qt::black));
    sheet(view, eraser ? Qt::darkBlue : Qt::white);
    const QImage before = view.image();

    // Three segments: horizontal, vertical and diagonal, so widths and gaps are checked in each
    // direction.
    const QList<QPoint> path = {{200, 200}, {320, 200}, {320, 330}, {260, 400}};
    drag(view, path);

    verifyStroke(before, view.image(), path, ink.rgb(), dot + 1);
    // Column 260 crosses the horizontal first segment at y = 200, so the ink run there must equal
    // the pen width.
    QCOMPARE(verticalRun(view.image(), 260, 200, ink.rgb()), dot + 1);
    verifyFlagsMarked(*w, DiagramView::FrontBack);
    QVERIFY(!w->state.blnSideChanged);
}

void TestAnatomicalDiagram::strokeStartsWhereThePointerWasLastSeen()
{
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    sheet(view, Qt::white);
    const QImage before = view.image();

    // The pointer was last seen at (100, 100); the button is already down when the
    // next position arrives, so the first segment joins the two.
    hover(view, {100, 100});
    // The press comes at (150, 100) with no move before it, so the view still remembers (100, 100)
    // as the pointer's last place.
    QTest::mousePress(&view, Qt::LeftButton, {}, {150, 100});
    QTest::mouseMove(&view, {150, 100});
    QTest::mouseRelease(&view, Qt::LeftButton, {}, {150, 100});

    verifyStroke(before, view.image(), {{100, 100}, {150, 100}}, QColor(Qt::black).rgb(), 2);
    // The last point drawn to is kept for the next segment.
    QCOMPARE(w->dblLastX, 150.0);
    QCOMPARE(w->dblLastY, 100.0);
}

void TestAnatomicalDiagram::releaseWithoutMovementOnlyMarksTheView_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<Qt::MouseButton>("button");
    // Each row presses and releases at one point with no move, with a tool and button that paint
    // nothing there.
    QTest::newRow("pencil left") << u"btnPencil1"_s << Qt::LeftButton;
    QTest::newRow("pencil right") << u"btnPencil1"_s << Qt::RightButton;
    QTest::newRow("eraser left") << u"btnEraser1"_s << Qt::LeftButton;
    QTest::newRow("line right") << u"btnLine"_s << Qt::RightButton;
    QTest::newRow("text right, starts a label") << u"btnText1"_s << Qt::RightButton;
}

void TestAnatomicalDiagram::releaseWithoutMovementOnlyMarksTheView()
{
    QFETCH(QString, tool);
    QFETCH(Qt::MouseButton, button);
    auto w = openWindow();
    click(*w, u"cmdSide"_s);
    // Clear sets the side view's cleared flag, which the release must turn back.
    click(*w, u"cmdClear"_s); // the release must cancel the pending deletion
    QVERIFY(w->state.blnSideCleared);
    click(*w, tool);
    DrawingView& view = w->Picture2();
    const QImage before = view.image();

    hover(view, {300, 300});
    QTest::mouseClick(&view, button, {}, {300, 300});

    // The image is untouched, yet the flags still mark the side view as changed and no longer
    // cleared.
    QCOMPARE(view.image(), before);
    verifyFlagsMarked(*w, DiagramView::Side);
    QVERIFY(!w->state.blnFrontBackChanged);
}

void TestAnatomicalDiagram::lineToolDrawsOneStraightLine()
{
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    click(*w, u"btnLine"_s);
    click(*w, u"btnRed1"_s);
    click(*w, u"cmdDot(4)"_s);
    // The line tool shows an arrow, not the bitmap cursor of the other tools.
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
    sheet(view, Qt::white);
    const QImage before = view.image();

    QTest::mousePress(&view, Qt::LeftButton, {}, {100, 120});
    QTest::mouseMove(&view, {250, 180});
    QTest::mouseMove(&view, {420, 260});
    // While dragging only the rubber band follows; the image is untouched.
    QVERIFY(view.bandVisible());
    // The band runs from the press point to the latest move, not through the middle move.
    QCOMPARE(view.band(), QLineF(QPointF(100, 120), QPointF(420, 260)));
    QCOMPARE(view.image(), before);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, {420, 260});

    QVERIFY(!view.bandVisible());
    // cmdDot(4) gives a 5-pixel line, drawn only on release.
    verifyStroke(before, view.image(), {{100, 120}, {420, 260}}, QColor(Qt::red).rgb(), 5);
    verifyFlagsMarked(*w, DiagramView::FrontBack);
}

void TestAnatomicalDiagram::rightPressShowsTheRubberBandUntilALeftRelease()
{
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    click(*w, u"btnLine"_s);
    const QImage before = view.image();

    QTest::mousePress(&view, Qt::RightButton, {}, {200, 200});
    QTest::mouseMove(&view, {300, 260}); // a right drag does not stretch the band
    QTest::mouseRelease(&view, Qt::RightButton, {}, {300, 260});
    QVERIFY(view.bandVisible());
    // A right press anchors a zero-length band at the press point, and it stays visible after the
    // right release.
    QCOMPARE(view.band(), QLineF(QPointF(200, 200), QPointF(200, 200)));
    QCOMPARE(view.image(), before);

    // Only a left click hides the band again.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {500, 500});
    QVERIFY(!view.bandVisible());
}

void TestAnatomicalDiagram::textIsTypedAndPaintedAtTheLabel_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("dot");
    QTest::newRow("black 8.25") << u"btnBlack1"_s << 0;
    QTest::newRow("red 10.25") << u"btnRed1"_s << 1;
    QTest::newRow("red 24.25") << u"btnRed1"_s << 7;
}

void TestAnatomicalDiagram::textIsTypedAndPaintedAtTheLabel()
{
    QFETCH(QString, colour);
    QFETCH(int, dot);
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    click(*w, u"btnText1"_s);
    click(*w, colour);
    click(*w, u"cmdDot(%1)"_s.arg(dot));
    sheet(view, Qt::white);
    const QImage before = view.image();
    const QPoint at(300, 240);

    // A left click with the text tool starts an entry whose label sits exactly at the click point.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    QLabel* label = w->lblText;
    QVERIFY(label);
    QCOMPARE(label->pos(), at);
    // Keys sent to the view reach the label: "abc", Backspace leaves "ab", then "d" gives "abd".
    QTest::keyClicks(&view, u"abc"_s);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClicks(&view, u"d"_s);
    QCOMPARE(caption(label), u"abd"_s);
    QTRY_VERIFY(label->text().endsWith(u'|')); // the caret blinks...
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(label->text(), u"abd"_s); // ...and a key press takes it away first
    QTRY_VERIFY(label->text().endsWith(u'|'));
    QCOMPARE(view.image(), before); // nothing is painted while typing

    // A click elsewhere ends the entry and paints its text into the image.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {700, 600});

    // The entry is ended and its label hidden; the test still reads label afterwards, so the label
    // object must still exist.
    QVERIFY(!w->lblText);
    QVERIFY(label->isHidden());
    const QColor ink = colour == u"btnRed1" ? QColor(Qt::red) : QColor(Qt::black);
    const QList<QPoint> changed = changedPixels(before, view.image());
    QVERIFY(!changed.isEmpty());
    for (const QPoint& p : changed)
        QCOMPARE(view.image().pixel(p), ink.rgb());
    // The ink is exactly the text "abd" (no caret) at the chosen size, written with
    // its top left corner one pixel right of and below the label's corner.
    const QImage expected = written(before, u"abd"_s, at + QPoint(1, 1), TextSizes[dot], ink);
    QCOMPARE(view.image(), expected);
    // These two rule out painting at the label's own corner and painting the caret with the text.
    QVERIFY(view.image() != written(before, u"abd"_s, at, TextSizes[dot], ink));
    QVERIFY(view.image() != written(before, u"abd|"_s, at + QPoint(1, 1), TextSizes[dot], ink));
    verifyFlagsMarked(*w, DiagramView::FrontBack);
}

void TestAnatomicalDiagram::textWithoutTypingPaintsNothing()
{
    auto w = openWindow();
    DrawingView& view = w->Picture1();
    click(*w, u"btnText1"_s);
    const QImage before = view.image();

    // Keys with no label active change nothing.
    QTest::keyClicks(&view, u"xyz"_s);
    QVERIFY(!w->lblText);
    // Stray keys started no entry, so the view's label count stays at 1.
    QCOMPARE(view.labelCount(), 1);

    QTest::mouseClick(&view, Qt::LeftButton, {}, {200, 200});
    QLabel* label = w->lblText;
    QVERIFY(label);
    QTRY_COMPARE(label->text(), u"|"_s); // a caret alone is no text
    // Ending an entry whose label holds only the caret paints nothing, though the label count
    // grows by one.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {400, 300});

    QVERIFY(!w->lblText);
    QCOMPARE(view.image(), before);
    QCOMPARE(view.labelCount(), 2);

    // With another tool chosen, keys do not reach a floating label.
    QTest::mouseClick(&view, Qt::LeftButton, {}, {200, 260});
    click(*w, u"btnPencil1"_s);
    QTest::keyClicks(&view, u"q"_s);
    QCOMPARE(caption(w->lblText), QString());
}

void TestAnatomicalDiagram::switchingViewsCommitsTextToItsOwnView()
{
    auto w = openWindow();
    DrawingView& front = w->Picture1();
    DrawingView& side = w->Picture2();
    click(*w, u"btnText1"_s);
    click(*w, u"btnRed1"_s);
    sheet(front, Qt::white);
    const QImage frontBefore = front.image();
    const QImage sideBefore = side.image();

    QTest::mouseClick(&front, Qt::LeftButton, {}, {150, 150});
    QLabel* label = w->lblText;
    QTest::keyClicks(&front, u"cut"_s);
    // Switching views ends the entry and paints its text into the front view, where it was typed.
    click(*w, u"cmdSide"_s);

    QVERIFY(!w->lblText);
    QVERIFY(label->isHidden());
    const QList<QPoint> changed = changedPixels(frontBefore, front.image());
    QVERIFY(!changed.isEmpty());
    // The text lies within a 100 x 40 box starting at the label's place.
    QVERIFY(QRect(150, 150, 100, 40).contains(boundingBox(changed)));
    for (const QPoint& p : changed)
        QCOMPARE(front.image().pixel(p), QColor(Qt::red).rgb());
    QCOMPARE(side.image(), sideBefore);
    QVERIFY(w->state.blnFrontBackChanged);
    QVERIFY(!w->state.blnSideChanged);

    // The next click on the side view starts an entry there, it commits nothing.
    QTest::mouseClick(&side, Qt::LeftButton, {}, {300, 300});
    QVERIFY(w->lblText);
    QCOMPARE(w->lblText->parentWidget(), &side);
    QCOMPARE(side.image(), sideBefore);
}

void TestAnatomicalDiagram::dotFrameSelectsSizeInsideCellsOnly_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("xTwips");
    QTest::addColumn<int>("yTwips");
    QTest::addColumn<int>("dot"); // -1: nothing changes
    // Cell centres in twips: four columns, y 300 for cells 0 to 3 and 600 for cells 4 to 7, so
    // cell 5 is at (510, 600).
    const int columns[] = {240, 510, 780, 1050};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("inside cell %d", i) << Qt::LeftButton << columns[i % 4] << (i < 4 ? 300 : 600) << i;
    // A point on the edge of cell 0 still counts as inside it.
    QTest::newRow("edge of cell 0") << Qt::LeftButton << 120 << 405 << 0;
    QTest::newRow("between columns") << Qt::LeftButton << 375 << 300 << -1;
    QTest::newRow("between rows") << Qt::LeftButton << 510 << 435 << -1;
    QTest::newRow("left of the grid") << Qt::LeftButton << 45 << 300 << -1;
    QTest::newRow("below the grid") << Qt::LeftButton << 510 << 750 << -1;
    QTest::newRow("right button in cell 7") << Qt::RightButton << 1050 << 600 << -1;
    QTest::newRow("middle button in cell 0") << Qt::MiddleButton << 240 << 300 << -1;
}

void TestAnatomicalDiagram::dotFrameSelectsSizeInsideCellsOnly()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, xTwips);
    QFETCH(int, yTwips);
    QFETCH(int, dot);
    auto w = openWindow();
    auto* frame = w->findChild<QWidget*>(u"FraOptDot"_s);
    auto* marker = w->findChild<QLabel*>(u"lblDot"_s);
    // Where nothing changes, the expected choice stays the opening one, cell 1.
    const int selected = dot < 0 ? 1 : dot; // the opening size is the second dot
    const QPoint markerBefore = marker->pos();

    const QPoint at = platform::twips::rect(xTwips, yTwips, 0, 0).topLeft();
    // The pixel point converts back to the same twips, so the press lands exactly on the intended
    // twips point.
    QCOMPARE(platform::twips::fromPixels(at.x()), xTwips); // the point is exactly representable
    QTest::mousePress(frame, button, {}, at);

    // The chosen cell sets the pen width to cell + 1 and the text size on the window and on both
    // views.
    QCOMPARE(int(w->intDrawWidth), selected + 1);
    QCOMPARE(w->dblFontSize, TextSizes[selected]);
    QCOMPARE(w->Picture1().fontSize(), TextSizes[selected]);
    QCOMPARE(w->Picture2().fontSize(), TextSizes[selected]);
    // Only the chosen cell's dot is white; all others are black.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(w->findChild<diagram::DotShape*>(u"shpDot(%1)"_s.arg(i))->fillColor(),
                 QColor(i == selected ? Qt::white : Qt::black));
    if (dot < 0)
        QCOMPARE(marker->pos(), markerBefore);
    else
        QVERIFY(marker->geometry().contains(at)); // the marker frames the chosen cell
}

void TestAnatomicalDiagram::altDigitSelectsSize_data()
{
    QTest::addColumn<int>("dot");
    for (int i = 0; i < 8; ++i)
        QTest::addRow("Alt+%d", i + 1) << i;
}

void TestAnatomicalDiagram::altDigitSelectsSize()
{
    QFETCH(int, dot);
    auto w = openWindow();
    // Alt shortcuts reach only the active window, so the test waits for activation before pressing
    // them.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Alt+1 picks cell 0 and Alt+8 picks cell 7.
    QTest::keyClick(w.get(), Qt::Key(Qt::Key_1 + dot), Qt::AltModifier);
    QTRY_COMPARE(int(w->intDrawWidth), dot + 1); // a button pressed by its key clicks a moment later
    QCOMPARE(w->dblFontSize, TextSizes[dot]);
    QCOMPARE(w->Picture1().drawWidth(), dot + 1);
}

void TestAnatomicalDiagram::accessKeysChooseToolsAndColours_data()
{
    QTest::addColumn<QString>("startTool");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("colour");
    QTest::newRow("Alt+E eraser") << u"btnPencil1"_s << Qt::Key_E << u"Eraser"_s << u"0"_s;
    QTest::newRow("Alt+T text") << u"btnPencil1"_s << Qt::Key_T << u"Text"_s << u"0"_s;
    QTest::newRow("Alt+W line") << u"btnPencil1"_s << Qt::Key_W << u"Line"_s << u"0"_s;
    QTest::newRow("Alt+D pencil") << u"btnLine"_s << Qt::Key_D << u"Pencil"_s << u"0"_s;
    // Alt+R changes the colour to "255" and keeps the line tool chosen before it.
    QTest::newRow("Alt+R red") << u"btnLine"_s << Qt::Key_R << u"Line"_s << u"255"_s;
}

void TestAnatomicalDiagram::accessKeysChooseToolsAndColours()
{
    QFETCH(QString, startTool);
    QFETCH(Qt::Key, key);
    QFETCH(QString, tool);
    QFETCH(QString, colour);
    auto w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    click(*w, startTool);
    QTest::keyClick(w.get(), key, Qt::AltModifier);
    QTRY_COMPARE(w->strTool, tool); // a button pressed by its key clicks a moment later
    QTRY_COMPARE(w->strColor, colour);
}

void TestAnatomicalDiagram::colourChoiceKeepsTheTool_data()
{
    QTest::addColumn<QString>("toolButton");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<Qt::CursorShape>("pointer");
    QTest::newRow("pencil") << u"btnPencil1"_s << u"Pencil"_s << Qt::BitmapCursor;
    QTest::newRow("eraser") << u"btnEraser1"_s << u"Eraser"_s << Qt::BitmapCursor;
    QTest::newRow("text") << u"btnText1"_s << u"Text"_s << Qt::BitmapCursor;
    QTest::newRow("line") << u"btnLine"_s << u"Line"_s << Qt::ArrowCursor;
}

void TestAnatomicalDiagram::colourChoiceKeepsTheTool()
{
    QFETCH(QString, toolButton);
    QFETCH(QString, tool);
    QFETCH(Qt::CursorShape, pointer);
    auto w = openWindow();
    click(*w, toolButton);
    // The pointer picture is taken once after the tool is chosen; each colour click must leave it
    // unchanged.
    const QImage pointerPicture = w->Picture1().cursor().pixmap().toImage();

    // Red, black, then red again, so a change back to an earlier colour is checked as well.
    for (const auto& [button, text, color] : {std::tuple{u"btnRed1"_s, u"255"_s, QColor(Qt::red)},
                                              std::tuple{u"btnBlack1"_s, u"0"_s, QColor(Qt::black)},
                                              std::tuple{u"btnRed1"_s, u"255"_s, QColor(Qt::red)}}) {
        click(*w, button);
        QCOMPARE(w->strTool, tool);
        QCOMPARE(w->strColor, text);
        for (DrawingView* view : {&w->Picture1(), &w->Picture2()}) {
            QCOMPARE(view->cursor().shape(), pointer);
            QCOMPARE(view->cursor().pixmap().toImage(), pointerPicture);
            const QColor expected =
                tool == u"Eraser" ? view->palette().color(QPalette::HighlightedText) : color;
            QCOMPARE(view->foreColor(), expected);
        }
    }
    // Whatever the tool was, the pencil chosen afterwards draws in the chosen colour.
    click(*w, u"btnPencil1"_s);
    // After the eraser row, the pencil draws in the red chosen last, not in the eraser's colour.
    QCOMPARE(w->Picture1().foreColor(), QColor(Qt::red));
}

void TestAnatomicalDiagram::clearRestoresTheVisibleViewOnly()
{
    auto w = openWindow();
    DrawingView& front = w->Picture1();
    DrawingView& side = w->Picture2();
    const QImage blankFront = front.image();
    const QImage blankSide = side.image();

    // The widest pen makes both strokes clearly change the images.
    click(*w, u"cmdDot(7)"_s);
    drag(front, {{100, 100}, {400, 300}});
    click(*w, u"cmdSide"_s);
    drag(side, {{500, 100}, {600, 500}});
    const QImage drawnSide = side.image();
    QVERIFY(front.image() != blankFront && drawnSide != blankSide);

    click(*w, u"cmdFrontBack"_s);
    // Clear acts only on the visible view, the front one here; the side drawing must stay.
    click(*w, u"cmdClear"_s);
    QCOMPARE(front.image(), blankFront);
    QCOMPARE(side.image(), drawnSide);
    // A cleared view still counts as unsaved, since the clearing has to be saved too.
    QVERIFY(w->state.unsaved());
    QVERIFY(!w->state.blnFrontBackChanged && w->state.blnFrontBackCleared);
    QVERIFY(w->state.blnSideChanged && !w->state.blnSideCleared);

    click(*w, u"cmdSide"_s);
    click(*w, u"cmdClear"_s);
    QCOMPARE(side.image(), blankSide);
    QVERIFY(!w->state.blnSideChanged && w->state.blnSideCleared);
}

void TestAnatomicalDiagram::savedDrawingIsShownAtTheNextOpening()
{
    const auto session = testsupport::currentSession(
        std::make_unique<testsupport::FakeCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite)));
    const QString idNum = u"2612002"_s;
    QImage drawn;
    QImage blankSide;
    {
        // The window is closed at the end of the block, so the next one loads the drawing from the
        // database.
        auto w = openWindow(idNum);
        blankSide = w->Picture2().image();
        click(*w, u"btnRed1"_s);
        drag(w->Picture1(), {{120, 140}, {480, 600}});
        drawn = w->Picture1().image();
        click(*w, u"cmdSave"_s);
        // A save that succeeds shows no message and resets the front view's changed flag and the
        // unsaved state.
        QCOMPARE(platform::MsgBox::takeShown().size(), 0);
        QVERIFY(!w->state.blnFrontBackChanged);
        QVERIFY(!w->state.unsaved());
    }
    auto again = openWindow(idNum);
    QCOMPARE(again->Picture1().image(), drawn);
    QCOMPARE(again->Picture2().image(), blankSide);

    // Another admission starts from the blank drawing.
    auto other = openWindow(u"2612004"_s);
    // Another admission has no stored row, so it starts from the blank drawing.
    QVERIFY(other->Picture1().image() != drawn);
}

void TestAnatomicalDiagram::exitAsksOnlyAboutUnsavedDrawing_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("Exit button") << false;
    QTest::newRow("title bar close box") << true;
}

void TestAnatomicalDiagram::exitAsksOnlyAboutUnsavedDrawing()
{
    QFETCH(bool, titleBar);
    // The close box reaches the window as the window system's close of its window.
    const auto exit = [titleBar](frmAnatomicalDiagram& w) {
        if (titleBar)
            w.windowHandle()->close();
        else
            click(w, u"cmdExit"_s);
    };
    auto w = openWindow();
    exit(*w);
    // With nothing drawn, the window closes without any question.
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
    QVERIFY(!w->isVisible());

    w = openWindow();
    drag(w->Picture1(), {{300, 300}, {340, 360}});
    const QImage drawn = w->Picture1().image();
    // Escape must leave the window open, with the drawing still unsaved.
    QTest::keyClick(w.get(), Qt::Key_Escape); // no Cancel button: Escape closes nothing
    QVERIFY(w->isVisible());
    // The queued Cancel answers the save question, so the window stays open with the drawing and
    // flags as they were.
    platform::MsgBox::queueAnswer(platform::Answer::Cancel);
    exit(*w);
    const auto shown = platform::MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Do you want to save the changes to the diagram before closing it?"_s);
    QCOMPARE(shown[0].buttons, platform::Buttons::YesNoCancel);
    QVERIFY(w->isVisible());
    QVERIFY(w->state.unsaved() && w->state.blnFrontBackChanged);
    QCOMPARE(w->Picture1().image(), drawn);

    // No closes without saving, after exactly one question.
    platform::MsgBox::queueAnswer(platform::Answer::No);
    exit(*w);
    QVERIFY(!w->isVisible());
    QCOMPARE(platform::MsgBox::takeShown().size(), 1);
}

void TestAnatomicalDiagram::textBeingTypedIsSavedWithTheDrawing()
{
    const auto session = testsupport::currentSession(
        std::make_unique<testsupport::FakeCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite)));
    const QString idNum = u"2612006"_s;
    auto w = openWindow(idNum);
    DrawingView& view = w->Picture1();
    const QImage blank = view.image();
    click(*w, u"btnText1"_s);
    QTest::mouseClick(&view, Qt::LeftButton, {}, {420, 380});
    QTest::keyClicks(&view, u"burn"_s);

    // Saving first paints the text being typed into the image, then stores it, so the entry ends
    // and nothing is left unsaved.
    click(*w, u"cmdSave"_s);

    QVERIFY(!w->lblText);
    QVERIFY(view.image() != blank);
    QVERIFY(!w->state.unsaved());
    click(*w, u"cmdExit"_s); // nothing is left unsaved, so no question
    QVERIFY(platform::MsgBox::takeShown().isEmpty());
    // The reopened window shows exactly the image that was saved, with the text in it.
    QCOMPARE(openWindow(idNum)->Picture1().image(), view.image());
}

void TestAnatomicalDiagram::strToolNamesTheToolBothWays_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Tool>("tool");
    QTest::newRow("pencil") << u"btnPencil1"_s << u"Pencil"_s << Tool::Pencil;
    QTest::newRow("eraser") << u"btnEraser1"_s << u"Eraser"_s << Tool::Eraser;
    QTest::newRow("text") << u"btnText1"_s << u"Text"_s << Tool::Text;
    QTest::newRow("line") << u"btnLine"_s << u"Line"_s << Tool::Line;
}

void TestAnatomicalDiagram::strToolNamesTheToolBothWays()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(Tool, tool);
    auto w = openWindow();
    // A tool different from the row's own, so each assignment below is a real change.
    const Tool other = tool == Tool::Line ? Tool::Pencil : Tool::Line;

    click(*w, button);
    QCOMPARE(w->drawing().tool, tool);
    QCOMPARE(w->strTool, name);

    // Assigning a name to strTool sets the drawing's tool, and reading it gives the name back.
    w->strTool = diagram::toolName(other);
    QCOMPARE(w->drawing().tool, other);
    w->strTool = name;
    QCOMPARE(w->drawing().tool, tool);
    QCOMPARE(QString(w->strTool), name);

    // A name of no tool leaves the tool as it is.
    w->strTool = name.toUpper();
    QCOMPARE(w->drawing().tool, tool);
}

void TestAnatomicalDiagram::strColorNamesTheColourBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    // The text is a decimal number with red in its low byte, as these rows show: 255 is red, 65280
    // green, 16711680 blue. The mixed row 1193046 is 0x123456, read as red 0x56, green 0x34, blue
    // 0x12.
    QTest::newRow("black") << u"0"_s << QColor(Qt::black);
    QTest::newRow("red") << u"255"_s << QColor(Qt::red);
    QTest::newRow("green") << u"65280"_s << QColor(Qt::green);
    QTest::newRow("blue") << u"16711680"_s << QColor(Qt::blue);
    QTest::newRow("mixed") << u"1193046"_s << QColor(0x56, 0x34, 0x12);
}

void TestAnatomicalDiagram::strColorNamesTheColourBothWays()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    auto w = openWindow();

    // The text sets the drawing's colour and reads back unchanged.
    w->strColor = text;
    QCOMPARE(w->drawing().color, color);
    QCOMPARE(w->strColor, text);

    // The colour buttons set the colour, which reads back as its text.
    click(*w, u"btnRed1"_s);
    QCOMPARE(w->strColor, u"255"_s);
    click(*w, u"btnBlack1"_s);
    QCOMPARE(w->strColor, u"0"_s);
    QCOMPARE(w->drawing().color, QColor(Qt::black));
}

// The diagram tests need a full GUI application for widgets, windows and cursors.
QTEST_MAIN(TestAnatomicalDiagram)
#include "tst_anatomicaldiagram.moc"
