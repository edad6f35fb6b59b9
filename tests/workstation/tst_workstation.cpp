// The admission window on a shared ward workstation: the question before unsaved
// entries are left, the drafts kept while typing, and the idle lock, on each engine.

#include "admission/frmAdmissionRecord.h"
#include "components/Audit.h"
#include "components/Authenticator.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "diagram/widgets/DrawingView.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "history/AuditTrail.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "tests/components/ModalDriver.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/TestDatabase.h"
#include "tests/workstation/Typing.h"
#include "vitals/Observations.h"
#include "vitals/widgets/ObservationsPanel.h"
#include "workstation/DraftKeyring.h"
#include "workstation/DraftStore.h"
#include "workstation/widgets/DraftKeeper.h"
#include "workstation/widgets/IdleLock.h"
#include "workstation/widgets/LockScreen.h"
#include "workstation/widgets/RecordEntries.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using platform::Answer;
using platform::MsgBox;

namespace {

const QString Admission = u"2612005"_s;
const QString Question = u"Save the changes to 2612005 (Villanueva, Roberto)?"_s;
const QString Password = u"ward-demo-1"_s; // N1001's demo password
const QDateTime Start(QDate(2026, 12, 12), QTime(14, 5), Qt::LocalTime);

// The window over a fresh demo hospital, logged in as N1001 with her draft key.
class Ward final : public testsupport::AdmissionWard
{
public:
    explicit Ward(db::Engine engine, const QString& drafts) : AdmissionWard(engine), m_drafts(drafts)
    {
        logIn(u"N1001"_s, u"Maria Reyes, RN"_s, Password);
    }
    ~Ward() override
    {
        form.reset();
        workstation::DraftKeyring::forget();
    }
    Ward(const Ward&) = delete;
    Ward& operator=(const Ward&) = delete;

    // A nurse logs in at this workstation (after Switch User): her session, her draft key, a
    // new window.
    void logIn(const QString& code, const QString& name, const QString& password)
    {
        form.reset();
        NurseSession::logIn({code, name});
        workstation::DraftKeyring::unlock(code, password, m_drafts);
        open();
    }

    // A new window, as after a restart of the program (the session kept).
    void open()
    {
        AdmissionWard::open();
        form->chkWithPrint->setChecked(false);
        QCoreApplication::processEvents(); // the drafts are offered once the window is up
    }

    workstation::Workstation& station() { return form->workstation(); }
    std::unique_ptr<workstation::DraftStore> store()
    {
        return workstation::DraftKeyring::storeFor(u"N1001"_s);
    }
    QString storedSkin()
    {
        return reader->query(u"SELECT PEskin FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
            .text(0, u"PEskin");
    }
    int failedLogins()
    {
        return reader
            ->query(u"SELECT FailedLogins FROM Build_File..tbEmployee WHERE EmployeeCode = ?"_s, {u"N1001"_s})
            .text(0, u"FailedLogins")
            .toInt();
    }

    QString storedRemarks()
    {
        return reader->query(u"SELECT Others FROM Station..tbNurseProfile WHERE IDNum = ?"_s, {Admission})
            .text(0, u"Others");
    }

private:
    QString m_drafts;
};

enum class Way
{
    CloseNext,
    Exit,
    TitleBar,
    Search
};

// Takes the way out; true when the window left the record.
bool leave(Ward& ward, Way way)
{
    frmAdmissionRecord& f = *ward.form;
    switch (way) {
    case Way::CloseNext:
        QTest::mouseClick(f.cmdOption[2], Qt::LeftButton);
        return !f.isLoaded();
    case Way::Exit:
        QTest::mouseClick(f.cmdOption[1], Qt::LeftButton);
        return !f.isVisible();
    case Way::TitleBar:
        return f.close();
    case Way::Search: {
        // With the window emptied, the search asks for a patient: the nurse picks none.
        auto* search = static_cast<components::PatientSearch*>(components::objPatientSearch.get());
        search->setChooser([](const QList<components::AdmissionChoice>&, const QString&) { return -1; });
        QTest::mouseClick(f.cmdSearch, Qt::LeftButton);
        return !f.isLoaded();
    }
    }
    return false;
}

QStringList shownTexts()
{
    QStringList texts;
    for (const platform::ShownMessage& message : MsgBox::takeShown())
        texts << message.text;
    return texts;
}

// True when the widget, as drawn now, shows one plain colour (a cover, nothing else).
bool showsNothing(QWidget* window)
{
    const QImage image = window->grab().toImage();
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// Runs `steps` on a modal window of type `Window` once it is open (the diagram button lets
// events through before it opens the window), then closes it if the steps did not.
template <class Window, class Steps> void whenOpen(QObject* context, Steps steps)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, steps] {
        QPointer<Window> window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->deleteLater();
        steps(window.data());
        if (window && window->isVisible())
            window->reject();
    });
    poll->start(10);
}

template <class Steps> void whenDiagramOpens(QObject* context, Steps steps)
{
    whenOpen<frmAnatomicalDiagram>(context, steps);
}

// Makes the nurse's draft of the admission one that an earlier version of the program
// kept: no revision, no entries as loaded.
void forgetWhatTheDraftWasBasedOn(const workstation::DraftStore& store)
{
    workstation::Draft draft;
    QVERIFY(store.read(store.pathFor(Admission), draft));
    draft.basedOn.reset();
    draft.loaded.clear();
    store.write(draft);
}

