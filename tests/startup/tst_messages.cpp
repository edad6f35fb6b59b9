// The messages a failure shows: plain main text, the technical text behind the details
// and in the failure log, and boxes wide enough for their title.

#include "platform/AppError.h"
#include "platform/FailureLog.h"
#include "platform/widgets/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using platform::AppError;
using platform::MsgBox;

namespace {

// What showAndRead found on the live box; all fields stay empty if no message box was active.
struct SeenBox
{
    int width = 0;
    int titleWidth = 0; // the title in a bold face, with room for three title-bar buttons
    QString title;
    QString details;
};

// Shows a real message box and reads it back once it is on the screen.
SeenBox showAndRead(const QString& text, const QString& details)
{
    SeenBox seen;
    // Queued before show starts its modal loop, so the timer fires inside that loop, while the box
    // is the active modal widget. Reading the box and calling done(Ok) closes it and lets show
    // return. If no QMessageBox is active, seen stays empty, and the title comparison then fails.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QFont bold = box->font();
        bold.setBold(true);
        seen.width = box->width();
        seen.title = box->windowTitle();
        // The bold title's advance plus room for three square title-bar buttons, each one title
        // bar high.
        seen.titleWidth = QFontMetrics(bold).horizontalAdvance(seen.title) +
                          3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        seen.details = box->detailedText();
        box->done(QMessageBox::Ok);
    });
    // The second argument is empty; the test then expects the application title on the box.
    MsgBox::show(text, {}, platform::Icon::Critical, platform::Buttons::Ok, details);
    return seen;
}

} // namespace

class TestMessages final : public QObject
{
    Q_OBJECT

private slots:
    // The failure log is written under the test's own state folder.
    void initTestCase() { qputenv("XDG_STATE_HOME", m_state.path().toUtf8()); }
    void init()
    {
        MsgBox::reset();
        MsgBox::setScripted(true);
        // Each row starts without a log, so the later checks read only that row's entry.
        QFile::remove(platform::FailureLog::path());
    }
    void boxesShowTheirTitleWhole_data();
    void boxesShowTheirTitleWhole();
    void failureShownWithDetailsAndLogged_data();
    void failureShownWithDetailsAndLogged();

private:
    QTemporaryDir m_state;
};

void TestMessages::boxesShowTheirTitleWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    QTest::newRow("one word") << u"Saved."_s << QString();
    QTest::newRow("with details") << u"Could not reach the database server."_s << u"Engine code: 57P01"_s;
}

void TestMessages::boxesShowTheirTitleWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, details);
    // A real box is shown for this test; init makes boxes scripted again for the next one.
    MsgBox::setScripted(false);
    const SeenBox seen = showAndRead(text, details);
    QCOMPARE(seen.title, MsgBox::applicationTitle());
    // The box must be at least as wide as its title needs, or the title would be cut.
    QVERIFY2(seen.width >= seen.titleWidth, qPrintable(u"%1 < %2"_s.arg(seen.width).arg(seen.titleWidth)));
    QCOMPARE(seen.details, details);
}

void TestMessages::failureShownWithDetailsAndLogged_data()
{
    // An empty expected text means the caller adds no words of its own, so showError receives an
    // empty string.
    QTest::addColumn<AppError::Kind>("kind");
    QTest::addColumn<QString>("expected"); // the main text's first line
    QTest::newRow("server lost")
        << AppError::Kind::ServerLost
        << u"The record was not saved. The entries are still there; save again when the "
           u"server is back."_s;
    QTest::newRow("refused") << AppError::Kind::Database
                             << u"The record was not saved. The entries are still there."_s;
    QTest::newRow("no words of the caller's") << AppError::Kind::Database << QString();
}

void TestMessages::failureShownWithDetailsAndLogged()
{
    QFETCH(AppError::Kind, kind);
    QFETCH(QString, expected);
    const QString engineLine = u"connection to server at \"db\" failed: the engine's first line"_s;
    // The arguments are the kind, the plain words, the engine's first line, the full details with
    // statement, code, engine line and context, the number 0, and the engine code.
    const AppError error(kind, u"Plain words."_s, engineLine,
                         u"Statement: SaveRecord\nEngine code: 42P01\n"_s + engineLine +
                             u"\nCONTEXT: where it happened"_s,
                         0, u"42P01"_s);
    QCOMPARE(error.description(), u"Plain words.\n"_s + engineLine); // as tools print it

    // notSaved builds the caller's first line from the error's kind; only the ServerLost row
    // expects the words about saving again when the server is back.
    platform::showError(error, expected.isEmpty()
                                   ? QString()
                                   : platform::notSaved(error, u"record", u"The entries are still there"));

    const auto shown = MsgBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The driver's own line is behind the details and in the log, not in the main text.
    QCOMPARE(shown.first().text, expected.isEmpty() ? u"Plain words."_s : expected + u"\n\nPlain words."_s);
    QVERIFY(shown.first().details.contains(engineLine));
    QCOMPARE(shown.first().details, error.details());
    QCOMPARE(shown.first().icon, platform::Icon::Critical);
    QFile log(platform::FailureLog::path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY(logged.contains(shown.first().text));
    QVERIFY(logged.contains(error.details()));
    // The log must not be readable by group or others.
    QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions{});
    QVERIFY(QFileInfo(log).absolutePath().endsWith(u"/admission-record"_s));
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
