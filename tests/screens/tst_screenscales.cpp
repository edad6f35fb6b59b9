#include "admission/OutboxLink.h"
#include "admission/frmAdmissionRecord.h"
#include "components/PatientSearch.h"
#include "components/Session.h"
#include "components/widgets/LoginDialog.h"
#include "components/widgets/PatientChoiceDialog.h"
#include "diagram/widgets/frmAnatomicalDiagram.h"
#include "history/widgets/ChangesDialog.h"
#include "history/widgets/frmRecordHistory.h"
#include "identification/widgets/IdentificationPrinting.h"
#include "platform/widgets/DatabaseWait.h"
#include "platform/widgets/MsgBox.h"
#include "reports/ReportAccess.h"
#include "reports/ReportViewerControl.h"
#include "reports/frmCheckList.h"
#include "reports/frmReportViewer.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/AdmissionWard.h"
#include "tests/support/FakeCurrentUser.h"
#include "tests/support/NurseSession.h"
#include "tests/support/TestDatabase.h"
#include "tests/vitals/VitalsFixture.h"
#include "vitals/widgets/EscalationQuestion.h"
#include "vitals/widgets/FlowsheetWindow.h"
#include "vitals/widgets/ObservationsPanel.h"
#include "vitals/widgets/TrendChart.h"
#include "workstation/DraftKeyring.h"
#include "workstation/KeptSave.h"
#include "workstation/OutboxSender.h"
#include "workstation/widgets/EarlierPassword.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Opens every window of the program on the screen this run is for (AR_SCREEN, default
// 1366x768, at QT_SCALE_FACTOR) and checks that every control the nurse can use lies
// on the screen's available area, or inside a scroll area that brings it there.
// AR_SCREENSHOT_DIR, where set, receives a picture of each window for a look by hand.
namespace {

QSize screenSize()
{
    const QStringList parts = qEnvironmentVariable("AR_SCREEN", u"1366x768"_s).split(u'x');
    return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// The diagram's dot-size buttons sit below its form by design, as they always have:
// the nurse clicks the dot shapes, or uses the buttons' access keys Alt+1 to Alt+8.
bool reachedByAccessKeyOnly(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && w->objectName().startsWith(u"cmdDot("_s) && !button->shortcut().isEmpty();
}

// Controls the nurse works with: anything that takes the focus, and every button.
bool isControl(const QWidget* w)
{
    return !qobject_cast<const QScrollBar*>(w) && !reachedByAccessKeyOnly(w) &&
           (w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w));
}

// The control's rectangle in its window, or an empty rectangle when a part of it can
// be neither seen nor scrolled to: every container on the way must hold it whole, and
// the content of a scroll area counts as the scroll area's viewport.
QRect reachableRect(const QWidget* control)
{
    QRect area = control->rect();
    const QWidget* w = control;
    while (!w->isWindow()) {
        const QWidget* parent = w->parentWidget();
        const auto* scroll =
            parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (scroll && parent == scroll->viewport() && !qobject_cast<const QScrollBar*>(w)) {
            area = parent->rect(); // the content scrolls: what matters is that the viewport shows
            w = parent;
            continue;
        }
        area.translate(w->pos());
        if (!parent->rect().contains(area))
            return {};
        w = parent;
    }
    return area;
}

QString describe(const QWidget* w)
{
    QString text = w->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text += u" \""_s + button->text() + u'"';
    return text + u" ("_s + QString::fromUtf8(w->metaObject()->className()) + u')';
}

// The controls of a window, as shown, that cannot be reached.
QStringList unreachable(QWidget& window)
{
    QStringList faults;
    const QRect available = window.screen()->availableGeometry();
    if (!available.contains(window.frameGeometry()))
        faults << u"the window (%1,%2 %3x%4)"_s.arg(window.frameGeometry().x())
                      .arg(window.frameGeometry().y())
                      .arg(window.frameGeometry().width())
                      .arg(window.frameGeometry().height());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !isControl(w))
            continue;
        const QRect inWindow = reachableRect(w);
        if (inWindow.isEmpty() || !available.contains(inWindow.translated(window.geometry().topLeft())))
            faults << describe(w);
    }
    return faults;
}

} // namespace

class TestScreenScales final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void admissionWindow();
    void admissionWindowWithScore();
    void escalationQuestion();
    void admissionStatusLine();
    void diagramWindow();
    void checkList();
    void reportViewer();
    void identificationViewer_data();
    void identificationViewer();
    void loginDialog();
    void databaseWait();
    void earlierPassword();
    void patientChoice();
    void flowsheet();
    void recordHistory();
    void changes();
    void buttonsOffTheScreenAreFound();

private:
    // Checks the window as shown, on every page of each of its tab controls.
    void check(QWidget& window, const QString& name);
};

