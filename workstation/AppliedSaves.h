#pragma once

#include "workstation/KeptSave.h"

namespace db {
class Connection;
}

namespace workstation {

// The program's table of kept saves the server applied (Station..tbNurseOutboxApplied): the
// outbox id is its primary key and goes in with the save's own writes, in their transaction,
// so that a save sent again after its answer was lost is found applied and never applied twice.
// It also keeps the taking's time at the station, read beside the hospital's vital signs.
// Every member throws AppError on a database error.
class AppliedSaves final
{
public:
    static const QString Table;

    static bool contains(db::Connection& connection, const QUuid& id);
    // What an applied save wrote besides its own writes: the taking it added, the revision.
    struct Wrote
    {
        QString marker;   // empty: no taking
        int revision = 0; // 0: none (no history kept, or a diagram view)
    };
    // The latest revision that the saves kept by the same nurse at the same station for the same
    // admission wrote, of those kept no later than `save`; -1 when none did.
    static int revisionKeptBefore(db::Connection& connection, const KeptSave& save);
    // One more statement of the applying transaction. A second row for the id fails on its
    // primary key.
    static void record(db::Connection& connection, const KeptSave& save, const Wrote& wrote,
                       const QDateTime& sentAt);
    // One more statement of a window's own save: its id, the one its kept copy carries should
    // the server's answer not come (a COMMIT that went through as the server hung or the line
    // dropped). That copy is then found applied, never applied again. No taking or revision
    // is named: the save's times are the server's. Nothing where the table is missing.
    static void claim(db::Connection& connection, const QUuid& id, const QString& admission,
                      const QString& employeeCode);
};

} // namespace workstation