// Opens the further observations by their key and enters `entries` (control name -> value, a
// list's item by its code) as the nurse does: she types into a box, steps through a list.
void enterObservations(Ward& ward, const QMap<QString, QString>& entries)
{
    bool entered = false;
    whenOpen<vitals::ObservationsPanel>(ward.form.get(), [&](vitals::ObservationsPanel* panel) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            QWidget* control = panel->findChild<QWidget*>(it.key());
            QVERIFY2(control, qPrintable(it.key()));
            if (auto* list = qobject_cast<QComboBox*>(control)) {
                for (int step = 0; step < list->count() && list->currentData().toString() != it.value();
                     ++step)
                    QTest::keyClick(list, Qt::Key_Down);
                QCOMPARE(list->currentData().toString(), it.value());
            } else {
                QTest::keyClicks(control, it.value());
            }
        }
        entered = true;
    });
    QTest::keyClick(ward.form->windowHandle(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(entered);
}

// A taking's observations as one line, each as the flowsheet names it.
QString observationsLine(const vitals::Observations& o)
{
    const QString consciousness = o.consciousness ? QString(vitals::letterOf(*o.consciousness)) : QString();
    return QStringList{o.oxygenText(), consciousness, o.scaleText(), o.pain,
                       o.weightKg,     o.heightCm,    o.glucoseMmol}
        .join(u" | ");
}

using Entries = QMap<QString, QString>;

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Entries)

class TestWorkstation final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void guardAsksOnlyWhenSomethingDiffers_data();
    void guardAsksOnlyWhenSomethingDiffers();
    void draftFollowsTheEntries_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void draftFollowsTheEntries();
    void draftIsOfferedAndRestored();
    void orphanedAndUnreadableDraftsAreSetAside();
    void draftOfAnEarlierPasswordIsReported();
    void diagramStrokesAreKeptAndComeBack();
    void idleLockFiresAfterTheSetTime_data();
    void idleLockFiresAfterTheSetTime();
    void lockHidesEveryWindowAndUnlocksWithThePasswordOnly_data()
    {
        testsupport::addEngineColumn(), testsupport::addEngineRows();
    }
    void lockHidesEveryWindowAndUnlocksWithThePasswordOnly();
    void switchUserKeepsTheDraft();
    void lockScreenAnswersAreAudited_data();
    void lockScreenAnswersAreAudited();
    void restoredDraftAsksAboutALaterSave_data();
    void restoredDraftAsksAboutALaterSave();
    void offerLeftUnansweredKeepsTheDrafts_data();
    void offerLeftUnansweredKeepsTheDrafts();
    void declinedDraftStaysAsideForTheDay();
    void historyUpdateLeavesTypedTextUnsaved_data();
    void historyUpdateLeavesTypedTextUnsaved();
    void lockScreenSpeaksToTheNurse();
    void observationsAreEntriesOfTheRecord_data();
    void observationsAreEntriesOfTheRecord();

private:
    QTemporaryDir m_home;
    QString drafts() const { return m_home.filePath(u"state/drafts"_s); }
};

void TestWorkstation::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
    // No station policy: the built-in values, whatever this machine has in /etc.
    components::SessionSettings::setStationPolicyFile(m_home.filePath(u"station.ini"_s), ::getuid());
    MsgBox::setScripted(true);
}

void TestWorkstation::init()
{
    platform::Clock::setFixed(Start);
    MsgBox::reset();
    MsgBox::setScripted(true);
    components::SessionSettings::write(components::IdleLockMinutesKey, {});
}

void TestWorkstation::cleanup()
{
    platform::Clock::setFixed({});
    QDir(drafts()).removeRecursively();
}

void TestWorkstation::guardAsksOnlyWhenSomethingDiffers_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("saveFails");
    const std::pair<const char*, Way> ways[] = {{"Close/Next", Way::CloseNext},
                                                {"Exit", Way::Exit},
                                                {"title bar", Way::TitleBar},
                                                {"search", Way::Search}};
    const std::tuple<const char*, bool, Answer, bool> cases[] = {
        {"unchanged", false, Answer::Cancel, false},
        {"Yes", true, Answer::Yes, false},
        {"No", true, Answer::No, false},
        {"Cancel", true, Answer::Cancel, false},
        {"Yes, save fails", true, Answer::Yes, true},
    };
    for (const auto& [wayName, way] : ways)
        for (const auto& [caseName, typed, answer, fails] : cases) {
            QTest::addRow("%s, %s/sqlite", wayName, caseName)
                << db::Engine::SQLite << way << typed << answer << fails;
            QTest::addRow("%s, %s/postgres", wayName, caseName)
                << db::Engine::PostgreSQL << way << typed << answer << fails;
        }
}