void TestScreenScales::initTestCase()
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
    // The run really is on that screen: its size in logical pixels is the pixels over the scale.
    QCOMPARE(geometry.width(), qRound(screenSize().width() / scale));
    QCOMPARE(geometry.height(), qRound(screenSize().height() / scale));
    platform::MsgBox::setScripted(true);
}

void TestScreenScales::cleanup()
{
    reports::objReport.reset();
    components::ReleaseComponents();
}

void TestScreenScales::check(QWidget& window, const QString& name)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<QTabWidget*> tabs = window.findChildren<QTabWidget*>();
    const QString shots = qEnvironmentVariable("AR_SCREENSHOT_DIR");
    const int pages = tabs.isEmpty() ? 1 : tabs.first()->count();
    for (int page = 0; page < pages; ++page) {
        if (!tabs.isEmpty())
            tabs.first()->setCurrentIndex(page);
        QApplication::processEvents();
        const QStringList faults = unreachable(window);
        if (!shots.isEmpty())
            window.grab().save(QDir(shots).filePath(u"%1-%2-%3@%4.png"_s.arg(name).arg(page).arg(
                qEnvironmentVariable("AR_SCREEN", u"1366x768"_s),
                qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s))));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(u"%1 page %2 cannot reach: %3"_s.arg(name).arg(page).arg(faults.join(u", "_s))));
    }
}

void TestScreenScales::admissionWindow()
{
    testsupport::NurseSession nurse(db::Engine::SQLite);
    frmAdmissionRecord window(nurse.session());
    check(window, u"admission"_s);
}

void TestScreenScales::admissionWindowWithScore()
{
    testsupport::AdmissionWard ward(db::Engine::SQLite);
    ward.open();
    ward.lookUp(u"2612005"_s);
    frmAdmissionRecord& window = *ward.form;
    for (const auto& [box, text] : {std::pair{window.txtBloodPressure[0], u"98"_s},
                                    {window.txtBloodPressure[1], u"60"_s},
                                    {window.txtTemperature, u"38.6"_s},
                                    {window.txtRespiratoryrate, u"23"_s},
                                    {window.txtPulserate, u"112"_s},
                                    {window.txtO2Sat, u"93"_s}})
        box->setText(text);
    auto* panel = window.findChild<vitals::ObservationsPanel*>();
    QVERIFY(panel);
    panel->oxygen()->setCurrentIndex(2);
    panel->oxygenRate()->setText(u"2"_s);
    panel->oxygenDevice()->setText(u"nasal cannula"_s);
    panel->consciousness()->setCurrentIndex(1);
    panel->pain()->setText(u"4"_s);
    panel->weight()->setText(u"72"_s);
    panel->height()->setText(u"168"_s);
    panel->glucose()->setText(u"7.4"_s);
    check(window, u"news-admission"_s);
    check(*panel, u"news-observations"_s);
    // The score's badge shows whole: both of its lines within its box.
    const QFontMetrics metrics(window.lblNews2->font());
    for (const QString& line : window.lblNews2->text().split(u'\n'))
        QVERIFY2(metrics.horizontalAdvance(line) <= window.lblNews2->contentsRect().width(),
                 qPrintable(line));
    QVERIFY(2 * metrics.lineSpacing() <= window.lblNews2->contentsRect().height());
}

void TestScreenScales::escalationQuestion()
{
    const vitals::EarlyWarning score = vitals::earlyWarningOf({.respirationRate = 23,
                                                               .spo2 = 93,
                                                               .onOxygen = true,
                                                               .systolic = 98,
                                                               .pulse = 112,
                                                               .consciousness = vitals::Consciousness::Alert,
                                                               .temperature = 38.6,
                                                               .scale = vitals::Spo2Scale::One});
    vitals::EscalationQuestion window(score, nullptr);
    check(window, u"news-escalation"_s);
}

// The outbox's status line, as a nurse sees it during an outage with two saves kept.
void TestScreenScales::admissionStatusLine()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    testsupport::NurseSession nurse(db::Engine::SQLite);
    workstation::DraftKeyring::unlock(u"N1001"_s, u"ward-demo-1"_s, state.path());
    const auto forget = qScopeGuard([] { workstation::DraftKeyring::forget(); });
    frmAdmissionRecord window(nurse.session());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents(); // the kept saves are looked at once the window is up
    nurse.session().serverWatch().unreachable(QDateTime(QDate::currentDate(), QTime(10, 42)));
    for (int kept = 0; kept < 2; ++kept) {
        workstation::KeptSave save;
        save.id = QUuid::createUuid();
        save.admission = u"2612005"_s;
        save.employeeCode = u"N1001"_s;
        save.takenAt = save.keptAt = QDateTime::currentDateTimeUtc();
        window.outbox()->sender().keep(save);
    }
    const QLabel* line = window.lblOutbox;
    QCOMPARE(line->text(), u"Server unreachable since 10:42 · 2 saves waiting"_s);
    QVERIFY(line->isVisible());
    // Whole, and clear of the tabs it sits beside.
    QVERIFY2(line->width() >= line->sizeHint().width(),
             qPrintable(u"%1 < %2"_s.arg(line->width()).arg(line->sizeHint().width())));
    const QTabBar* tabs = window.SSTab1->tabBar();
    const QRect tabRow(tabs->mapTo(line->parentWidget(), QPoint(0, 0)), tabs->size());
    QVERIFY(!tabRow.intersects(line->geometry()));
    check(window, u"status"_s);
}

