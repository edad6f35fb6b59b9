/*
 * Exercises how the diagram window stores its two views, front-and-back and side, into the patient
 * image table and loads them back, on SQLite and PostgreSQL. A Window bundles fake views with a
 * DiagramStore and a DiagramSaving. Most tests draw or clear on the fake views, then call Save,
 * Exit or Load on DiagramSaving, and check the outcome in three places: the table rows through the
 * session, the messages collected by MsgBox::takeShown, and the flags on views.state. Other tests
 * call DiagramStore's static helpers directly: encodeBmp, isWholeBmp, decodeStored and storeBytes.
 * Statement hooks on the connection count, record or fail the SQL, and a fixed clock pins
 * TransDate; cleanup resets the clock.
 */
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramSaving.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "tests/diagram/DiagramTestSession.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using platform::Answer;
using platform::MsgBox;

// Registering these types lets them be columns of QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(DiagramView)
Q_DECLARE_METATYPE(platform::Answer)

namespace {

// The diagram window of one admission: its views, storage and Save/Exit.
struct Window
{
    // Members are built in declaration order, so views exists before store takes it, and both
    // exist before saving takes them; reordering the fields would hand uninitialised objects to
    // the constructors.
    Window(DiagramTestSession& session, const QString& idNum)
        : views(idNum, session.hospNum(idNum)), store(views), saving(views, store)
    {}
    FakeDiagramViews views;
    DiagramStore store;
    DiagramSaving saving;
};

// Adds four rows, each engine with each view, named like "postgres side". The caller must add an
// engine column and then a view column first, because each row streams an engine and then a view.
void addEngineViewRows()
{
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL})
        for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side}) {
            const QByteArray name = QByteArray(engine == db::Engine::SQLite ? "sqlite" : "postgres") +
                                    (view == DiagramView::FrontBack ? " front-back" : " side");
            QTest::newRow(name.constData()) << engine << view;
        }
}

// Every byte value, NUL, the quote and the backslash among them.
QByteArray everyByte()
{
    // Each of the 64 rounds appends 256 bytes, for 16384 in all. Because 7 is odd, b*7 mod 256
    // reaches every value exactly once per round. Round 0 starts 0, 7, 14; round 1 starts 1, 8,
    // 15. So every round holds all byte values, each round in a different order.
    QByteArray bytes;
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>((b * 7 + round) % 256));
    return bytes;
}

// Key of the front-and-back row written by the current user, in the order hospital number,
// admission, employee code, file name.
DiagramStore::ImageKey imageKey(DiagramTestSession& session, const QString& idNum)
{
    return {session.hospNum(idNum), idNum, components::objCurrentUser->EmployeeCode(),
            DiagramStore::fileName(DiagramView::FrontBack)};
}

DiagramView other(DiagramView view)
{
    return view == DiagramView::FrontBack ? DiagramView::Side : DiagramView::FrontBack;
}

} // namespace

class tst_DiagramStore final : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so a time fixed by one test never reaches
    // the next.
    void cleanup() { platform::Clock::setFixed({}); }

    void failedStoreMayBeKeptElsewhere_data();
    void failedStoreMayBeKeptElsewhere();

    void firstSaveAddsRowNextSaveChangesIt_data();
    void firstSaveAddsRowNextSaveChangesIt();
    void clearThenSave_data();
    void clearThenSave();
    void reopenShowsStoredViewOrBlank_data();
    void reopenShowsStoredViewOrBlank();
    void storedDataThatIsNoPicture_data();
    void storedDataThatIsNoPicture();
    void exitQuestion_data();
    void exitQuestion();
    void failedStoreKeepsThatViewUnsaved_data();
    void failedStoreKeepsThatViewUnsaved();
    void printDataOfTheLatestTaking_data();
    void printDataOfTheLatestTaking();
    void saveTouchesOnlyWhatChanged_data();
    void saveTouchesOnlyWhatChanged();
    void drawingThatIsNoPictureIsNotStored();
    void wholeBitmapKnownByItsHeaders_data();
    void wholeBitmapKnownByItsHeaders();
    void storedBytesBecomeAPictureOrNone_data();
    void storedBytesBecomeAPictureOrNone();
    void storeChangesEveryRowOfTheView_data();
    void storeChangesEveryRowOfTheView();
    void storeIsOneStatementWhereTheEngineHasOne_data();
    void storeIsOneStatementWhereTheEngineHasOne();
    void storedPictureComesBackExact_data();
    void storedPictureComesBackExact();
    // These tests need PostgreSQL's locking and roles, so their data has a PostgreSQL row only.
    void twoFirstStoresOfAViewAddOneRow_data() { testsupport::addPostgresRow(); }
    void twoFirstStoresOfAViewAddOneRow();
    void runtimeRoleStoresOnlyThroughTheFunction_data() { testsupport::addPostgresRow(); }
    void runtimeRoleStoresOnlyThroughTheFunction();
    void databaseWithoutTheFunctionStoresAsBefore_data();
    void databaseWithoutTheFunctionStoresAsBefore();
};

void tst_DiagramStore::firstSaveAddsRowNextSaveChangesIt_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("view");
    addEngineViewRows();
}

