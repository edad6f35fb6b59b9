// A diagram view stored by another station since this window loaded it: the store asks
// first, as the record's save does.

#include "admission/GuardedViews.h"
#include "components/Audit.h"
#include "diagram/DiagramStore.h"
#include "diagram/widgets/DiagramSaving.h"
#include "history/AuditTrail.h"
#include "tests/diagram/DiagramTestSession.h"
#include "tests/support/NurseSession.h"

using namespace Qt::Literals::StringLiterals;
using platform::MsgBox;

// The test runs once per database engine, like the rest of the suite.
class TestViewGuard final : public QObject
{
    Q_OBJECT

private slots:
    // XDG_STATE_HOME is pointed at the temporary folder, so any state the program writes during
    // the test stays inside it and is removed with it.
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }
    // The comma operator runs both calls in order: first the engine column, then one row per
    // engine.
    void viewStoredElsewhereIsAsked_data() { testsupport::addEngineColumn(), testsupport::addEngineRows(); }
    void viewStoredElsewhereIsAsked();

private:
    QTemporaryDir m_state;
};

void TestViewGuard::viewStoredElsewhereIsAsked()
{
    QFETCH(db::Engine, engine);
    AR_REQUIRE_ENGINE(engine);
    DiagramTestSession session(engine);
    testsupport::auditOn(session.session());
    const QString idNum = session.admissionWithVitalSigns();
    const QString file = DiagramStore::fileName(DiagramView::FrontBack);
    // This second connection stands for station B: what it writes does not go through this
    // window's DiagramStore, so the store has no record of it.
    db::Connection other(testsupport::lastProfile());
    other.open();

    admission::GuardedViews guarded; // as the admission window wires the diagram
    FakeDiagramViews views(idNum, session.hospNum(idNum));
    DiagramStore store(views);
    // The guard given to the store is what makes the later saves ask before writing over a view
    // that another station stored.
    store.setGuard(guarded.guard());
    DiagramSaving saving(views, store);
    components::audit::setWorkstationName(u"WARD3-PC"_s);
    saving.LoadOnePictureFromDBOnly(DiagramView::FrontBack, file); // whatever is stored now

    // Station B stores the view behind this window's back.
    QImage theirs = views.blanks[0];
    theirs.fill(Qt::green);
    // The green image is stored under employee N1002, and the DiagramStored audit event is written
    // under WARD4-PC. The workstation name is then set back, so this window's own events carry
    // WARD3-PC, as the trail at the end expects.
    DiagramStore::storeBytes(other, {views.hospitalNumber(), idNum, u"N1002"_s, file},
                             *DiagramStore::encodeBmp(theirs));
    components::audit::setWorkstationName(u"WARD4-PC"_s);
    components::audit::record(other, {components::audit::Event::DiagramStored, u"N1002"_s, idNum, file});
    components::audit::setWorkstationName(u"WARD3-PC"_s);

    views.draw(DiagramView::FrontBack, Qt::red);
    // Choice 1 answers the question with Cancel: the save returns false, the red drawing stays
    // marked as changed, and the stored image is still station B's green one.
    MsgBox::queueChoice(1); // Cancel
    QVERIFY(!saving.SaveDiagramImage(DiagramView::FrontBack));
    QList<platform::ShownMessage> shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message names the employee behind N1002 and, from the audit event, the workstation
    // WARD4-PC where the view was stored.
    QVERIFY2(shown[0].text.startsWith(u"Jose Cruz stored this view at "_s), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.endsWith(u" on WARD4-PC after you opened it."_s), qPrintable(shown[0].text));
    QVERIFY(views.state.changed(DiagramView::FrontBack)); // still to be stored
    QVERIFY(sameImage(*store.storedImage(file), theirs));

    // Choice 0, Save Mine, writes this window's image over station B's; the question is still
    // shown once before it.
    MsgBox::queueChoice(0); // Save Mine
    QVERIFY(saving.SaveDiagramImage(DiagramView::FrontBack));
    QCOMPARE(MsgBox::takeShown().size(), 1);
    QVERIFY(sameImage(*store.storedImage(file), views.images[0]));

    // Stored by this window since: the next store asks nothing.
    views.draw(DiagramView::FrontBack, Qt::blue);
    QVERIFY(saving.SaveDiagramImage(DiagramView::FrontBack));
    QCOMPARE(MsgBox::takeShown().size(), 0);
    // Only the first two words of each Detail are kept, so the Cancel entry reads "Cancel (view"
    // whatever follows. The order is: B's store, Cancel, Save Mine, then two stores from this
    // window, for Save Mine and for the blue drawing.
    const db::RecordSet events = other.query(
        u"SELECT Event, Workstation, Detail FROM Station..tbAuditEvent WHERE IDNum = ? ORDER BY EventID"_s, {idNum});
    QStringList trail;
    for (int row = 0; row < events.recordCount(); ++row)
        trail << events.text(row, u"Event") + u'|' + events.text(row, u"Workstation") + u'|' +
                     events.text(row, u"Detail").section(u' ', 0, 1);
    QCOMPARE(trail, (QStringList{u"diagram stored|WARD4-PC|ER_frontback"_s, u"conflict answered|WARD3-PC|Cancel (view"_s,
                                 u"conflict answered|WARD3-PC|Save Mine"_s, u"diagram stored|WARD3-PC|ER_frontback"_s,
                                 u"diagram stored|WARD3-PC|ER_frontback"_s}));
}

QTEST_MAIN(TestViewGuard)
#include "tst_viewguard.moc"