void TestScreenScales::diagramWindow()
{
    frmAnatomicalDiagram window;
    check(window, u"diagram"_s);
    // Only the drawing scrolls: the tools, Save, the print buttons and Exit stay in view.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!isControl(button))
            continue;
        for (const QWidget* w = button; w; w = w->parentWidget())
            QVERIFY2(!qobject_cast<const QAbstractScrollArea*>(w), qPrintable(describe(button)));
    }
}

void TestScreenScales::checkList()
{
    reports::frmCheckList window(u"2612005"_s);
    check(window, u"checklist"_s);
}

void TestScreenScales::reportViewer()
{
    const auto session = testsupport::currentSession(
        std::make_unique<reporttest::RecordingCurrentUser>(testsupport::freshDatabase(db::Engine::SQLite)));
    reports::PrepareReport(reports::programFolder() + u"/NewClaimForm3_Front.rpt"_s, {u"2612005"_s});
    reports::frmReportViewer window;
    window.setCaption(u"Admission Record"_s);
    check(window, u"viewer"_s);
    reports::objReport.reset(); // before the session whose connection it was read on
}

void TestScreenScales::identificationViewer_data()
{
    QTest::addColumn<identification::Document>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wholeAcross"); // the page fits the viewer's width at first
    QTest::newRow("wristband") << identification::Document::Wristband << u"wristband"_s << true;
    QTest::newRow("labels") << identification::Document::Labels << u"labels"_s << false;
}

// The band and the label sheet in the viewer, as the Wristband button opens them.
void TestScreenScales::identificationViewer()
{
    QFETCH(identification::Document, document);
    QFETCH(QString, name);
    QFETCH(bool, wholeAcross);
    identification::prepareReport({.document = document,
                                   .patient = {.idNum = u"2612005"_s,
                                               .hospNum = u"00100379"_s,
                                               .lastName = u"Villanueva"_s,
                                               .firstName = u"Roberto"_s,
                                               .middleName = u"Cruz"_s,
                                               .sex = u"M"_s,
                                               .birthDate = QDate(1961, 4, 2)},
                                   .settings = {},
                                   .today = QDate(2026, 12, 13)});
    reports::frmReportViewer window;
    window.setCaption(reports::objReport->documentTitle());
    check(window, name);
    // A strip longer than the window is shown whole across; a sheet opens at its own size.
    const auto* view = window.findChild<QGraphicsView*>();
    QVERIFY(view);
    if (wholeAcross) {
        QTRY_COMPARE(view->horizontalScrollBar()->maximum(), 0);
        check(window, name + u"-fitted"_s);
    } else
        QCOMPARE(window.ReportViewer1()->zoomPercent(), 100);
}

void TestScreenScales::loginDialog()
{
    components::LoginDialog window([](const QString&, const QString&) { return false; }, u"Station"_s);
    check(window, u"login"_s);
}

void TestScreenScales::databaseWait()
{
    platform::DatabaseWait wait(u"db.ward.example"_s, [] {});
    wait.tick(platform::DatabaseWait::WindowAfter);
    QVERIFY(wait.window());
    check(*wait.window(), u"wait"_s);
}

// Asked at log-in when saves were kept under the nurse's password before it changed.
void TestScreenScales::earlierPassword()
{
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        check(*dialog, u"earlier-password"_s);
        dialog->reject();
    });
    QVERIFY(!workstation::askEarlierPassword(nullptr, 2));
    QVERIFY(seen);
}

void TestScreenScales::patientChoice()
{
    QList<components::AdmissionChoice> choices;
    for (int i = 0; i < 40; ++i)
        choices.append({u"26120%1"_s.arg(i, 2, 10, QChar(u'0')), u"PATIENT, NUMBER %1"_s.arg(i),
                        u"W-%1"_s.arg(i), u"2026-12-01"_s});
    components::PatientChoiceDialog window(choices, u"More than one admission matches."_s);
    check(window, u"choice"_s);
}

