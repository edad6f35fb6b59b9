/*
 * Guards stores of the diagram's views by comparing stamps, the TransDate and DoctorID of a view's
 * image row. loaded() remembers the stamp the window saw. mayStore(), inside the store's
 * transaction, takes a per-view lock and rereads; on a mismatch it parks the found stamp in
 * m_pending and refuses. resolve() then looks up who stored it and where, asks, audits the answer,
 * and unless cancelled adopts that stamp, so the next mayStore compares against the version the
 * nurse was shown. stored() and deleted() refresh the remembered stamp and write audit rows.
 */
#include "history/ViewGuard.h"

#include "components/Audit.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "history/EditConflict.h"
#include "platform/AppError.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;
namespace audit = components::audit;

namespace history {

ViewGuard::Stamp ViewGuard::stamp(db::Connection& connection, const QString& idNum, const QString& fileName)
{
    const db::RecordSet rows = connection.query(
        u"SELECT TransDate, DoctorID FROM Patient_Data..tbpatientimage WHERE IDNum = ? AND FileName = ?"_s,
        {idNum, fileName});
    // A view with no image row gets an empty stamp, so one missing at load and present now counts
    // as stored elsewhere.
    if (rows.isEmpty())
        return {};
    return {rows.text(0, u"TransDate").trimmed(), rows.text(0, u"DoctorID").trimmed()};
}

QString ViewGuard::text(const QString& name, const QDateTime& when, const QString& workstation)
{
    // An empty or unparsable storedAt drops the time from the sentence.
    const QString time = when.isValid() ? u" at "_s + QLocale().toString(when, u"HH:mm"_s) : QString();
    return u"%1 stored this view%2 on %3 after you opened it."_s.arg(
        name, time, workstation.isEmpty() ? u"another workstation"_s : workstation);
}

std::optional<ViewGuard::Stamp> ViewGuard::loadedVersion(const QString& fileName) const
{
    // Separates a view never loaded from one loaded while absent, whose entry is an empty stamp.
    if (!m_loaded.contains(fileName))
        return std::nullopt;
    return m_loaded.value(fileName);
}

void ViewGuard::loaded(db::Connection& connection, const QString& idNum, const QString& fileName)
{
    // Without the history tables nothing is remembered, so mayStore lets every store of this view
    // through.
    if (AuditTrail::available(connection))
        m_loaded.insert(fileName, stamp(connection, idNum, fileName));
}

bool ViewGuard::mayStore(db::Connection& connection, const QString& idNum, const QString& fileName)
{
    if (!AuditTrail::available(connection) || !m_loaded.contains(fileName))
        return true;
    // The stamp is read again only after the lock, so a store committed by another station just
    // before is seen.
    connection.executeNamed(u"LockRecordHistory", {u"view:%1:%2"_s.arg(idNum, fileName)});
    const Stamp now = stamp(connection, idNum, fileName);
    if (now == m_loaded.value(fileName))
        return true;
    m_pending.insert(fileName, now);
    return false;
}

bool ViewGuard::resolve(db::Connection& connection, const QString& idNum, const QString& fileName,
                        const QString& employeeCode)
{
    // take() clears the pending stamp; called without a refused store, theirs is empty.
    const Stamp theirs = m_pending.take(fileName);
    QString name = theirs.employeeCode;
    QString workstation;
    // A failed lookup is swallowed: the name stays the employee code and the workstation reads
    // "another workstation".
    try {
        components::WindowCall::run(connection, [&](db::Connection& c) {
            const db::RecordSet employee =
                c.query(u"SELECT FirstName, LastName FROM Build_File..tbEmployee WHERE EmployeeCode = ?"_s,
                        {theirs.employeeCode});
            if (!employee.isEmpty())
                name =
                    employee.text(0, u"FirstName").trimmed() + u' ' + employee.text(0, u"LastName").trimmed();
            // Finds the workstation of the latest "diagram stored" audit event for this view.
            const db::RecordSet last =
                c.query(u"SELECT Workstation FROM Station..tbAuditEvent WHERE IDNum = ? AND EventAt = "
                        u"(SELECT MAX(EventAt) FROM Station..tbAuditEvent WHERE IDNum = ? AND Event = "
                        u"'diagram stored' "
                        u"AND Detail = ?) AND Event = 'diagram stored' AND Detail = ?"_s,
                        {idNum, idNum, fileName, fileName});
            if (!last.isEmpty())
                workstation = last.text(0, u"Workstation");
        });
    } catch (const platform::AppError&) {
        // The question is asked with what is known.
    }
    // Between two calls: the nurse answers on the window's thread, holding no lock.
    const QDateTime when = QDateTime::fromString(theirs.storedAt, Qt::ISODateWithMs);
    const auto answer = m_ask ? m_ask(text(name, when, workstation)) : EditConflict::Answer::Cancel;
    // The answer is audited even when it is Cancel; an AppError here is not caught and reaches the
    // caller.
    components::WindowCall::run(connection, [&](db::Connection& c) {
        audit::record(c, {audit::Event::ConflictAnswered, employeeCode, idNum,
                          u"%1 (view %2 by %3)"_s.arg(EditConflict::answerName(answer), fileName,
                                                      theirs.employeeCode)});
    });
    if (answer == EditConflict::Answer::Cancel)
        return false;
    // Adopting their stamp lets a repeated mayStore pass unless the view changed again meanwhile.
    m_loaded.insert(fileName, theirs);
    return true;
}

void ViewGuard::stored(db::Connection& connection, const QString& idNum, const QString& fileName,
                       const QString& employeeCode)
{
    if (!AuditTrail::available(connection))
        return;
    // Rereads after the write, so the next store by this window compares against its own stamp.
    m_loaded.insert(fileName, stamp(connection, idNum, fileName));
    audit::record(connection, {audit::Event::DiagramStored, employeeCode, idNum, fileName});
}

void ViewGuard::deleted(db::Connection& connection, const QString& idNum, const QString& fileName,
                        const QString& employeeCode)
{
    // An empty stamp records the view as absent; a later store by another station then differs
    // from it.
    m_loaded.insert(fileName, {});
    audit::record(connection, {audit::Event::DiagramDeleted, employeeCode, idNum, fileName});
}

} // namespace history