// A first save must insert one row with every column filled; a second save must change that same
// row rather than add another.
void tst_DiagramStore::firstSaveAddsRowNextSaveChangesIt()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, view);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    Window w(session, idNum);
    const QString name = DiagramStore::fileName(view);
    // The time carries milliseconds so the TransDate comparison, parsed with ISODateWithMs, also
    // proves the milliseconds survive storage.
    const QDateTime first(QDate(2026, 12, 12), QTime(21, 30, 5, 120));
    platform::Clock::setFixed(first);

    w.views.draw(view, Qt::red);
    w.saving.cmdSave_Click();

    db::RecordSet rows = session.imageRows(idNum, name);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.text(0, u"HospNum"), w.views.hospitalNumber());
    QCOMPARE(rows.text(0, u"DoctorID"), components::objCurrentUser->EmployeeCode());
    QCOMPARE(QDateTime::fromString(rows.text(0, u"TransDate"), Qt::ISODateWithMs), first);
    QCOMPARE(rows.text(0, u"FileType"), u"image/jpg"_s);
    QCOMPARE(rows.value(0, u"FileSize").toInt(), 100);
    QCOMPARE(rows.text(0, u"imgnote"), u"Photo"_s);
    // A stored view is written as a bitmap, and "BM" is the BMP file signature.
    QVERIFY(rows.bytes(0, u"PatImage").startsWith("BM"));
    QVERIFY(sameImage(QImage::fromData(rows.bytes(0, u"PatImage")),
                      w.views.images[FakeDiagramViews::index(view)]));
    // Only the drawn view is marked changed, so Save must leave the other view without a row.
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(other(view))).recordCount(), 0);
    QVERIFY(!w.views.state.changed(view));
    QVERIFY(!w.views.state.unsaved());
    QVERIFY(w.views.state.blnLastSaveOK);
    QVERIFY(!w.views.waiting);
    QVERIFY(MsgBox::takeShown().isEmpty());

    // Moving the clock 90 seconds shows the second save rewrote TransDate; a count of 1 shows it
    // updated rather than inserted.
    const QDateTime second = first.addSecs(90);
    platform::Clock::setFixed(second);
    w.views.draw(view, Qt::blue);
    w.saving.cmdSave_Click();

    rows = session.imageRows(idNum, name);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(QDateTime::fromString(rows.text(0, u"TransDate"), Qt::ISODateWithMs), second);
    QVERIFY(sameImage(QImage::fromData(rows.bytes(0, u"PatImage")),
                      w.views.images[FakeDiagramViews::index(view)]));
}

void tst_DiagramStore::clearThenSave_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("drawAfterClear");
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray e = engine == db::Engine::SQLite ? "sqlite" : "postgres";
        QTest::newRow((e + " clear").constData()) << engine << false;
        QTest::newRow((e + " clear, draw").constData()) << engine << true;
    }
}

// A stored view is cleared in a fresh window. With nothing drawn afterwards, Save deletes its row;
// with a new drawing, Save replaces the row. Reopening then shows the blank or the new drawing.
void tst_DiagramStore::clearThenSave()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, drawAfterClear);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    const QString name = DiagramStore::fileName(DiagramView::FrontBack);
    {
        Window w(session, idNum);
        w.views.draw(DiagramView::FrontBack, Qt::red);
        w.saving.cmdSave_Click();
    }
    QCOMPARE(session.imageRows(idNum, name).recordCount(), 1);

    Window w(session, idNum);
    w.saving.LoadStoredViews();
    w.views.clear(DiagramView::FrontBack);
    if (drawAfterClear)
        w.views.draw(DiagramView::FrontBack, Qt::green);
    w.saving.cmdSave_Click();

    const db::RecordSet rows = session.imageRows(idNum, name);
    QCOMPARE(rows.recordCount(), drawAfterClear ? 1 : 0);
    if (drawAfterClear)
        QVERIFY(sameImage(QImage::fromData(rows.bytes(0, u"PatImage")), w.views.images[0]));

    Window reopened(session, idNum);
    reopened.saving.LoadStoredViews();
    QVERIFY(
        sameImage(reopened.views.images[0], drawAfterClear ? w.views.images[0] : reopened.views.blanks[0]));
    QVERIFY(MsgBox::takeShown().isEmpty());
}

void tst_DiagramStore::reopenShowsStoredViewOrBlank_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("view");
    addEngineViewRows();
}

// Saves one view, reopens the window, and checks the saved view comes back while the other shows
// its blank drawing.
void tst_DiagramStore::reopenShowsStoredViewOrBlank()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, view);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    QImage drawn;
    {
        Window w(session, idNum);
        w.views.draw(view, Qt::red);
        drawn = w.views.images[FakeDiagramViews::index(view)];
        w.saving.cmdSave_Click();
    }
    Window reopened(session, idNum);
    // Emptying both images means a view only matches afterwards if LoadStoredViews filled it.
    reopened.views.images[0] = reopened.views.images[1] = QImage(); // the window starts empty
    reopened.saving.LoadStoredViews();

    QVERIFY(sameImage(reopened.views.images[FakeDiagramViews::index(view)], drawn));
    const int otherIndex = FakeDiagramViews::index(other(view));
    QVERIFY(sameImage(reopened.views.images[otherIndex], reopened.views.blanks[otherIndex]));
    QVERIFY(!reopened.views.waiting);
    QVERIFY(MsgBox::takeShown().isEmpty());
}

