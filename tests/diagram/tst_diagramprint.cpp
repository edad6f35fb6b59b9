/*
 * Tests drive the anatomical diagram's print commands against fake views and a real database
 * session for each engine. They then read back the PDFs the printer wrote and check text placement
 * in twips, the picture's position and scale on a 72 dpi raster, the stored image rows, the view
 * state flags and the message boxes shown. A Window ties one admission's views, store, saving
 * logic and printer together. Its print callback gives each document a fresh numbered PDF and
 * records which messages were shown before that document opened, so a question between pages can
 * be told from one before the first. The last test runs without any printer and checks that pages
 * land as distinct PDFs in the documents folder.
 */
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramPrinter.h"
#include "diagram/widgets/DiagramSaving.h"
#include "platform/widgets/PagePrinter.h"
#include "tests/diagram/DiagramTestSession.h"
#include "tests/support/PrintedPage.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using platform::Answer;
using platform::MsgBox;
using testsupport::PrintedPage;
using testsupport::readPdf;
using testsupport::Word;

// Registering DiagramView as a metatype lets QTest data columns and QFETCH carry it.
Q_DECLARE_METATYPE(DiagramView)

namespace {

// There are 1440 twips and 72 points in an inch, so one twip is a twentieth of a point; for
// example 9000 twips is 450 points.
constexpr double pointsPerTwip = 72.0 / 1440.0;

// The page rendered at 72 dpi: one pixel is one point.
QImage renderPdf(const QString& path)
{
    // With -singlefile no page number is appended, and the output prefix is the PDF path itself,
    // so the raster lands at the PDF path plus ".png".
    QProcess p;
    p.start(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-png"_s, u"-singlefile"_s, path, path});
    // Waits at most 30 seconds; if the tool is absent or fails, no PNG exists and the QImage
    // returned is null, so later pixel searches find nothing.
    p.waitForFinished(30000);
    return QImage(path + u".png"_s);
}

// The diagram window of one admission with a printer that writes numbered PDFs and
// notes which messages had been shown before each document was opened.
struct Window
{
    // The callback captures this and reaches dir and documents, so it relies on those members
    // being built before the printer can call it.
    Window(DiagramTestSession& session, const QString& idNum)
        : views(idNum, session.hospNum(idNum)), store(views), saving(views, store),
          printer(views, store, saving, [this](const QString&) {
              // takeShown drains the shown-message log, so each entry holds only the messages
              // shown since the log was last taken, normally since the previous document.
              messagesBeforeDocument.append(MsgBox::takeShown());
              // Numbering from the current count gives page1.pdf, then page2.pdf; the path is
              // appended before opening so documents.last() is the file being opened.
              documents.append(dir.filePath(u"page%1.pdf"_s.arg(documents.size() + 1)));
              return platform::PagePrinter::openPdf(documents.last());
          })
    {}
    FakeDiagramViews views;
    DiagramStore store;
    DiagramSaving saving;
    // Owns the folder the numbered PDFs go into; it is removed with its contents when the Window
    // is destroyed.
    QTemporaryDir dir;
    QStringList documents;
    QList<QList<platform::ShownMessage>> messagesBeforeDocument;
    // Declared after every member its callback touches, so those are constructed before it and
    // destroyed after it.
    DiagramPrinter printer;
};

// Fills a view with one colour so that a printed page shows which view it holds.
void paintWhole(FakeDiagramViews& views, DiagramView view, QColor colour)
{
    // Filling the backing image gives the page a solid block of one colour that pictureArea can
    // locate on the rendered raster.
    views.images[FakeDiagramViews::index(view)].fill(colour);
    views.draw(view, colour);
}

bool near(QColor a, QColor b)
{
    // A colour matches when the summed RGB differences stay under 60, tolerating rendering shifts;
    // for example (0,0,255) against (10,10,230) sums to 45 and matches.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
}

// The rectangle, in twips, that the picture of this colour covers on the page.
QRectF pictureArea(const QImage& page, QColor colour)
{
    // Uniting one-pixel rects builds the bounding box of every matching pixel; with no match the
    // area stays an empty rect of zero size.
    QRect area;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (near(page.pixelColor(x, y), colour))
                area |= QRect(x, y, 1, 1);
    // At 72 dpi a pixel is a point, so each pixel is 20 twips; a 600-pixel-wide area becomes 12000
    // twips.
    const double twipsPerPoint = 1 / pointsPerTwip;
    return {area.x() * twipsPerPoint, area.y() * twipsPerPoint, area.width() * twipsPerPoint,
            area.height() * twipsPerPoint};
}

// True when the page shows the picture of this colour at the top of its place (12000 x
// 10000 twips from the left edge at 4440), as large as it fits with its proportions kept.
bool pictureInItsPlace(const QImage& page, QColor colour, QSizeF picture)
{
    const QRectF area = pictureArea(page, colour);
    // Fits the picture into 12000 by 10000 twips keeping its ratio; a 1000 by 752 image scales by
    // min(12, 13.3) = 12 to 12000 by 9024.
    const QSizeF fitted = picture.scaled(12000, 10000, Qt::KeepAspectRatio);
    // Two points are 40 twips, so edges may drift by up to 40 twips.
    const double tolerance = 2 / pointsPerTwip; // two pixels of the 72 dpi rendering
    // The fitted picture is centred across the 12000-twip width with its top at 4440; the 12000 by
    // 9024 example starts at left 0.
    const QRectF expected((12000 - fitted.width()) / 2, 4440, fitted.width(), fitted.height());
    return qAbs(area.left() - expected.left()) < tolerance && qAbs(area.top() - expected.top()) < tolerance &&
           qAbs(area.width() - expected.width()) < tolerance &&
           qAbs(area.height() - expected.height()) < tolerance;
}

// Expected message texts, compared verbatim against what MsgBox recorded.
const QString frontBackMissing = u"Front or Back View doesn't exist."_s;
const QString sideMissing = u"Side View doesn't exist."_s;
const QString nextPageQuestion = u"Click OK to print next page. Click CANCEL to cancel printing."_s;

} // namespace

class tst_DiagramPrint final : public QObject
{
    Q_OBJECT

private slots:
    void pageLayout_data();
    void pageLayout();
    void longEntryEndsBeforeTheVitalSign_data();
    void longEntryEndsBeforeTheVitalSign();
    void printOneViewStoresItFirst_data();
    void printOneViewStoresItFirst();
    void nothingToPrint_data();
    void nothingToPrint();
    void pageWithoutVitalSigns_data();
    void pageWithoutVitalSigns();
    void failedStoreNeitherReloadsNorPrints_data();
    void failedStoreNeitherReloadsNorPrints();
    void savePrintClose_data();
    void savePrintClose();
    void withoutPrinterPdfGoesToDocuments();
};

void tst_DiagramPrint::pageLayout_data()
{
    // Supplies the engine column that QFETCH reads by name as a db::Engine in the test.
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

void tst_DiagramPrint::pageLayout()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    Window w(session, session.admissionWithVitalSigns());
    // Replaces image 0, whose size the final placement check uses, with a 1000 by 752 image so the
    // fitted size is known: 12000 by 9024 twips.
    w.views.images[0] = QImage(1000, 752, QImage::Format_RGB32); // the window's view, in pixels
    paintWhole(w.views, DiagramView::FrontBack, Qt::blue);
    // Printing the front/back view must produce exactly one PDF through the Window callback, and
    // that PDF must have one page.
    w.printer.cmdPrintFrontBack_Click();
    QCOMPARE(w.documents.size(), 1);
    const PrintedPage page = readPdf(w.documents[0]);
    QCOMPARE(page.pages, 1);
    QVERIFY(page.width > 0);

    // Centred lines have their middle at half the page width.
    for (const QString& text :
         {u"TREVA MEDICAL CENTER"_s, u"Qarvel, Ostrane"_s, u"MEDICAL EXAMINATION REPORT"_s,
          u"ANATOMICAL DIAGRAM"_s, u"(For Medico-Legal Injuries Only)"_s}) {
        // Each line is found by its first word, must read as the whole expected text, and its box
        // centre must lie within half a point of mid-page.
        const QList<Word> line = page.lineStartingWith(text.section(u' ', 0, 0));
        QCOMPARE(PrintedPage::text(line), text);
        QVERIFY2(qAbs(PrintedPage::box(line).center().x() - page.width / 2) < 0.5, qPrintable(text));
    }
    // Lines placed by their top: first word, left and top in twips.
    const struct
    {
        QString first;
        // An x of -1 marks centred lines whose horizontal position the loop above checks, so only
        // their top is compared here.
        double x, y;
    } placed[] = {{u"TREVA"_s, -1, 1000},      {u"Qarvel,"_s, -1, 1400},    {u"MEDICAL"_s, -1, 1650},
                  {u"NAME:"_s, 500, 2340},     {u"ADDRESS:"_s, 500, 2640},  {u"ALLEGED"_s, 500, 2940},
                  {u"DATE"_s, 500, 3240},      {u"ANATOMICAL"_s, -1, 3740}, {u"(For"_s, -1, 4040},
                  {u"PREPARED"_s, 4000, 14500}};
    for (const auto& p : placed) {
        const QRectF box = PrintedPage::box(page.lineStartingWith(p.first));
        // Twips are converted to points before comparing; for example 2340 twips is 117 points,
        // with half a point allowed.
        QVERIFY2(qAbs(box.top() - p.y * pointsPerTwip) < 0.5, qPrintable(p.first));
        if (p.x >= 0)
            QVERIFY2(qAbs(box.left() - p.x * pointsPerTwip) < 0.5, qPrintable(p.first));
    }
    // The vital signs share the lines of the entries to their left, at X 9000.
    const DiagramPrintData& data = w.store.printData;
    const struct
    {
        QString left, right, value;
    } pairs[] = {{u"ADDRESS:"_s, u"BP:"_s, data.strBP},
                 {u"ALLEGED"_s, u"HR:"_s, data.strPulseRate},
                 {u"DATE"_s, u"RR:"_s, data.strRespRate}};
    for (const auto& p : pairs) {
        const QList<Word> leftLine = page.lineStartingWith(p.left);
        QVERIFY2(!leftLine.isEmpty(), qPrintable(p.left));
        const auto right = std::find_if(leftLine.begin(), leftLine.end(),
                                        [&p](const Word& word) { return word.text == p.right; });
        QVERIFY2(right != leftLine.end(), qPrintable(PrintedPage::text(leftLine)));
        // The label must share the top of the line's first word and start at 9000 twips, which is
        // 450 points.
        QVERIFY2(qAbs(right->box.top() - leftLine.first().box.top()) < 0.5, qPrintable(p.right));
        QVERIFY2(qAbs(right->box.left() - 9000 * pointsPerTwip) < 0.5, qPrintable(p.right));
        // Trimming lets an empty value still match, so the line may end in just "BP:".
        QVERIFY(PrintedPage::text(leftLine).endsWith((p.right + u' ' + p.value).trimmed()));
    }
    // The patient block stands apart from the title: a line of its own text between them.
    const QRectF title = PrintedPage::box(page.lineStartingWith(u"MEDICAL"_s));
    const QRectF name = PrintedPage::box(page.lineStartingWith(u"NAME:"_s));
    // Requires a gap at least one text line high between the bottom of the title and the top of
    // the NAME line.
    QVERIFY2(name.top() - title.bottom() >= name.height(),
             qPrintable(QString::number(name.top() - title.bottom())));
    QCOMPARE(PrintedPage::text(page.lineStartingWith(u"NAME:"_s)),
             u"NAME: "_s + data.strPatientName.simplified());
    QCOMPARE(PrintedPage::text(page.lineStartingWith(u"PREPARED"_s)),
             u"PREPARED BY: "_s + components::objCurrentUser->employeename());
    // The raster check confirms the blue picture's place and scale, which the text checks cannot
    // see.
    QVERIFY(pictureInItsPlace(renderPdf(w.documents[0]), Qt::blue, w.views.images[0].size()));
}

void tst_DiagramPrint::longEntryEndsBeforeTheVitalSign_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// An admitting diagnosis longer than its place is cut before the heart rate beside it.
void tst_DiagramPrint::longEntryEndsBeforeTheVitalSign()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    const QString diagnosis =
        u"Multiple abrasions and contusions of both forearms and the left leg after a fall "
        u"from a motorcycle, rule out fracture of the left radius"_s;
    // The long diagnosis is written straight into the history table before the window opens, so
    // the printer reads it from the database.
    testsupport::ownerConnection()->execute(
        u"update Patient_Data..tbpatienthistory set AdmDiagnosis = ? where IDNum = ?"_s, {diagnosis, idNum});
    Window w(session, idNum);
    paintWhole(w.views, DiagramView::FrontBack, Qt::blue);
    w.printer.cmdPrintFrontBack_Click();
    QCOMPARE(w.documents.size(), 1);