void TestWorkstation::guardAsksOnlyWhenSomethingDiffers()
{
    QFETCH(db::Engine, engine);
    QFETCH(Way, way);
    QFETCH(bool, typed);
    QFETCH(Answer, answer);
    QFETCH(bool, saveFails);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    ward.lookUp(Admission);
    QVERIFY(ward.form->isLoaded());
    const QString storedBefore = ward.storedSkin();
    const QString typedText = u" ñ typed"_s;
    if (typed) {
        ward.form->txtSkin->moveCursor(QTextCursor::End);
        testsupport::typeText(ward.form->txtSkin, typedText);
    }
    if (saveFails)
        ward.form->txtADMDiagnosis->clear(); // the save refuses without a diagnosis
    ward.station().drafts().keepNow();
    QCOMPARE(ward.store()->exists(Admission), typed);

    MsgBox::queueAnswer(answer);
    const bool left = leave(ward, way);

    const QStringList shown = shownTexts();
    QCOMPARE(shown.value(0), typed ? Question : QString());
    const bool stays = answer == Answer::Cancel || saveFails;
    QCOMPARE(left, !(typed && stays));
    const bool saved = typed && answer == Answer::Yes && !saveFails;
    QCOMPARE(ward.storedSkin(), saved ? storedBefore + typedText : storedBefore);
    if (saveFails)
        QCOMPARE(shown.value(1), u"Please Enter Admitting Diagnosis!!!"_s);
    if (stays && typed) // everything typed is still there, and still kept
        QVERIFY(ward.form->txtSkin->toPlainText().endsWith(typedText));
    QCOMPARE(ward.store()->exists(Admission), typed && stays);
}

void TestWorkstation::draftFollowsTheEntries()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    ward.lookUp(Admission);
    workstation::Workstation& station = ward.station();
    station.tick();
    QVERIFY(!ward.store()->exists(Admission)); // nothing differs, nothing is kept

    ward.form->txtBriefHistory->moveCursor(QTextCursor::End);
    testsupport::typeText(ward.form->txtBriefHistory, u"Ñ"_s);
    platform::Clock::setFixed(Start.addMSecs(1900));
    station.tick();
    QVERIFY(!ward.store()->exists(Admission));
    testsupport::typeText(ward.form->txtBriefHistory, u"o"_s); // the quiet time starts again
    platform::Clock::setFixed(Start.addMSecs(3800));
    station.tick();
    QVERIFY(!ward.store()->exists(Admission));
    platform::Clock::setFixed(Start.addMSecs(3900));
    station.tick();
    QVERIFY(ward.store()->exists(Admission));
    workstation::Draft kept;
    QVERIFY(ward.store()->read(ward.store()->pathFor(Admission), kept));
    QCOMPARE(kept.admission, Admission);
    QCOMPARE(kept.patient, u"Villanueva, Roberto"_s);
    QCOMPARE(kept.savedAt, Start.addMSecs(3900));
    QCOMPARE(kept.entries, ward.station().entries().changed());
    QVERIFY(kept.entries.value(u"txtBriefHistory"_s).endsWith(u"Ño"_s));

    // Typing the entry back to what was loaded leaves nothing to keep.
    QTest::keyClick(ward.form->txtBriefHistory, Qt::Key_Backspace);
    QTest::keyClick(ward.form->txtBriefHistory, Qt::Key_Backspace);
    station.drafts().keepNow();
    QVERIFY(!ward.store()->exists(Admission));

    testsupport::typeText(ward.form->txtSkin, u" saved"_s);
    station.drafts().keepNow();
    QVERIFY(ward.store()->exists(Admission));
    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);
    QVERIFY(!ward.form->isLoaded());
    QVERIFY(!ward.store()->exists(Admission));
    QVERIFY(shownTexts().isEmpty());
}

void TestWorkstation::draftIsOfferedAndRestored()
{
    Ward ward(db::Engine::SQLite, drafts());
    ward.lookUp(Admission);
    testsupport::typeText(ward.form->txtRemarks, u"Ürgent: 血压"_s);
    ward.form->chkBP->setChecked(false);
    ward.station().drafts().keepNow();
    const auto typed = ward.station().entries().values();

    // The program ends without a word (the window goes without its guard), then starts again.
    MsgBox::queueAnswer(Answer::Yes);
    ward.open();
    QCOMPARE(shownTexts(),
             QStringList{
                 u"Unsaved entries for 2612005 (Villanueva, Roberto) from 14:05 were kept. Restore them?"_s});
    QVERIFY(ward.form->isLoaded());
    QCOMPARE(ward.station().entries().values(), typed);
    QVERIFY(ward.station().drafts().hasUnsaved()); // restored, not saved
    QVERIFY(ward.store()->exists(Admission));

    // No takes the draft away and leaves the window empty.
    MsgBox::queueAnswer(Answer::No);
    ward.open();
    QCOMPARE(shownTexts().size(), 1);
    QVERIFY(!ward.form->isLoaded());
    QVERIFY(!ward.store()->exists(Admission));
}

void TestWorkstation::orphanedAndUnreadableDraftsAreSetAside()
{
    Ward ward(db::Engine::SQLite, drafts());
    const auto store = ward.store();
    store->write({u"2699999"_s, u"Nobody, Here"_s, Start, {{u"txtSkin"_s, u"x"_s}}, {}});
    store->write({Admission, u"Villanueva, Roberto"_s, Start.addSecs(60), {{u"txtSkin"_s, u"y"_s}}, {}});
    {
        QFile damaged(store->pathFor(Admission));
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        damaged.resize(damaged.size() - 5);
    }
    ward.open();
    QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 2);
    if (!shown[0].contains(u"2699999"_s))
        shown.swapItemsAt(0, 1);
    QVERIFY2(
        shown[0].startsWith(u"Unsaved entries for 2699999 (Nobody, Here) from 14:05 belong to an admission "
                            u"that no longer exists. They were set aside in "_s),
        qPrintable(shown[0]));
    QVERIFY2(shown[1].contains(u"cannot be read with your password"_s), qPrintable(shown[1]));
    QVERIFY(store->list().isEmpty());
    QCOMPARE(QDir(drafts() + u"/aside"_s).entryList(QDir::Files).size(), 2);
    QVERIFY(!ward.form->isLoaded());
}

