// One station of the concurrent-save test: saves the same admission again and again, each
// time as a window would (load, then save), answering Save Mine whenever asked. Prints
// "written N asked M" at the end.
//   historysaver CONNECTION-STRING EMPLOYEE WORKSTATION ADMISSION SAVES
#include "components/Audit.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/RecordHistory.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6)
        return 2;
    db::Connection connection(db::Profile::fromConnectionString(a[1]));
    connection.open();
    const QString employee = a[2];
    const QString idNum = a[4];
    components::audit::setWorkstationName(a[3]);
    history::AuditTrail::install();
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