    const QList<Word> line = readPdf(w.documents[0]).lineStartingWith(u"ALLEGED"_s);
    const auto hr =
        std::find_if(line.begin(), line.end(), [](const Word& word) { return word.text == u"HR:"; });
    QVERIFY2(hr != line.end(), qPrintable(PrintedPage::text(line)));
    // The words before "HR:" form the cut entry whose right edge and ending are checked.
    const QList<Word> entry = line.mid(0, hr - line.begin());
    // The entry must end more than 6 points before the left of "HR:".
    QVERIFY(PrintedPage::box(entry).right() < hr->box.left() - 6); // a clear gap before "HR:"
    // U+2026 is the ellipsis that marks the cut.
    QVERIFY2(PrintedPage::text(entry).endsWith(QChar(0x2026)), qPrintable(PrintedPage::text(entry)));
    // section drops the first two words of the line and chopped removes the ellipsis; what remains
    // must be a prefix of the full diagnosis.
    QVERIFY(diagnosis.startsWith(PrintedPage::text(entry).section(u' ', 2).chopped(1)));
}

void tst_DiagramPrint::printOneViewStoresItFirst_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("view");
    QTest::addColumn<bool>("otherCleared");
    // Two engines, two views and two states give eight rows, named like "sqlite side, other
    // cleared".
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL})
        for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side})
            for (bool otherCleared : {false, true})
                QTest::newRow(QByteArray(engine == db::Engine::SQLite ? "sqlite" : "postgres")
                                  .append(view == DiagramView::FrontBack ? " front-back" : " side")
                                  .append(otherCleared ? ", other cleared" : ", other drawn")
                                  .constData())
                    << engine << view << otherCleared;
}