// Her password was changed since she kept the draft: her new one cannot open it, and she is
// told so at the log-in instead of never seeing it again.
void TestWorkstation::draftOfAnEarlierPasswordIsReported()
{
    Ward ward(db::Engine::SQLite, drafts());
    ward.lookUp(Admission);
    testsupport::typeText(ward.form->txtRemarks, u"kept before the change"_s);
    ward.station().drafts().keepNow();

    ward.logIn(u"N1001"_s, u"Maria Reyes, RN"_s, u"a-new-password"_s);
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(u"cannot be read with your password"_s), qPrintable(shown[0]));
    // Her own drafts after a change of password: never called someone else's.
    QVERIFY2(shown[0].contains(u"earlier password"_s) && !shown[0].contains(u"not yours"_s),
             qPrintable(shown[0]));
    QCOMPARE(QDir(drafts() + u"/aside"_s).entryList(QDir::Files).size(), 1);
    QVERIFY(!ward.form->isLoaded());
}

void TestWorkstation::diagramStrokesAreKeptAndComeBack()
{
    Ward ward(db::Engine::SQLite, drafts());
    ward.lookUp(Admission);
    const QString path = ward.store()->pathFor(Admission);
    QByteArray keptWhileOpen;
    QImage drawn;
    whenDiagramOpens(ward.form.get(), [&](frmAnatomicalDiagram* diagram) {
        diagram::DrawingView& view = diagram->Picture1();
        QTest::mousePress(&view, Qt::LeftButton, {}, {120, 120});
        for (int x = 130; x <= 300; x += 10)
            QTest::mouseMove(&view, {x, 120 + x / 4});
        QTest::mouseRelease(&view, Qt::LeftButton, {}, {300, 195});
        drawn = diagram->viewImage(DiagramView::FrontBack).convertToFormat(QImage::Format_RGB32);
        ward.station().drafts().keepNow();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        keptWhileOpen = file.readAll();
    });
    QTest::mouseClick(ward.form->cmdAnatomicalDiagram, Qt::LeftButton);
    QVERIFY(!keptWhileOpen.isEmpty());
    workstation::Draft draft;
    {
        // The program dies with the diagram open: the draft holds the stroke.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(keptWhileOpen);
    }
    QVERIFY(ward.store()->read(path, draft));
    QCOMPARE(draft.views.keys(), QStringList{u"FrontBack"_s});
    QVERIFY(draft.entries.isEmpty());

    MsgBox::queueAnswer(Answer::Yes);
    ward.open();
    QVERIFY(ward.form->isLoaded());
    QVERIFY(ward.station().drafts().hasUnsaved());
    bool restored = false;
    whenDiagramOpens(ward.form.get(), [&](frmAnatomicalDiagram* diagram) {
        // The restored view shows over the stored one, marked for Save to store.
        QVERIFY(diagram->flags().changed(DiagramView::FrontBack));
        QCOMPARE(diagram->viewImage(DiagramView::FrontBack).convertToFormat(QImage::Format_RGB32), drawn);
        QVERIFY(!diagram->flags().changed(DiagramView::Side));
        restored = true;
    });
    QTest::mouseClick(ward.form->cmdAnatomicalDiagram, Qt::LeftButton);
    QVERIFY(restored);
}

void TestWorkstation::idleLockFiresAfterTheSetTime_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("lockAfterSeconds"); // 0: never
    QTest::newRow("default") << QString() << 5 * 60;
    QTest::newRow("2 minutes") << u"2"_s << 2 * 60;
    QTest::newRow("the user cannot switch it off") << u"0"_s << 5 * 60;
    QTest::newRow("nor make it longer") << u"60"_s << 5 * 60;
    QTest::newRow("not a number") << u"soon"_s << 5 * 60;
}

void TestWorkstation::idleLockFiresAfterTheSetTime()
{
    QFETCH(QString, setting);
    QFETCH(int, lockAfterSeconds);
    components::SessionSettings::write(components::IdleLockMinutesKey, setting);
    Ward ward(db::Engine::SQLite, drafts());
    workstation::IdleLock& lock = ward.station().idleLock();
    const int limit = lockAfterSeconds ? lockAfterSeconds : 24 * 3600;

    platform::Clock::setFixed(Start.addSecs(limit - 1));
    ward.station().tick();
    QVERIFY(!lock.isLocked());
    testsupport::typeText(ward.form->txtID, u"2"_s); // input starts the idle time again
    platform::Clock::setFixed(Start.addSecs(2 * limit - 2));
    ward.station().tick();
    QVERIFY(!lock.isLocked());
    platform::Clock::setFixed(Start.addSecs(2 * limit - 1));
    ward.station().tick();
    QCOMPARE(lock.isLocked(), lockAfterSeconds != 0);
}