void TestScreenScales::flowsheet()
{
    const auto connection = testsupport::freshDatabase(db::Engine::SQLite);
    vitalsfixture::addTakings(*connection, u"2612005"_s,
                              {{u"101"_s, u"2026-12-11 08:00:00.000"_s, u"120/80"_s, u"37.0"_s, u"80"_s,
                                u"18"_s, u"97"_s, u"N1001"_s},
                               {u"102"_s, u"2026-12-11 20:00:00.000"_s, u"210/120"_s, u"41.5"_s, u"130"_s,
                                u"24"_s, u"90"_s, u"N1003"_s},
                               {u"103"_s, u"2026-12-12 08:00:00.000"_s, u"135/88"_s, u"37.8"_s, u"92"_s,
                                u"19"_s, u"96"_s, u"N1002"_s},
                               {u"104"_s, u"2026-12-13 08:00:00.000"_s, u"124/82"_s, u"37.2"_s, u"84"_s,
                                u"18"_s, u"98"_s, u"N1001"_s}});
    for (const auto& [marker, oxygen, level] : {std::tuple{u"101"_s, u"air"_s, u"A"_s},
                                                {u"102"_s, u"oxygen"_s, u"C"_s},
                                                {u"103"_s, u"oxygen"_s, u"A"_s},
                                                {u"104"_s, u"air"_s, u"A"_s}})
        connection->execute(u"INSERT INTO Station..tbNurseObservation (IDNum, Marker, Oxygen, Consciousness, "
                            u"Spo2Scale, EmployeeCode, RecordedAt) VALUES (?, ?, ?, ?, '1', 'N1001', '')"_s,
                            {u"2612005"_s, marker, oxygen, level});
    vitals::FlowsheetWindow window(*connection,
                                   {.idNum = u"2612005"_s, .name = u"Doe, Jane"_s, .room = u"301"_s});
    check(window, u"flowsheet"_s);
    // Scrolled to the score's chart, which runs the whole width below the others.
    auto* charts = window.findChild<QScrollArea*>(u"chartScroll"_s);
    charts->verticalScrollBar()->setValue(charts->verticalScrollBar()->maximum());
    QVERIFY(charts->viewport()->rect().contains(
        window.scoreChart()->geometry().translated(charts->widget()->pos()).bottomLeft() - QPoint(0, 1)));
    check(window, u"news-flowsheet"_s);
    // The time of each taking shows whole.
    const QTableWidget* table = window.table();
    const QString when = table->item(0, 0)->text();
    QVERIFY2(table->columnWidth(0) >= table->fontMetrics().horizontalAdvance(when), qPrintable(when));
    for (const vitals::TrendChart* chart : window.charts()) {
        // Each chart tall enough to read, and no text on it cut short.
        QVERIFY2(chart->height() >= 150, qPrintable(chart->chart()->title()));
        for (const QGraphicsItem* item : chart->scene()->items())
            if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item); text && text->isVisible())
                // The charts cut a label short with three dots.
                QVERIFY2(!text->toPlainText().contains(u"..."_s) && !text->toPlainText().contains(u'…'),
                         qPrintable(chart->chart()->title() + u": "_s + text->toPlainText()));
    }
}

void TestScreenScales::recordHistory()
{
    const auto connection = testsupport::freshDatabase(db::Engine::SQLite);
    history::frmRecordHistory window(*connection, u"2612005"_s, u"Doe, Jane"_s);
    check(window, u"history"_s);
}

void TestScreenScales::changes()
{
    history::Revision theirs;
    theirs.employeeName = u"Jose Cruz"_s;
    history::Fields mine;
    for (const history::RecordFields::Field& field : history::RecordFields::all()) {
        theirs.fields.insert(field.key.toString(), u"saved at the other station"_s);
        mine.insert(field.key.toString(), u"typed here"_s);
    }
    history::ChangesDialog window(theirs, mine);
    check(window, u"changes"_s);
}

// The check finds the buttons of a window taller than the screen.
void TestScreenScales::buttonsOffTheScreenAreFound()
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* tall = new QWidget(&window);
    tall->setMinimumHeight(QGuiApplication::primaryScreen()->availableGeometry().height());
    layout->addWidget(tall);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    layout->addWidget(buttons);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList faults = unreachable(window);
    for (const QAbstractButton* button : buttons->buttons())
        QVERIFY2(faults.contains(describe(button)), qPrintable(faults.join(u", "_s)));
}

// The screen is set before the application starts: the offscreen platform reads it
// from a configuration file.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QSize size = screenSize();
    const QString config = dir.filePath(u"screen.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QStringLiteral(R"({"screens": [{"name": "ward", "x": 0, "y": 0, "width": %1, "height": %2,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestScreenScales test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenscales.moc"