void tst_DiagramPrint::printOneViewStoresItFirst()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, view);
    QFETCH(bool, otherCleared);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    Window w(session, idNum);
    const DiagramView other = view == DiagramView::FrontBack ? DiagramView::Side : DiagramView::FrontBack;
    // The other view is drawn green; when otherCleared is set it is saved first and then cleared,
    // so the database holds its row while the view is empty.
    paintWhole(w.views, other, Qt::green);
    if (otherCleared) {
        w.saving.cmdSave_Click();
        w.views.clear(other);
    }
    paintWhole(w.views, view, Qt::blue);

    // Only the chosen view is printed; the other one must stay as stored.
    if (view == DiagramView::FrontBack)
        w.printer.cmdPrintFrontBack_Click();
    else
        w.printer.cmdPrintSide_Click();

    QCOMPARE(w.documents.size(), 1);
    QVERIFY(pictureInItsPlace(renderPdf(w.documents[0]), Qt::blue,
                              w.views.images[FakeDiagramViews::index(view)].size()));
    const QString otherName = DiagramStore::fileName(other);
    // Printing a view stores it first, leaving exactly one row under its file name.
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(view)).recordCount(), 1);
    // The other view is left as it was stored: its drawing, or its deletion, is still pending.
    QCOMPARE(session.imageRows(idNum, otherName).recordCount(), otherCleared ? 1 : 0);
    // The printed view is no longer changed, the other keeps its pending change unless cleared,
    // and the window as a whole still counts as unsaved.
    QVERIFY(!w.views.state.changed(view));
    QCOMPARE(w.views.state.changed(other), !otherCleared);
    QVERIFY(w.views.state.unsaved());
    QVERIFY(w.views.state.printOnly(view));
    QVERIFY(!w.views.waiting);
    // Storing and printing one view shows no message.
    QVERIFY(MsgBox::takeShown().isEmpty());

    // So Exit asks, and Yes stores the other view's drawing or deletes the cleared one.
    MsgBox::queueAnswer(Answer::Yes);
    w.saving.cmdExit_Click();
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Do you want to save the changes to the diagram before closing it?"_s);
    // One close of the views shows that Exit went through after the answer.
    QCOMPARE(w.views.closeCount, 1);
    QCOMPARE(session.imageRows(idNum, otherName).recordCount(), otherCleared ? 0 : 1);
}