void TestWorkstation::lockHidesEveryWindowAndUnlocksWithThePasswordOnly()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    ward.lookUp(Admission);
    testsupport::typeText(ward.form->txtSkin, u" unsaved"_s);
    const auto before = ward.station().entries().values();
    const QString title = ward.form->windowTitle();

    // A question box is open when the time is up.
    QDialog question(ward.form.get());
    question.setWindowTitle(u"Villanueva, Roberto"_s);
    auto* text = new QLabel(u"2612005 Villanueva, Roberto"_s, &question);
    text->resize(200, 40);
    bool checked = false;
    testsupport::whenModalOpens(&question, [&](QWidget*) {
        workstation::IdleLock& lock = ward.station().idleLock();
        platform::Clock::setFixed(Start.addSecs(5 * 60));
        ward.station().tick();
        QVERIFY(lock.isLocked());
        workstation::LockScreen& screen = *lock.screen();
        QCOMPARE(QApplication::activeModalWidget(), &screen);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window == &screen)
                continue;
            QVERIFY2(showsNothing(window), qPrintable(window->objectName()));
            QVERIFY(!window->windowTitle().contains(u"Villanueva"_s));
        }
        for (const QLabel* label : screen.findChildren<QLabel*>())
            QVERIFY(!label->text().contains(u"Villanueva"_s) && !label->text().contains(Admission));
        // Locking kept the draft, then wiped the key: no draft is read or written while locked.
        QVERIFY(workstation::DraftKeyring::isLocked());
        QVERIFY(!ward.store());

        // A wrong password counts toward the lock-out and keeps the lock.
        QTest::keyClicks(screen.txtPassword, u"wrong"_s);
        QTest::mouseClick(screen.cmdUnlock, Qt::LeftButton);
        QVERIFY(lock.isLocked());
        QCOMPARE(screen.lblMessage->text(), u"The password is not correct."_s);
        QCOMPARE(ward.failedLogins(), 1);

        QTest::keyClicks(screen.txtPassword, Password);
        QTest::keyClick(screen.txtPassword, Qt::Key_Return);
        QVERIFY(!lock.isLocked());
        QCOMPARE(ward.failedLogins(), 0);
        // Her password made the key again: the kept draft reads, and the next change is kept (below).
        QVERIFY(!workstation::DraftKeyring::isLocked());
        QVERIFY(ward.store() && ward.store()->exists(Admission));
        QVERIFY(question.isVisible()); // the question is still open, as it was
        QVERIFY(!showsNothing(&question));
        checked = true;
    });
    question.exec();
    QVERIFY(checked);
    QCOMPARE(ward.form->windowTitle(), title);
    QCOMPARE(ward.station().entries().values(), before);
    QVERIFY(ward.form->findChildren<QWidget*>(u"lockCover"_s).isEmpty());

    testsupport::typeText(ward.form->txtSkin, u" again"_s);
    ward.station().drafts().keepNow();
    workstation::Draft kept;
    QVERIFY(ward.store()->read(ward.store()->pathFor(Admission), kept));
    QCOMPARE(kept.entries, ward.station().entries().changed());
}

void TestWorkstation::switchUserKeepsTheDraft()
{
    Ward ward(db::Engine::SQLite, drafts());
    ward.lookUp(Admission);
    testsupport::typeText(ward.form->txtNeurological, u" — drowsy"_s);
    const auto typed = ward.station().entries().changed();
    workstation::IdleLock& lock = ward.station().idleLock();
    lock.lock();
    QTest::mouseClick(lock.screen()->cmdSwitchUser, Qt::LeftButton);

    QVERIFY(!ward.form->isVisible());
    QVERIFY(!lock.isLocked());
    QVERIFY(workstation::Workstation::takeSwitchUserRequest());
    QVERIFY(!workstation::DraftKeyring::storeFor(u"N1001"_s)); // the key went with her
    QVERIFY(shownTexts().isEmpty());

    // Her draft waits for her next log-in.
    workstation::DraftKeyring::unlock(u"N1001"_s, Password, drafts());
    const auto found = ward.store()->list();
    QCOMPARE(found.size(), 1);
    QVERIFY(found[0].readable);
    QCOMPARE(found[0].draft.entries, typed);
}

void TestWorkstation::lockScreenAnswersAreAudited_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QStringList>("events");
    const QStringList fiveWrong(components::Authenticator::MaxFailedLogins, u"guess-1"_s);
    QStringList toLockOut(components::Authenticator::MaxFailedLogins - 1, u"failed log-in"_s);
    toLockOut << u"lock-out"_s;
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("%s: wrong, then right", name)
            << engine << QStringList{u"guess-1"_s, Password} << QStringList{u"failed log-in"_s, u"unlock"_s};
        QTest::addRow("%s: locked out, then right", name)
            << engine << (fiveWrong + QStringList{Password}) << (toLockOut + QStringList{u"lock-out"_s});
    }
}

// Each answer of the lock screen is an audit event under the nurse's code, as the log-in
// window's are; the typed passwords are nowhere in the trail.
void TestWorkstation::lockScreenAnswersAreAudited()
{
    QFETCH(db::Engine, engine);
    QFETCH(QStringList, passwords);
    QFETCH(QStringList, events);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    workstation::IdleLock& lock = ward.station().idleLock();
    lock.lock();
    QVERIFY(lock.isLocked());
    for (const QString& password : passwords) {
        QTest::keyClicks(lock.screen()->txtPassword, password);
        QTest::mouseClick(lock.screen()->cmdUnlock, Qt::LeftButton);
    }
    QCOMPARE(lock.isLocked(), !events.contains(u"unlock"_s));

    const db::RecordSet trail = ward.reader->query(
        u"SELECT Event, EmployeeCode, Detail FROM Station..tbAuditEvent ORDER BY EventID"_s);
    QStringList written;
    for (int row = 0; row < trail.recordCount(); ++row) {
        written << trail.text(row, u"Event");
        QCOMPARE(trail.text(row, u"EmployeeCode"), u"N1001"_s);
        QCOMPARE(trail.text(row, u"Detail"), u"lock screen"_s);
    }
    QCOMPARE(written, events);
}