void tst_DiagramStore::storedDataThatIsNoPicture_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QList<DiagramView>>("damaged");
    QTest::addColumn<QStringList>("named");
    const QList<DiagramView> both{DiagramView::FrontBack, DiagramView::Side};
    // The expected names change with the count: "view" follows a single view, while both together
    // are named in one phrase ending in "views".
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::newRow((name + QByteArray(" front and back")).constData())
            << engine << QList{DiagramView::FrontBack} << QStringList{u"Front and Back view"_s};
        QTest::newRow((name + QByteArray(" side")).constData())
            << engine << QList{DiagramView::Side} << QStringList{u"Left and Right view"_s};
        QTest::newRow((name + QByteArray(" both")).constData())
            << engine << both << QStringList{u"Front and Back"_s, u"Left and Right views"_s};
    }
}

// Stored data that is not a picture: the opening names every such view in one message,
// with what the nurse can do, and shows the blank drawing there; the other view loads.
void tst_DiagramStore::storedDataThatIsNoPicture()
{
    QFETCH(db::Engine, engine);
    QFETCH(QList<DiagramView>, damaged);
    QFETCH(QStringList, named);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    std::array<QImage, 2> drawn;
    {
        Window w(session, idNum);
        for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side})
            w.views.draw(view, Qt::red);
        w.saving.cmdSave_Click();
        drawn = {w.views.images[0], w.views.images[1]};
    }
    // The owner connection overwrites the stored bytes with non-image data directly, bypassing the
    // program's store path.
    for (DiagramView view : damaged)
        testsupport::ownerConnection()->execute(
            u"update Patient_Data..tbpatientimage set PatImage = ? "
            u"where IDNum = ? and FileName = ?"_s,
            {QByteArray("%PDF-1.4 this is no picture"), idNum, DiagramStore::fileName(view)});
    Window w(session, idNum);
    // Drawing green first means each view must be overwritten by the load: with the stored picture
    // where it loads, with the blank where it does not.
    w.views.draw(DiagramView::FrontBack, Qt::green);
    w.views.draw(DiagramView::Side, Qt::green);

    // LoadStoredViews returns the unreadable views in order and shows nothing itself; the window
    // reports them later through tellUnreadable.
    QCOMPARE(w.saving.LoadStoredViews(), damaged);
    QVERIFY(MsgBox::takeShown().isEmpty()); // told by the window once it is on the screen
    for (DiagramView view : {DiagramView::FrontBack, DiagramView::Side}) {
        const int i = FakeDiagramViews::index(view);
        QVERIFY(sameImage(w.views.images[i], damaged.contains(view) ? w.views.blanks[i] : drawn[i]));
    }

    DiagramSaving::tellUnreadable(damaged);
    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    for (const QString& name : named)
        QVERIFY2(shown[0].text.contains(name), qPrintable(shown[0].text));
    QVERIFY(shown[0].text.contains(u"click Save to replace"_s));
    QCOMPARE(shown[0].icon, platform::Icon::Warning);
    QCOMPARE(shown[0].buttons, platform::Buttons::Ok);

    // Loading one view alone says the same of that view.
    QVERIFY(!w.saving.LoadOnePictureFromDBOnly(damaged[0], DiagramStore::fileName(damaged[0])));
    const QList<platform::ShownMessage> one = MsgBox::takeShown();
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].text, DiagramStore::unreadableText({damaged[0]}));
}

// Each row says what is done to the front-and-back view before Exit, the answer queued for the
// question, and the expected outcome: whether it is asked, whether the window closes, and whether
// the row remains.
void tst_DiagramStore::exitQuestion_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<QString>("before"); // "", "draw" or "clear" on the front-and-back view
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("storedAfter"); // the front-and-back row
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray e = engine == db::Engine::SQLite ? "sqlite" : "postgres";
        // With nothing changed no question is asked, so the queued Cancel is never used and the
        // window closes.
        QTest::newRow((e + " nothing changed").constData())
            << engine << QString() << Answer::Cancel << false << true << true;
        QTest::newRow((e + " drawn, Yes").constData())
            << engine << u"draw"_s << Answer::Yes << true << true << true;
        QTest::newRow((e + " cleared, Yes").constData())
            << engine << u"clear"_s << Answer::Yes << true << true << false;
        // Answering No closes without saving, so a cleared view keeps its stored row.
        QTest::newRow((e + " cleared, No").constData())
            << engine << u"clear"_s << Answer::No << true << true << true;
        QTest::newRow((e + " drawn, Cancel").constData())
            << engine << u"draw"_s << Answer::Cancel << true << false << true;
        QTest::newRow((e + " cleared, Cancel").constData())
            << engine << u"clear"_s << Answer::Cancel << true << false << true;
    }
}