void tst_DiagramPrint::nothingToPrint_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("view");
    QTest::addColumn<QString>("message");
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray e = engine == db::Engine::SQLite ? "sqlite" : "postgres";
        // One row per view and engine; each expects its own missing-view text.
        QTest::newRow((e + " front-back cleared").constData())
            << engine << DiagramView::FrontBack << frontBackMissing;
        QTest::newRow((e + " side cleared").constData()) << engine << DiagramView::Side << sideMissing;
    }
}

void tst_DiagramPrint::nothingToPrint()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, view);
    QFETCH(QString, message);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    {
        Window before(session, idNum);
        before.views.draw(view, Qt::red);
        before.saving.cmdSave_Click();
    }
    // The stored bytes are kept to prove afterwards that the failed print left the row untouched.
    const QByteArray stored = session.imageRows(idNum, DiagramStore::fileName(view)).bytes(0, u"PatImage");
    Window w(session, idNum);
    // After loading, the target view is cleared and the other drawn, so only the target is empty.
    w.saving.LoadStoredViews();
    w.views.clear(view);
    w.views.draw(view == DiagramView::FrontBack ? DiagramView::Side : DiagramView::FrontBack, Qt::blue);

    if (view == DiagramView::FrontBack)
        w.printer.cmdPrintFrontBack_Click();
    else
        w.printer.cmdPrintSide_Click();

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(shown[0].title, u"Message"_s);
    QCOMPARE(shown[0].icon, platform::Icon::Information);
    QVERIFY(w.documents.isEmpty());
    // The clearing is not stored by the refused print: the row keeps its earlier bytes.
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(view)).bytes(0, u"PatImage"), stored);
    QVERIFY(w.views.state.cleared(view));
    QVERIFY(!w.views.waiting);
}

