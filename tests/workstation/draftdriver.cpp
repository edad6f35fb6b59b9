// The program as a nurse runs it, with a small driver in place of her hands:
//   draftdriver type ENTRIES.json     logs in, loads 2612005, types the entries and
//                                     prints KEPT once the draft is on disk, then waits
//   draftdriver restore ENTRIES.json OUT.json
//                                     logs in, says Yes to the offered draft and writes
//                                     what was asked and what the window shows
// The test that runs it sets HOME and the XDG folders, and kills it with SIGKILL.

#include "admission/frmAdmissionRecord.h"
#include "components/Session.h"
#include "components/widgets/BuiltInComponents.h"
#include "components/widgets/LoginDialog.h"
#include "platform/widgets/MsgBox.h"
#include "resources/ResourcesInit.h"
#include "startup/modPublic.h"
#include "tests/workstation/Typing.h"
#include "workstation/DraftKeyring.h"
#include "workstation/DraftStore.h"
#include "workstation/widgets/RecordEntries.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Types the way a nurse does; a long text arrives as a paste; a list is stepped through to the
// item of that code.
void enter(QWidget* entry, const QString& text)
{
    entry->setFocus();
    if (auto* box = qobject_cast<QPlainTextEdit*>(entry)) {
        box->selectAll();
        if (text.size() > 200)
            box->insertPlainText(text);
        else
            testsupport::typeText(box, text);
    } else if (auto* line = qobject_cast<QLineEdit*>(entry)) {
        line->selectAll();
        testsupport::typeText(line, text);
    } else if (auto* list = qobject_cast<QComboBox*>(entry)) {
        for (int step = 0; step < list->count() && list->currentData().toString() != text; ++step)
            QTest::keyClick(list, Qt::Key_Down);
    }
}

void logInWhenAsked()
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* login = qobject_cast<components::LoginDialog*>(QApplication::activeModalWidget());
        if (!login)
            return;
        poll->deleteLater();
        QTest::keyClicks(login->txtUserName, u"mreyes"_s);
        QTest::keyClicks(login->txtPassword, u"ward-demo-1"_s);
        QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    });
    poll->start(20);
}

void typeAndWait(frmAdmissionRecord& window, const QJsonObject& entries)
{
    window.txtID->setFocus();
    QTest::keyClicks(window.txtID, u"2612005"_s);
    QTest::keyClick(window.txtID, Qt::Key_Return);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        enter(window.findChild<QWidget*>(it.key()), it.value().toString());
    // The draft is written by the program's own timer, a couple of seconds after typing.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        const auto store = workstation::DraftKeyring::storeFor(components::objCurrentUser->EmployeeCode());
        if (store && store->exists(u"2612005"_s)) {
            poll->stop();
            std::fputs("KEPT\n", stdout);
            std::fflush(stdout);
        }
    });
    poll->start(100);
}

void reportAndClose(frmAdmissionRecord& window, const QJsonObject& entries, const QString& out)
{
    QJsonArray shown;
    for (const platform::ShownMessage& message : platform::MsgBox::takeShown())
        shown.append(message.text);
    const auto values = window.workstation().entries().values();
    QJsonObject now;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        now.insert(it.key(), values.value(it.key()));
    const QJsonObject report{{u"shown"_s, shown},
                             {u"loaded"_s, window.isLoaded()},
                             {u"admission"_s, window.txtID->text()},
                             {u"entries"_s, now}};
    QFile file(out);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(report).toJson());
    file.close();
    window.done(QDialog::Rejected);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"admission-record"_s);
    resources::init();
    platform::MsgBox::setScripted(true);

    const QStringList args = QApplication::arguments();
    const QString mode = args.value(1);
    const QJsonObject entries = readJson(args.value(2));
    if (mode == u"restore"_s)
        platform::MsgBox::queueAnswer(platform::Answer::Yes);
    logInWhenAsked();
    return startup::Main(
        [&](components::Session& session) {
            frmAdmissionRecord window(session);
            // Runs after the window has offered the drafts.
            QTimer::singleShot(0, &window, [&] {
                if (mode == u"type"_s)
                    typeAndWait(window, entries);
                else
                    reportAndClose(window, entries, args.value(3));
            });
            window.exec();
        },
        u"draftdriver-%1"_s.arg(QCoreApplication::applicationPid()), components::builtInComponents());
}