// Exit asks about unsaved changes. Yes saves, which stores a drawing or deletes a cleared view. No
// discards the changes. Cancel leaves the window open and its state untouched.
void tst_DiagramStore::exitQuestion()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, before);
    QFETCH(Answer, answer);
    QFETCH(bool, asks);
    QFETCH(bool, closes);
    QFETCH(bool, storedAfter);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    const QString name = DiagramStore::fileName(DiagramView::FrontBack);
    // The first stored bytes are kept so the rows that should stay unchanged can be compared byte
    // for byte.
    QByteArray firstStored;
    {
        Window w(session, idNum);
        w.views.draw(DiagramView::FrontBack, Qt::red);
        w.saving.cmdSave_Click();
        firstStored = session.imageRows(idNum, name).bytes(0, u"PatImage");
    }
    Window w(session, idNum);
    w.saving.LoadStoredViews();
    if (before == u"draw")
        w.views.draw(DiagramView::FrontBack, Qt::blue);
    else if (before == u"clear")
        w.views.clear(DiagramView::FrontBack);
    // The flags and image are copied before Exit so Cancel can be checked to change neither.
    const DiagramFlags flagsBefore = w.views.state;
    const QImage imageBefore = w.views.images[0];

    // The answer is queued before the click because the question is answered from MsgBox's queue,
    // not by a user.
    MsgBox::queueAnswer(answer);
    w.saving.cmdExit_Click();

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(shown[0].text, u"Do you want to save the changes to the diagram before closing it?"_s);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].title, MsgBox::applicationTitle());
    }
    QCOMPARE(w.views.closeCount, closes ? 1 : 0);
    const db::RecordSet rows = session.imageRows(idNum, name);
    QCOMPARE(rows.recordCount(), storedAfter ? 1 : 0);
    if (answer == Answer::Yes && before == u"draw")
        QVERIFY(sameImage(QImage::fromData(rows.bytes(0, u"PatImage")), imageBefore));
    else if (storedAfter)
        QCOMPARE(rows.bytes(0, u"PatImage"), firstStored);
    if (answer == Answer::Cancel) {
        QCOMPARE(w.views.state.unsaved(), flagsBefore.unsaved());
        QCOMPARE(w.views.state.blnFrontBackChanged, flagsBefore.blnFrontBackChanged);
        QCOMPARE(w.views.state.blnFrontBackCleared, flagsBefore.blnFrontBackCleared);
        QVERIFY(sameImage(w.views.images[0], imageBefore));
    }
    // No must drop the pending changes, including a clear, so the window can close without a later
    // save acting on them.
    if (answer == Answer::No) {
        QVERIFY(!w.views.state.unsaved());
        QVERIFY(!w.views.state.blnFrontBackCleared);
    }
}

void tst_DiagramStore::failedStoreKeepsThatViewUnsaved_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<DiagramView>("failing");
    addEngineViewRows();
}

// The nth image write is made to fail. A failed view stays changed while the other is stored, Exit
// keeps asking, and a later Save stores the view that failed.
void tst_DiagramStore::failedStoreKeepsThatViewUnsaved()
{
    QFETCH(db::Engine, engine);
    QFETCH(DiagramView, failing);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    Window w(session, idNum);
    w.views.draw(DiagramView::FrontBack, Qt::red);
    w.views.draw(DiagramView::Side, Qt::red);
    // Save stores the front-and-back view first, then the side view.
    session.failImageWrite(failing == DiagramView::FrontBack ? 1 : 2);

    w.saving.cmdSave_Click();

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.contains(u"Injected"_s));
    QCOMPARE(shown[0].title, MsgBox::applicationTitle());
    QVERIFY(w.views.state.changed(failing));
    QVERIFY(!w.views.state.changed(other(failing)));
    QVERIFY(w.views.state.unsaved());
    QVERIFY(!w.views.waiting);
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(failing)).recordCount(), 0);
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(other(failing))).recordCount(), 1);

    // Exit still asks, and a store failing again keeps the window and its drawing.
    const QImage drawing = w.views.images[FakeDiagramViews::index(failing)];
    // Only the failed view is still unsaved, so its store is now the first write, and failing
    // write 1 hits it again.
    session.failImageWrite(1);
    MsgBox::queueAnswer(Answer::Yes);
    w.saving.cmdExit_Click();
    // The answer Yes triggers a store; when that store fails the window must stay open, so
    // closeCount stays 0 and the drawing is kept.
    QCOMPARE(MsgBox::takeShown().size(), 2); // the question, then the store's failure
    QCOMPARE(w.views.closeCount, 0);
    QVERIFY(w.views.state.unsaved());
    QVERIFY(sameImage(w.views.images[FakeDiagramViews::index(failing)], drawing));

    // Once the server answers again, Save stores the view that failed.
    session.connection().setStatementHook({});
    w.saving.cmdSave_Click();
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(failing)).recordCount(), 1);
    QVERIFY(!w.views.state.unsaved());
}

void tst_DiagramStore::printDataOfTheLatestTaking_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<bool>("withVitalSigns");
    for (db::Engine engine : {db::Engine::SQLite, db::Engine::PostgreSQL}) {
        const QByteArray e = engine == db::Engine::SQLite ? "sqlite" : "postgres";
        QTest::newRow((e + " vital signs").constData()) << engine << true;
        QTest::newRow((e + " no vital signs").constData()) << engine << false;
    }
}

