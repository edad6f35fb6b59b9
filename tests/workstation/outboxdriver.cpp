// One workstation sending a nurse's kept saves, for the test that kills it mid-send. With a fault,
// it kills itself (SIGKILL) at that point: "statement N", before the Nth statement of the send
// reaches the server; "applied N", once the Nth save has committed, before its file goes.
// Prints "sent N left M" when it was not killed.
//   outboxdriver CONNECTION-STRING STATE-DIR EMPLOYEE PASSWORD WORKSTATION none|statement|applied [N]
#include "admission/KeptSaves.h"
#include "components/Audit.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "platform/AppError.h"
#include "workstation/DraftKeyring.h"
#include "workstation/Outbox.h"
#include "workstation/OutboxSender.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7)
        return 2;
    const QString fault = a[6];
    const int at = a.size() > 7 ? a[7].toInt() : 0;
    try {
        db::Connection connection(db::Profile::fromConnectionString(a[1]));
        connection.open();
        components::audit::setWorkstationName(a[5]);
        components::Session session;
        session.makeCurrent();
        history::AuditTrail::install(session);
        workstation::DraftKeyring::unlock(a[3], a[4], a[2]);

        int statements = 0;
        int applied = 0;
        connection.setStatementHook([&](const QString&) {
            if (fault == u"statement" && ++statements == at)
                std::raise(SIGKILL);
        });
        workstation::OutboxSender sender(session.serverWatch());
        sender.start(workstation::DraftKeyring::outboxFor(a[3]), connection,
                     [&](db::Connection& on, const workstation::KeptSave& save) {
                         const auto written = admission::saves::apply(
                             on, save,
                             {[](const history::Revision&, const history::Fields&) {
                                  return history::EditConflict::Answer::SaveMine;
                              },
                              [](const QString&) { return history::EditConflict::Answer::SaveMine; }});
                         if (fault == u"applied" && ++applied == at)
                             std::raise(SIGKILL);
                         return written;
                     });
        const int sent = sender.sendNow();
        QTextStream(stdout) << "sent " << sent << " left " << sender.waiting().size() << Qt::endl;
    } catch (const platform::AppError& error) {
        QTextStream(stderr) << error.description() << Qt::endl;
        return 1;
    }
    return 0;
}
