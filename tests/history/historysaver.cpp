// One station of the concurrent-save test: saves the same admission again and again, each
// time as a window would (load, a nurse's pause, then save), answering Save Mine whenever
// asked. Prints "ready" once connected, starts when the file GO exists (so both stations
// save at the same time), and prints "written N asked M" at the end.
//   historysaver CONNECTION-STRING EMPLOYEE WORKSTATION ADMISSION SAVES GO
#include "components/Audit.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/RecordHistory.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 7)
        return 2;
    db::Connection connection(db::Profile::fromConnectionString(a[1]));
    connection.open();
    QTextStream(stdout) << "ready" << Qt::endl;
    for (QDeadlineTimer wait(60000); !QFileInfo::exists(a[6]) && !wait.hasExpired();)
        QThread::msleep(1);
    const QString employee = a[2];
    const QString idNum = a[4];
    components::audit::setWorkstationName(a[3]);
    components::Session session;
    session.makeCurrent();
    history::AuditTrail::install(session);
    int asked = 0;
    history::RecordHistory history(nullptr);
    history.setAsk([&asked](const history::Revision&, const history::Fields&) {
        ++asked;
        return history::EditConflict::Answer::SaveMine;
    });
    int written = 0;
    for (int i = 0, saves = a[5].toInt(); i < saves; ++i) {
        try {
            history.loaded(connection, employee, idNum);
            QThread::msleep(3); // the other station saves while this one "types"
            QVariantList record{u"H"_s, idNum, u"%1 save %2"_s.arg(a[3]).arg(i)};
            for (int k = 0; k < 13; ++k)
                record << QString();
            record << employee << QString() << QString();
            if (history.save(connection,
                             {employee, idNum, history::Revisions::RecordKind,
                              history::RecordFields::fromSave(record, {})},
                             [&] { connection.executeNamed(u"SaveAdmissionRecord", record); }))
                ++written;
        } catch (const platform::AppError& error) {
            QTextStream(stderr) << "save " << i << " failed: " << error.description() << "\n";
        }
    }
    QTextStream(stdout) << "written " << written << " asked " << asked << "\n";
    return 0;
}