// Print data comes from the patient, the current user and the latest vital-signs taking. Without
// vital signs, those fields stay empty.
void tst_DiagramStore::printDataOfTheLatestTaking()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, withVitalSigns);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    // The admission starts without vital signs, so the test controls exactly which takings exist.
    const QString idNum = session.admissionWithoutVitalSigns();
    QVERIFY(!idNum.isEmpty());
    // Markers 2, 10 and 9, the oldest first in the table: "10" is the latest taking
    // although it sorts before "9" as a text.
    if (withVitalSigns)
        for (const auto& [marker, bp, time] : {std::tuple{u"2"_s, u"130/90"_s, u"2026-12-01T08:00:00"_s},
                                               std::tuple{u"10"_s, u"120/80"_s, u"2026-12-03T16:30:00"_s},
                                               std::tuple{u"9"_s, u"125/85"_s, u"2026-12-03T08:00:00"_s}})
            testsupport::ownerConnection()->execute(
                u"insert into Station..tbNurseVitalSigns (IDNum, Marker, BP, Temperature, PulseRate, "
                u"RespRate, "
                u"O2Sat, EmployeeCode, TransDate) values (?, ?, ?, '37.0', ?, ?, '98', 'N1002', ?)"_s,
                {idNum, marker, bp, u"7"_s + marker, u"1"_s + marker, time});
    // For marker 10, the pulse rate is "7" + "10" = "710" and the respiratory rate is "1" + "10" =
    // "110", which are the values expected below.
    Window w(session, idNum);
    const QString name = DiagramStore::fileName(DiagramView::FrontBack);
    // LoadPrintData returns false while no row is stored for the view, and also for the side view,
    // which is never drawn here.
    QVERIFY(!w.store.LoadPrintData(name)); // nothing stored yet

    w.views.draw(DiagramView::FrontBack, Qt::red);
    w.saving.cmdSave_Click();
    QVERIFY(w.store.LoadPrintData(name));
    QVERIFY(!w.store.LoadPrintData(DiagramStore::fileName(DiagramView::Side)));

    const db::RecordSet patient = session.connection().query(
        u"select m.lastname, m.firstname, m.middlename from Patient_Data..tbpatient p "
        u"join Patient_Data..tbmaster m on m.hospnum = p.hospnum where p.IDNum = ?"_s,
        {idNum});
    QCOMPARE(w.store.printData.strPatientName,
             u"%1, %2 %3"_s.arg(patient.text(0, u"lastname"), patient.text(0, u"firstname"),
                                patient.text(0, u"middlename")));
    QVERIFY(!w.store.printData.strAddress.isEmpty());
    QCOMPARE(w.store.printData.strPreparedBy, components::objCurrentUser->employeename());
    const QStringList vitalSigns{w.store.printData.strBP, w.store.printData.strPulseRate,
                                 w.store.printData.strRespRate};
    if (!withVitalSigns) {
        QCOMPARE(vitalSigns, (QStringList{QString(), QString(), QString()}));
        QVERIFY(w.store.printData.strExamDateTime.isEmpty());
        return;
    }
    QCOMPARE(vitalSigns, (QStringList{u"120/80"_s, u"710"_s, u"110"_s}));
    // The exam time is that of marker 10, the latest taking, formatted in the system locale's
    // short format.
    QCOMPARE(w.store.printData.strExamDateTime,
             QLocale::system().toString(QDateTime(QDate(2026, 12, 3), QTime(16, 30)), QLocale::ShortFormat));
}

void tst_DiagramStore::saveTouchesOnlyWhatChanged_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// Save sends statements only for views that changed, and a clear becomes one delete that a later
// save does not repeat.
void tst_DiagramStore::saveTouchesOnlyWhatChanged()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    Window w(session, session.admissionWithVitalSigns());
    QStringList statements;
    session.connection().setStatementHook([&statements](const QString& sql) { statements << sql; });

    // With nothing drawn or cleared, Save must send no SQL at all; any stray statement is printed
    // on failure.
    w.saving.cmdSave_Click();
    QVERIFY2(statements.isEmpty(), qPrintable(statements.join(u'\n')));

    // A cleared view is deleted once: the deletion was what was unsaved, and a later
    // save must not delete a view stored since from another workstation.
    w.views.clear(DiagramView::Side);
    // Clearing counts as unsaved even though the view was never stored, because the deletion
    // itself is the change.
    QVERIFY(w.views.state.unsaved());
    w.saving.cmdSave_Click();
    QCOMPARE(statements.size(), 1);
    QVERIFY(statements[0].contains(u"delete"_s, Qt::CaseInsensitive)); // on PostgreSQL a function's call
    QVERIFY(!w.views.state.unsaved());
    statements.clear();
    w.saving.cmdSave_Click();
    QVERIFY2(statements.isEmpty(), qPrintable(statements.join(u'\n')));
}

void tst_DiagramStore::failedStoreMayBeKeptElsewhere_data()
{
    QTest::addColumn<bool>("kept");
    QTest::newRow("kept") << true;
    QTest::newRow("not kept") << false;
}