void tst_DiagramPrint::pageWithoutVitalSigns_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("view");
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL})
        for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side})
            QTest::newRow(QByteArray(engine == db::Engine::SQLite ? "sqlite" : "postgres")
                              .append(view == DiagramView::FrontBack ? " front-back" : " side")
                              .constData())
                << engine << view;
}

// An admission whose vital signs are not taken yet prints its stored view with the
// vital-sign lines empty.
void tst_DiagramPrint::pageWithoutVitalSigns()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, view);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    // This admission has no vital signs, so the value parts of those lines are empty.
    Window w(session, session.admissionWithoutVitalSigns());
    paintWhole(w.views, view, Qt::blue);

    if (view == DiagramView::FrontBack)
        w.printer.cmdPrintFrontBack_Click();
    else
        w.printer.cmdPrintSide_Click();

    QVERIFY(MsgBox::takeShown().isEmpty());
    QCOMPARE(w.documents.size(), 1);
    const PrintedPage page = readPdf(w.documents[0]);
    // Each label prints alone at the end of its line.
    for (const auto& [left, label] : {std::pair{u"ADDRESS:"_s, u"BP:"_s}, {u"ALLEGED"_s, u"HR:"_s}})
        QCOMPARE(page.lineStartingWith(left).last().text, label);
    QCOMPARE(PrintedPage::text(page.lineStartingWith(u"DATE"_s)), u"DATE & TIME OF EXAMINATION: RR:"_s);
    // The NAME line still carries text after its label.
    QVERIFY(PrintedPage::text(page.lineStartingWith(u"NAME:"_s)).size() > u"NAME:"_s.size());
    QVERIFY(pictureInItsPlace(renderPdf(w.documents[0]), Qt::blue, w.views.images[0].size()));
}