void TestWorkstation::restoredDraftAsksAboutALaterSave_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<bool>("knowsItsRevision");
    for (const auto& [name, engine] : testsupport::Engines) {
        QTest::addRow("%s", name) << engine << true;
        QTest::addRow("%s, draft of an earlier version", name) << engine << false;
    }
}

// Nurse A's entries wait in her draft while nurse B, at the same workstation, saves the
// record. A's restored window is the one she left: her Save asks about B's.
void TestWorkstation::restoredDraftAsksAboutALaterSave()
{
    QFETCH(db::Engine, engine);
    QFETCH(bool, knowsItsRevision);
    AR_REQUIRE_ENGINE(engine);
    components::audit::setWorkstationName(u"WARD3-PC"_s);
    Ward ward(engine, drafts());
    ward.lookUp(Admission);
    const QString remarksAsLoaded = ward.form->txtRemarks->toPlainText();
    ward.form->txtSkin->moveCursor(QTextCursor::End);
    testsupport::typeText(ward.form->txtSkin, u" — A typed"_s);
    const QString skinTyped = ward.form->txtSkin->toPlainText();
    workstation::IdleLock& lock = ward.station().idleLock();
    lock.lock();
    QTest::mouseClick(lock.screen()->cmdSwitchUser, Qt::LeftButton);
    QVERIFY(workstation::Workstation::takeSwitchUserRequest());
    if (!knowsItsRevision) {
        workstation::DraftKeyring::unlock(u"N1001"_s, Password, drafts());
        forgetWhatTheDraftWasBasedOn(*ward.store());
    }

    ward.logIn(u"N1002"_s, u"Jose Cruz, RN"_s, u"ward-demo-2"_s);
    ward.lookUp(Admission);
    ward.form->txtRemarks->setPlainText(u"remark by B"_s);
    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);
    QVERIFY(!ward.form->isLoaded());
    QCOMPARE(ward.storedRemarks(), u"remark by B"_s);

    MsgBox::queueAnswer(Answer::Yes); // restore
    ward.logIn(u"N1001"_s, u"Maria Reyes, RN"_s, Password);
    QVERIFY(ward.form->isLoaded());
    QCOMPARE(ward.form->txtSkin->toPlainText(), skinTyped);
    if (knowsItsRevision) // the record as she had it, not B's
        QCOMPARE(ward.form->txtRemarks->toPlainText(), remarksAsLoaded);
    MsgBox::queueChoice(2); // Cancel
    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(u"Jose Cruz saved this record at "_s) &&
                 shown[1].endsWith(u" on WARD3-PC after you opened it."_s),
             qPrintable(shown[1]));
    QCOMPARE(ward.storedRemarks(), u"remark by B"_s);
    QVERIFY(ward.form->isLoaded()); // her entries stay on the screen, and in her draft
    QCOMPARE(ward.form->txtSkin->toPlainText(), skinTyped);
    ward.station().drafts().keepNow();
    workstation::Draft kept;
    QVERIFY(ward.store()->read(ward.store()->pathFor(Admission), kept));
    QCOMPARE(kept.entries.value(u"txtSkin"_s), skinTyped);
    components::audit::setWorkstationName({});
}

void TestWorkstation::offerLeftUnansweredKeepsTheDrafts_data()
{
    QTest::addColumn<bool>("switchUser"); // else: the lock comes and goes, then the nurse says No
    QTest::newRow("Switch User") << true;
    QTest::newRow("lock, unlock, No") << false;
}

// The lock and Switch User come while the question about the first of two drafts is open.
void TestWorkstation::offerLeftUnansweredKeepsTheDrafts()
{
    QFETCH(bool, switchUser);
    Ward ward(db::Engine::SQLite, drafts());
    const auto store = ward.store();
    store->write({Admission, u"Villanueva, Roberto"_s, Start, {{u"txtSkin"_s, u"first"_s}}, {}});
    store->write({u"2612002"_s, {}, Start.addSecs(60), {{u"txtSkin"_s, u"second"_s}}, {}});
    MsgBox::setScripted(false);
    QString asked;
    whenOpen<QMessageBox>(this, [&](QMessageBox* question) { // the window is opened below
        asked = question->text();
        workstation::IdleLock& lock = ward.station().idleLock();
        lock.lock();
        if (switchUser) {
            QTest::mouseClick(lock.screen()->cmdSwitchUser, Qt::LeftButton);
            return;
        }
        QTest::keyClicks(lock.screen()->txtPassword, Password);
        QTest::keyClick(lock.screen()->txtPassword, Qt::Key_Return);
        QVERIFY(!lock.isLocked());
        QVERIFY(question->isVisible()); // still asking
        // The next draft's question is closed without an answer.
        whenOpen<QMessageBox>(ward.form.get(), [&](QMessageBox* next) { asked += u'|' + next->text(); });
        question->button(QMessageBox::No)->click();
    });
    ward.open();
    MsgBox::setScripted(true);
    QVERIFY2(asked.startsWith(u"Unsaved entries for 2612005 (Villanueva, Roberto)"_s), qPrintable(asked));
    QCOMPARE(workstation::Workstation::takeSwitchUserRequest(), switchUser);
    workstation::DraftKeyring::unlock(u"N1001"_s, Password, drafts());
    QCOMPARE(ward.store()->exists(Admission), switchUser);
    QVERIFY(ward.store()->exists(u"2612002"_s));
    QCOMPARE(asked.contains(u"|Unsaved entries for 2612002 "_s), !switchUser);
    QCOMPARE(QDir(drafts() + u"/aside"_s).entryList(QDir::Files).size(), switchUser ? 0 : 1);
}