// A store that fails is offered to whoever opened the window; kept, the window takes it as stored.
void tst_DiagramStore::failedStoreMayBeKeptElsewhere()
{
    QFETCH(bool, kept);
    DiagramTestSession session(db::Engine::SQLite);
    const QString idNum = session.admissionWithVitalSigns();
    Window w(session, idNum);
    w.views.draw(DiagramView::Side, Qt::red);
    QList<DiagramStore::ImageKey> offered;
    QByteArray bytes;
    DiagramStore::Guard guard;
    guard.keep = [&](const platform::AppError& error, const DiagramStore::ImageKey& key,
                     const QByteArray& bmp) {
        if (error.kind() == platform::AppError::Kind::ServerLost)
            offered.append(key);
        bytes = bmp;
        return kept;
    };
    w.store.setGuard(guard);
    // Every statement now throws a lost-server error, so the store cannot reach the table.
    session.connection().setStatementHook([](const QString&) {
        throw platform::AppError(platform::AppError::Kind::ServerLost,
                                 u"Could not reach the database server."_s, u"connection refused"_s, 0, {});
    });
    // Taking the shown messages here discards any from setup, so the count below covers only this
    // save.
    MsgBox::takeShown();

    QCOMPARE(w.saving.SaveDiagramImage(DiagramView::Side), kept);
    session.connection().setStatementHook({});
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].idNum, idNum);
    QCOMPARE(offered[0].fileName, DiagramStore::fileName(DiagramView::Side));
    // The bytes offered to the guard must be a whole bitmap of the view's size, usable wherever
    // the guard keeps them.
    QVERIFY(DiagramStore::isWholeBmp(bytes, w.views.images[1].size()));
    QCOMPARE(MsgBox::takeShown().size(), kept ? 0 : 1); // not kept: "not saved", as before
    QCOMPARE(w.views.state.unsaved(), !kept);
    // Either way no row exists, because every statement failed; kept only changes what the window
    // believes.
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(DiagramView::Side)).recordCount(), 0);
}

// An image that cannot be encoded shows one fixed message, marks the last save as failed, leaves
// the view unsaved and writes no row.
void tst_DiagramStore::drawingThatIsNoPictureIsNotStored()
{
    DiagramTestSession session(db::Engine::SQLite);
    const QString idNum = session.admissionWithVitalSigns();
    Window w(session, idNum);
    w.views.draw(DiagramView::FrontBack, Qt::red);
    w.views.images[0] = QImage(); // a view that cannot be written out

    QVERIFY(!w.saving.SaveDiagramImage(DiagramView::FrontBack));

    const QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"Invalid Picture File!"_s);
    QCOMPARE(shown[0].title, u"Oops!"_s);
    QCOMPARE(shown[0].buttons, platform::Buttons::Ok);
    QVERIFY(!w.views.state.blnLastSaveOK);
    QVERIFY(w.views.state.unsaved());
    QVERIFY(!w.views.waiting);
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(DiagramView::FrontBack)).recordCount(), 0);
}

void tst_DiagramStore::storedBytesBecomeAPictureOrNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture");
    // Every case encodes the same 40×30 white image, so a decodable case must come back at that
    // size.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::white);
    const auto encoded = [&small](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, format);
        return bytes;
    };
    const QByteArray png = encoded("PNG");
    QTest::newRow("bmp") << encoded("BMP") << true;
    QTest::newRow("png") << png << true;
    // The chunk after the header says it holds 671 MB.
    QByteArray claiming = png;
    // Offset 8 skips the PNG signature, and 25 more skips the IHDR chunk (4-byte length, 4-byte
    // type, 13 data bytes, 4-byte CRC). That lands on the next chunk's length field, which PNG
    // stores big-endian.
    qToBigEndian<quint32>(0x28000000, claiming.data() + 8 + 25);
    QTest::newRow("png chunk longer than the bytes") << claiming << false;
    // The last 12 bytes of a PNG are the empty IEND chunk, so the cut removes exactly the end
    // marker.
    QTest::newRow("png cut before its end") << png.left(png.size() - 12) << false;
    // The first 8 bytes are the PNG signature alone, with no chunk after it.
    QTest::newRow("png signature alone") << png.left(8) << false;
}

void tst_DiagramStore::storedBytesBecomeAPictureOrNone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);
    // decodeStored returns an empty optional, not a null image, when the bytes are not a whole
    // picture.
    const std::optional<QImage> image = DiagramStore::decodeStored(bytes);
    QCOMPARE(image.has_value(), picture);
    if (picture)
        QCOMPARE(image->size(), QSize(40, 30));
}

void tst_DiagramStore::wholeBitmapKnownByItsHeaders_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    // For example, cut 1 chops the last byte, while cut -54 truncates the bytes to their first 54.
    QTest::addColumn<int>("cut");     // bytes taken off the end; negative: only that many kept
    QTest::addColumn<QSize>("asked"); // the size the check is asked about
    QTest::addColumn<bool>("whole");
    const QSize view(1000, 752);
    QTest::newRow("view as stored") << QImage::Format_RGB32 << view << 0 << view << true;
    // BMP rows are padded to a multiple of four bytes, so an odd width checks that the expected
    // length counts the padding.
    QTest::newRow("odd width, padded rows")
        << QImage::Format_RGB32 << QSize(333, 7) << 0 << QSize(333, 7) << true;
    QTest::newRow("with alpha") << QImage::Format_ARGB32 << QSize(31, 9) << 0 << QSize(31, 9) << true;
    QTest::newRow("one byte short") << QImage::Format_RGB32 << view << 1 << view << false;
    QTest::newRow("last row missing") << QImage::Format_RGB32 << view << 3000 << view << false;
    // Keeping 54 bytes leaves a 14-byte file header and a 40-byte info header, with no pixel data.
    QTest::newRow("headers only") << QImage::Format_RGB32 << view << -54 << view << false;
    // These bytes are complete but describe 1000×752, so asking about one row fewer must be
    // refused.
    QTest::newRow("another size") << QImage::Format_RGB32 << view << 0 << QSize(1000, 751) << false;
}