void tst_DiagramPrint::failedStoreNeitherReloadsNorPrints_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

void tst_DiagramPrint::failedStoreNeitherReloadsNorPrints()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    {
        // The earlier red drawing is saved and its Window destroyed before the test's Window loads
        // it.
        Window before(session, idNum);
        paintWhole(before.views, DiagramView::FrontBack, Qt::red);
        before.saving.cmdSave_Click();
    }
    Window w(session, idNum);
    w.saving.LoadStoredViews();
    paintWhole(w.views, DiagramView::FrontBack, Qt::blue);
    // A copy of the blue drawing, to show later that the failed store did not reload the view.
    const QImage drawing = w.views.images[0];
    // Arms the session to fail an image write; the shown message must then carry the injected
    // error text.
    session.failImageWrite(1);

    w.printer.cmdPrintFrontBack_Click();

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.contains(u"Injected"_s));
    QVERIFY(w.documents.isEmpty());
    QVERIFY(sameImage(w.views.images[0], drawing));
    // The front/back change stays pending and the window stays unsaved, since nothing was stored.
    QVERIFY(w.views.state.blnFrontBackChanged);
    QVERIFY(w.views.state.unsaved());
    QVERIFY(!w.views.waiting);
}

void tst_DiagramPrint::savePrintClose_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("drawFrontBack");
    QTest::addColumn<bool>("drawSide");
    QTest::addColumn<bool>("failStore");
    QTest::addColumn<Answer>("answer");
    // One colour per expected document, in print order, for the placement check.
    QTest::addColumn<QList<QColor>>("pages"); // the picture on each printed document
    QTest::addColumn<bool>("closes");
    const QColor fb = Qt::blue;
    const QColor side = Qt::green;
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray e = engine == db::Engine::SQLite ? "sqlite" : "postgres";
        // Rows: both drawn with OK prints two pages; with Cancel only the first; side only prints
        // one green page; nothing stored prints none; a failed store prints none and the window
        // stays open.
        QTest::newRow((e + " both, OK").constData())
            << engine << true << true << false << Answer::Ok << QList<QColor>{fb, side} << true;
        QTest::newRow((e + " both, Cancel").constData())
            << engine << true << true << false << Answer::Cancel << QList<QColor>{fb} << true;
        QTest::newRow((e + " side only").constData())
            << engine << false << true << false << Answer::Ok << QList<QColor>{side} << true;
        QTest::newRow((e + " nothing stored").constData())
            << engine << false << false << false << Answer::Ok << QList<QColor>{} << true;
        QTest::newRow((e + " store fails").constData())
            << engine << true << true << true << Answer::Ok << QList<QColor>{} << false;
    }
}