// A No is not final until the day is over: the draft waits aside, readable, then goes.
void TestWorkstation::declinedDraftStaysAsideForTheDay()
{
    Ward ward(db::Engine::SQLite, drafts());
    const auto store = ward.store();
    const workstation::Draft draft{
        Admission, u"Villanueva, Roberto"_s, Start, {{u"txtSkin"_s, u"slip"_s}}, {}};
    store->write(draft);
    MsgBox::queueAnswer(Answer::No);
    ward.open();
    QVERIFY(!store->exists(Admission));
    const QDir aside(drafts() + u"/aside"_s);
    QStringList kept = aside.entryList(QDir::Files);
    QCOMPARE(kept.size(), 1);
    workstation::Draft read;
    QVERIFY(store->read(aside.filePath(kept[0]), read));
    QCOMPARE(read, draft);
    QFile::copy(aside.filePath(kept[0]), aside.filePath(u"damaged"_s)); // set aside as unreadable

    platform::Clock::setFixed(Start.addSecs(9 * 3600)); // later that day
    ward.open();
    QCOMPARE(aside.entryList(QDir::Files).size(), 2);
    platform::Clock::setFixed(Start.addDays(1));
    ward.open();
    QCOMPARE(aside.entryList(QDir::Files), QStringList{u"damaged"_s});
    QVERIFY(shownTexts().size() == 1);
}

void TestWorkstation::historyUpdateLeavesTypedTextUnsaved_data()
{
    QTest::addColumn<db::Engine>("engine");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("admission");
    // 2612002 has no nurse profile, so the reload has nothing to put in the boxes;
    // 2612003 has one and three takings, which the reload puts where the nurse typed.
    for (const auto& [name, engine] : testsupport::Engines)
        for (const QString admission : {u"2612002"_s, u"2612003"_s}) {
            QTest::addRow("Close/Next/%s/%s", name, qPrintable(admission))
                << engine << Way::CloseNext << admission;
            QTest::addRow("Exit/%s/%s", name, qPrintable(admission)) << engine << Way::Exit << admission;
        }
}

// The course went to the patient's history and the record was read again: whatever the
// nurse typed elsewhere stays as typed and unsaved, whether or not the reload had a stored
// value for that box; so do the further observations of the taking being typed.
void TestWorkstation::historyUpdateLeavesTypedTextUnsaved()
{
    QFETCH(db::Engine, engine);
    QFETCH(Way, way);
    QFETCH(QString, admission);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    ward.lookUp(admission);
    QVERIFY(ward.form->isLoaded());
    testsupport::typeText(ward.form->txtSkin, u"warm, dry"_s);
    const QString skin = ward.form->txtSkin->toPlainText(); // typed into what was stored
    ward.form->txtTemperature->setText(u"38.4"_s);
    const Entries observed{{u"txtPain"_s, u"4"_s}, {u"cboConsciousness"_s, u"A"_s}};
    enterObservations(ward, observed);
    ward.form->txtCourseNurse->setPlainText(u"Day 1: settled."_s);
    MsgBox::queueAnswer(Answer::Yes); // overwrite the history
    QTest::mouseClick(ward.form->cmdUpdatePatientHistory, Qt::LeftButton);
    QCOMPARE(ward.form->txtCourseHistory->toPlainText(), u"Day 1: settled."_s);
    QCOMPARE(ward.form->txtSkin->toPlainText(), skin);
    QCOMPARE(ward.form->txtTemperature->text(), u"38.4"_s);
    QVERIFY(ward.station().drafts().hasUnsaved());
    ward.station().drafts().keepNow();
    QVERIFY(ward.store()->exists(admission));
    workstation::Draft kept;
    QVERIFY(ward.store()->read(ward.store()->pathFor(admission), kept));
    for (auto it = observed.cbegin(); it != observed.cend(); ++it) // the taking's, as typed
        QCOMPARE(kept.entries.value(it.key()), it.value());
    QCOMPARE(kept.entries.value(u"txtTemperature"_s), u"38.4"_s);
    (void)shownTexts();

    MsgBox::queueAnswer(Answer::Cancel);
    QVERIFY(!leave(ward, way));
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(u"Save the changes to %1 ("_s.arg(admission)), qPrintable(shown[0]));
    QVERIFY(ward.form->isLoaded());
    QCOMPARE(ward.form->txtSkin->toPlainText(), skin);
    QVERIFY(ward.store()->exists(admission));
}