// The stored bytes are checked without decoding them again: a cut or short write of the
// encoder is refused, whatever the image's width and pixel format.
void tst_DiagramStore::wholeBitmapKnownByItsHeaders()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    QFETCH(int, cut);
    QFETCH(QSize, asked);
    QFETCH(bool, whole);
    QImage image(size, format);
    image.fill(Qt::white);
    const std::optional<QByteArray> encoded = DiagramStore::encodeBmp(image);
    QVERIFY(encoded.has_value());
    QByteArray bytes = *encoded;
    if (cut < 0)
        bytes.truncate(-cut);
    else
        bytes.chop(cut);
    QCOMPARE(DiagramStore::isWholeBmp(bytes, asked), whole);
    // Another picture type is no stored view.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    // The same image saved as PNG is not a stored view, even at the right size.
    QVERIFY(!DiagramStore::isWholeBmp(png.data(), size));
}

void tst_DiagramStore::storeChangesEveryRowOfTheView_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// A hospital's table may hold a view twice (it has no unique key): a store replaces
// every row of that view and adds none; the other view's row is left alone.
void tst_DiagramStore::storeChangesEveryRowOfTheView()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    const QString front = DiagramStore::fileName(DiagramView::FrontBack);
    const QString side = DiagramStore::fileName(DiagramView::Side);
    for (const QString& name : {front, front, side})
        testsupport::ownerConnection()->execute(
            u"insert into Patient_Data..tbpatientimage (HospNum, IDNum, FileName, "
            u"PatImage) values (?, ?, ?, ?)"_s,
            {session.hospNum(idNum), idNum, name, QByteArray("old")});
    Window w(session, idNum);
    w.views.draw(DiagramView::FrontBack, Qt::red);
    QVERIFY(w.saving.SaveDiagramImage(DiagramView::FrontBack));

    const db::RecordSet rows = session.imageRows(idNum, front);
    QCOMPARE(rows.recordCount(), 2);
    for (int row = 0; row < rows.recordCount(); ++row)
        QVERIFY(sameImage(QImage::fromData(rows.bytes(row, u"PatImage")), w.views.images[0]));
    QCOMPARE(session.imageRows(idNum, side).bytes(0, u"PatImage"), QByteArray("old"));
}

void tst_DiagramStore::storeIsOneStatementWhereTheEngineHasOne_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<int>("firstStore");
    QTest::addColumn<int>("storeAgain");
    // SQLite has no call that updates or inserts: the update, and the insert where it found no row.
    QTest::newRow("sqlite") << db::Engine::SQLite << 2 << 1;
    QTest::newRow("postgres") << db::Engine::PostgreSQL << 1 << 1;
}

// The statements a store sends, and the bytes it leaves, on a view's first store and the next.
void tst_DiagramStore::storeIsOneStatementWhereTheEngineHasOne()
{
    QFETCH(db::Engine, engine);
    QFETCH(int, firstStore);
    QFETCH(int, storeAgain);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    const DiagramStore::ImageKey key = imageKey(session, idNum);
    // The session's first store also asks once whether the program's function is there.
    DiagramStore::storeBytes(session.connection(), {key.hospNum, idNum, key.employeeCode, u"ER_side"_s},
                             "side");
    // The counter is shared with the hook by a shared pointer, so the lambda copies the pointer
    // and all copies increment one count.
    auto statements = std::make_shared<int>(0);
    session.connection().setStatementHook([statements](const QString&) { ++*statements; });
    const QByteArray bytes = everyByte();

    const std::pair<QByteArray, int> stores[] = {{bytes.left(5000), firstStore}, {bytes, storeAgain}};
    for (const auto& [stored, expected] : stores) {
        *statements = 0;
        DiagramStore::storeBytes(session.connection(), key, stored);
        QCOMPARE(*statements, expected);
    }
    session.connection().setStatementHook({});
    const db::RecordSet rows = session.imageRows(idNum, key.fileName);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.bytes(0, u"PatImage"), bytes);
}

void tst_DiagramStore::storedPictureComesBackExact_data()
{
    testsupport::addEngineColumn();
    testsupport::addEngineRows();
}

// Every value of every channel, stored by Save and read back by the next opening, to the bit.
void tst_DiagramStore::storedPictureComesBackExact()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    QImage drawn(256, 192, QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            drawn.setPixel(x, y, qRgb(x, (x + y * 3) % 256, (255 - x + y) % 256));
    {
        Window w(session, idNum);
        w.views.images[0] = drawn;
        // The image is assigned directly instead of drawn, so the changed flag is set by hand;
        // Save skips views not marked changed.
        w.views.state.changed(DiagramView::FrontBack) = true;
        QVERIFY(w.saving.SaveDiagramImage(DiagramView::FrontBack));
    }
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(DiagramView::FrontBack)).bytes(0, u"PatImage"),
             DiagramStore::encodeBmp(drawn).value());
    Window reopened(session, idNum);
    QCOMPARE(reopened.store.loadStoredView(DiagramView::FrontBack), DiagramStore::Loaded::Picture);
    // The loaded image is converted to RGB32 so that a different in-memory format does not fail an
    // otherwise exact comparison.
    QCOMPARE(reopened.views.images[0].convertToFormat(QImage::Format_RGB32), drawn);
}