void tst_DiagramPrint::savePrintClose()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, drawFrontBack);
    QFETCH(bool, drawSide);
    QFETCH(bool, failStore);
    QFETCH(Answer, answer);
    QFETCH(QList<QColor>, pages);
    QFETCH(bool, closes);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    Window w(session, session.admissionWithVitalSigns());
    if (drawFrontBack)
        paintWhole(w.views, DiagramView::FrontBack, Qt::blue);
    if (drawSide)
        paintWhole(w.views, DiagramView::Side, Qt::green);
    // Kept to check that a failed store leaves the on-screen drawing as it was.
    const QImage drawing = w.views.images[0];
    if (failStore)
        session.failImageWrite(1);
    // The queued answer is used by the question between pages when it is asked.
    MsgBox::queueAnswer(answer);

    w.printer.cmdSavePrintClose_Click();

    QCOMPARE(w.documents.size(), pages.size());
    // Document i is paired with colour i and with the size of image i.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QCOMPARE(readPdf(w.documents[i]).pages, 1);
        QVERIFY(pictureInItsPlace(renderPdf(w.documents[i]), pages[i], w.views.images[i].size()));
    }
    // The question comes between the two documents, never before the first.
    const QList<platform::ShownMessage> after = MsgBox::takeShown();
    const bool bothStored = drawFrontBack && drawSide && !failStore;
    QList<platform::ShownMessage> questions;
    for (const auto& shown : w.messagesBeforeDocument)
        questions += shown;
    questions += after;
    // Exactly one message is expected: the next-page question when both views were stored, or the
    // error when the store failed; none otherwise.
    QCOMPARE(questions.size(), (bothStored || failStore) ? 1 : 0);
    if (bothStored) {
        QCOMPARE(questions[0].text, nextPageQuestion);
        QCOMPARE(questions[0].title, u"Anatomical Diagram Printing"_s);
        QCOMPARE(questions[0].buttons, platform::Buttons::OkCancel);
        // The first document opened before any message, so the question never precedes it.
        QVERIFY(w.messagesBeforeDocument[0].isEmpty());
        // With two documents, the question was shown just before the second opened.
        if (pages.size() == 2)
            QCOMPARE(w.messagesBeforeDocument[1].size(), 1);
    }
    if (failStore) {
        QVERIFY(questions[0].text.contains(u"Injected"_s));
        QVERIFY(sameImage(w.views.images[0], drawing));
        QVERIFY(w.views.state.unsaved());
    }
    QCOMPARE(w.views.closeCount, closes ? 1 : 0);
    QVERIFY(!w.views.waiting);
}

void tst_DiagramPrint::withoutPrinterPdfGoesToDocuments()
{
    // The test only applies where no default printer exists, since otherwise pages go to that
    // printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is installed here; pages go to it");
    // HOME and XDG_CONFIG_HOME point into a temporary folder so the documents location resolves
    // inside it.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    // The guard restores both variables on any exit, including a failed check, and unsets
    // XDG_CONFIG_HOME if it was unset before.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // MsgBox is reset and put in scripted mode before pages open, so the two messages of this test
    // can be taken and counted afterwards.
    MsgBox::reset();
    MsgBox::setScripted(true);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(home.path()));

    QStringList written;
    // The same title is used twice, so the second page must still get its own file.
    for (int i = 0; i < 2; ++i) {
        const auto page = platform::PagePrinter::openDefault(u"Anatomical Diagram 2612001 ER_side"_s);
        page->setFontName(u"Arial"_s);
        page->setFontSize(10);
        page->print(u"PREPARED BY:"_s);
        written << page->endDoc();
    }

    QCOMPARE(written.size(), 2);
    QVERIFY(written[0] != written[1]); // a second page never overwrites the first
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Each file lies directly in the documents folder, and its message names it in native
        // separators.
        QCOMPARE(QFileInfo(written[i]).absolutePath(), QFileInfo(documents).absoluteFilePath());
        QVERIFY(shown[i].text.contains(QDir::toNativeSeparators(written[i])));
        // The printed line "PREPARED BY:" reads back as two words.
        QCOMPARE(readPdf(written[i]).lineStartingWith(u"PREPARED"_s).size(), 2);
    }
}

QTEST_MAIN(tst_DiagramPrint)
#include "tst_diagramprint.moc"