// Who is asked for, and what a wrong password or a lock-out says, shown whole.
void TestWorkstation::lockScreenSpeaksToTheNurse()
{
    Ward ward(db::Engine::SQLite, drafts());
    ward.logIn(u"N1002"_s, u"Jose Cruz"_s, u"ward-demo-2"_s);
    workstation::IdleLock& lock = ward.station().idleLock();
    lock.lock();
    workstation::LockScreen& screen = *lock.screen();
    QStringList texts;
    for (const QLabel* label : screen.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.filter(u"Enter the password for Jose Cruz "_s).size() == 1, qPrintable(texts.join(u'|')));
    QVERIFY(texts.filter(u" her "_s).isEmpty());

    QTest::keyClicks(screen.txtPassword, u"wrong"_s);
    QTest::keyClick(screen.txtPassword, Qt::Key_Return);
    QCOMPARE(screen.lblMessage->text(), u"The password is not correct."_s);
    for (int more = 1; more < components::Authenticator::MaxFailedLogins; ++more) {
        QTest::keyClicks(screen.txtPassword, u"wrong"_s);
        QTest::keyClick(screen.txtPassword, Qt::Key_Return);
    }
    QVERIFY2(screen.lblMessage->text().startsWith(u"This account is locked"_s),
             qPrintable(screen.lblMessage->text()));
    QApplication::processEvents();
    QLabel& message = *screen.lblMessage;
    QVERIFY2(message.height() >= message.heightForWidth(message.width()),
             qPrintable(u"%1 < %2"_s.arg(message.height()).arg(message.heightForWidth(message.width()))));
    if (const QString shots = qEnvironmentVariable("AR_SCREENSHOT_DIR");
        !shots.isEmpty()) // for a look by hand
        screen.grab().save(QDir(shots).filePath(
            u"lockscreen@%1.png"_s.arg(qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s))));
    QVERIFY(lock.isLocked());
}

void TestWorkstation::observationsAreEntriesOfTheRecord_data()
{
    testsupport::addEngineColumn();
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QString>("stored"); // the saved taking's observations, as one line
    const std::tuple<const char*, Entries, QString> cases[] = {
        {"pain", {{u"txtPain"_s, u"4"_s}}, u" |  | Scale 1 | 4 |  |  | "_s},
        {"oxygen with its rate, unit and device",
         {{u"cboOxygen"_s, u"oxygen"_s},
          {u"txtOxygenRate"_s, u"28"_s},
          {u"cboOxygenUnit"_s, u"%"_s},
          {u"txtOxygenDevice"_s, u"Venturi"_s}},
         u"Oxygen 28 %, Venturi |  | Scale 1 |  |  |  | "_s},
        {"consciousness", {{u"cboConsciousness"_s, u"A"_s}}, u" | A | Scale 1 |  |  |  | "_s},
        {"weight, height and glucose",
         {{u"txtWeight"_s, u"72.5"_s}, {u"txtHeight"_s, u"168"_s}, {u"txtGlucose"_s, u"6.4"_s}},
         u" |  | Scale 1 |  | 72.5 | 168 | 6.4"_s},
        // The scale is hers: set by the nurse who restored and saved it, when she saved it.
        {"SpO2 scale 2",
         {{u"cboSpo2Scale"_s, u"2"_s}},
         u" |  | Scale 2, set by Reyes, Maria on 12 Dec 2026 14:30 |  |  |  | "_s},
    };
    for (const auto& [engineName, engine] : testsupport::Engines)
        for (const auto& [caseName, entries, stored] : cases)
            QTest::addRow("%s/%s", caseName, engineName) << engine << entries << stored;
}

// What is entered among the further observations is the record's as the boxes are: leaving
// asks about it, the lock keeps it, a restart offers it back, and the restored Save writes it.
void TestWorkstation::observationsAreEntriesOfTheRecord()
{
    QFETCH(db::Engine, engine);
    QFETCH(Entries, entries);
    QFETCH(QString, stored);
    AR_REQUIRE_ENGINE(engine);
    Ward ward(engine, drafts());
    ward.lookUp(Admission);
    enterObservations(ward, entries);
    QVERIFY(ward.station().drafts().hasUnsaved());

    MsgBox::queueAnswer(Answer::Cancel);
    QVERIFY(!leave(ward, Way::CloseNext));
    QCOMPARE(shownTexts(), QStringList{Question});

    // The lock keeps the draft; the program then ends without a word and starts again.
    ward.station().idleLock().lock();
    MsgBox::queueAnswer(Answer::Yes);
    platform::Clock::setFixed(Start.addSecs(25 * 60));
    ward.logIn(u"N1001"_s, u"Maria Reyes, RN"_s, Password);
    QCOMPARE(shownTexts().size(), 1);
    QVERIFY(ward.form->isLoaded());
    const workstation::RecordEntries::Values shown = ward.station().entries().values();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        QCOMPARE(shown.value(it.key()), it.value());
    QVERIFY(ward.station().drafts().hasUnsaved());

    QTest::mouseClick(ward.form->cmdOption[0], Qt::LeftButton);
    QVERIFY(!ward.form->isLoaded());
    QCOMPARE(shownTexts(), QStringList{});
    const QString marker = vitals::latestMarker(*ward.reader, Admission);
    const auto saved = vitals::ObservationStore::ofTaking(*ward.reader, Admission, marker);
    QVERIFY(saved);
    QCOMPARE(observationsLine(*saved), stored);
    QVERIFY(!ward.store()->exists(Admission));
}

QTEST_MAIN(TestWorkstation)
#include "tst_workstation.moc"