// The hospital's table has no unique key: two stations storing one view for the first time at
// once must still leave one row. The second store waits for the first's transaction to end.
void tst_DiagramStore::twoFirstStoresOfAViewAddOneRow()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    DiagramTestSession session(db::Engine::PostgreSQL);
    const QString idNum = session.admissionWithVitalSigns();
    const DiagramStore::ImageKey key = imageKey(session, idNum);
    const db::Profile profile = testsupport::lastProfile();
    auto owner = testsupport::ownerConnection();
    const auto waiting = [&owner] {
        return owner->query(u"SELECT COUNT(*) AS n FROM pg_locks WHERE NOT granted"_s).value(0, u"n").toInt();
    };

    std::atomic_bool otherDone = false;
    QString otherError;
    std::jthread otherStation; // joined however the test ends, after the first store's transaction
    {
        db::Transaction first(session.connection());
        DiagramStore::storeBytes(session.connection(), key, QByteArray("first"));
        otherStation = std::jthread([&] {
            try {
                db::Connection c(profile);
                c.open();
                DiagramStore::storeBytes(c, key, QByteArray("second"));
            } catch (const platform::AppError& e) {
                otherError = e.description();
            }
            otherDone = true;
        });
        // Waits up to 10 seconds until the other thread either finishes or blocks on a lock; it
        // must not have finished, which proves it waited.
        QTRY_VERIFY_WITH_TIMEOUT(otherDone || waiting() > 0, 10000);
        QVERIFY(!otherDone);
        first.commit();
    }
    otherStation.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    const db::RecordSet rows = session.imageRows(idNum, key.fileName);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.bytes(0, u"PatImage"), QByteArray("second"));
}

// The program's role writes the image table only through the program's function, which runs as
// the owner with a fixed search path; nobody else may call it.
void tst_DiagramStore::runtimeRoleStoresOnlyThroughTheFunction()
{
    AR_REQUIRE_ENGINE(db::Engine::PostgreSQL);
    DiagramTestSession session(db::Engine::PostgreSQL);
    const QString idNum = session.admissionWithVitalSigns();
    db::Connection& runtime = session.connection();
    DiagramStore::storeBytes(runtime, imageKey(session, idNum), QByteArray("stored"));
    QCOMPARE(session.imageRows(idNum, DiagramStore::fileName(DiagramView::FrontBack)).recordCount(), 1);

    for (const QString& write :
         {u"UPDATE Patient_Data..tbpatientimage SET PatImage = ? WHERE IDNum = ?"_s,
          u"INSERT INTO Patient_Data..tbpatientimage (PatImage, IDNum, FileName) VALUES (?, ?, 'x')"_s}) {
        try {
            runtime.execute(write, {QByteArray("mine"), idNum});
            QFAIL("the runtime role wrote the image table itself");
        } catch (const platform::AppError& e) {
            QCOMPARE(e.nativeCode(), u"42501"_s);
        }
    }
    const db::RecordSet function = testsupport::ownerConnection()->query(
        u"SELECT p.prosecdef AS definer, array_to_string(p.proconfig, ',') AS config, "
        u"(SELECT COUNT(*) FROM aclexplode(p.proacl) a WHERE a.grantee = 0) AS public_grants, "
        u"has_function_privilege(?::name, p.oid, 'EXECUTE') AS runtime_may "
        u"FROM pg_proc p WHERE p.oid = 'Patient_Data.fn_Store_PatientImage(text, text, text, text, text, "
        u"text, integer, text, bytea)'::regprocedure"_s,
        {testsupport::lastProfile().user});
    QCOMPARE(function.recordCount(), 1);
    QVERIFY(function.value(0, u"definer").toBool());
    QCOMPARE(function.text(0, u"config"), u"search_path=pg_catalog, pg_temp"_s);
    QCOMPARE(function.value(0, u"public_grants").toInt(), 0);
    QVERIFY(function.value(0, u"runtime_may").toBool());
}

void tst_DiagramStore::databaseWithoutTheFunctionStoresAsBefore_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QString>("change");
    QTest::newRow("postgres, not upgraded")
        << db::Engine::PostgreSQL << u"DROP FUNCTION Patient_Data.fn_Store_PatientImage"_s;
    // %1 is filled with the runtime role's user name before the script runs.
    QTest::newRow("postgres, not granted")
        << db::Engine::PostgreSQL
        << u"REVOKE EXECUTE ON FUNCTION Patient_Data.fn_Store_PatientImage FROM %1"_s;
}

// A hospital database not yet upgraded to the program's function, or whose runtime role has not
// been granted it again, still takes the drawings: through the hospital's own procedure.
void tst_DiagramStore::databaseWithoutTheFunctionStoresAsBefore()
{
    QFETCH(db::Engine, engine);
    QFETCH(QString, change);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    const QString idNum = session.admissionWithVitalSigns();
    testsupport::ownerConnection()->executeScript(change.arg(testsupport::lastProfile().user));
    Window w(session, idNum);
    for (const QColor colour : {Qt::red, Qt::blue}) {
        w.views.draw(DiagramView::FrontBack, colour);
        QVERIFY(w.saving.SaveDiagramImage(DiagramView::FrontBack));
        const db::RecordSet rows = session.imageRows(idNum, DiagramStore::fileName(DiagramView::FrontBack));
        QCOMPARE(rows.recordCount(), 1);
        QVERIFY(sameImage(QImage::fromData(rows.bytes(0, u"PatImage")), w.views.images[0]));
    }
    QVERIFY(MsgBox::takeShown().isEmpty());
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(tst_DiagramStore)
#include "tst_diagramstore.moc"
