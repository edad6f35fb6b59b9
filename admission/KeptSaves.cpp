/*
 * Turns the window's saves into outbox entries and writes them to the server, both at Save and
 * when the outbox sends. keptRecord, keptHistoryUpdate and keptView flatten a save into a
 * KeptSave's values, rows and images under keys of their own. apply reverses that flattening by
 * kind and writes through writeRecord, writeHistoryUpdate or DiagramStore, inside RecordHistory's
 * or ViewGuard's conflict check. The save is marked applied in the same transaction as its writes.
 * Where the conflict question is not resolved, apply reports PutOff instead of Written.
 */
#include "admission/KeptSaves.h"

#include "components/Audit.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "history/AuditTrail.h"
#include "history/RecordFields.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "record/RecordField.h"
#include "workstation/AppliedSaves.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using workstation::KeptSave;

namespace admission::saves {
namespace {

// These keys in a kept save's values are no record field: CourseKey is read back by apply, and
// FileNameKey with the loaded stamp by applyView.
const QString CourseKey = u"CourseWard"_s;
const QString FileNameKey = u"FileName"_s;
const QString LoadedAtKey = u"LoadedStoredAt"_s; // the version of the view the window loaded
const QString LoadedByKey = u"LoadedStoredBy"_s;
using Applied = workstation::OutboxSender::Applied;

// The confirmation's parts by name, as a kept save holds its further rows.
QMap<QString, QString> rowOf(const vitals::Confirmation& c)
{
    // confirmedAt is written in UTC ISO form with milliseconds, so confirmationOf's fromString
    // reads back the same instant whatever the workstation's time zone.
    return {{u"sign"_s, vitals::infoOf(c.sign).key.toString()},
            {u"value"_s, c.value},
            {u"rule"_s, c.ruleKey()},
            {u"bound"_s, c.bound},
            {u"previous"_s, c.previous},
            {u"confirmedAt"_s, c.confirmedAt.toUTC().toString(Qt::ISODateWithMs)}};
}

vitals::Confirmation confirmationOf(const QMap<QString, QString>& row)
{
    vitals::Confirmation c;
    // An unknown sign key throws instead of guessing a sign; apply reads every row before writing
    // anything, so nothing is written.
    if (!vitals::signOfKey(row.value(u"sign"_s), c.sign))
        throw platform::AppError(u"A kept save holds a vital sign this program does not know."_s);
    c.value = row.value(u"value"_s);
    // Any rule text other than "delta", including an absent one, reads as Range.
    c.rule = row.value(u"rule"_s) == u"delta" ? vitals::Confirmation::Rule::Delta
                                              : vitals::Confirmation::Rule::Range;
    c.bound = row.value(u"bound"_s);
    c.previous = row.value(u"previous"_s);
    c.confirmedAt = QDateTime::fromString(row.value(u"confirmedAt"_s), Qt::ISODateWithMs);
    return c;
}

// The observations and the response as a kept save holds them: beside the record's fields, under
// keys of their own that no field of the record has.
const QString ObservedPrefix = u"observed/"_s;
const QString AnswerPrefix = u"answer/"_s;
// Each pair maps a key under ObservedPrefix to a QString member of Observations, and keepObserved
// and observedOf walk this same table in opposite directions. A text observation added here is
// therefore both kept and restored.
constexpr std::pair<QStringView, QString vitals::Observations::*> ObservationTexts[] = {
    {u"oxygenRate", &vitals::Observations::oxygenRate},
    {u"oxygenUnit", &vitals::Observations::oxygenUnit},
    {u"oxygenDevice", &vitals::Observations::oxygenDevice},
    {u"scaleSetBy", &vitals::Observations::scaleSetBy},
    {u"pain", &vitals::Observations::pain},
    {u"weightKg", &vitals::Observations::weightKg},
    {u"heightCm", &vitals::Observations::heightCm},
    {u"glucoseMmol", &vitals::Observations::glucoseMmol}};

void keepObserved(KeptSave& save, const Observed& observed)
{
    const vitals::Observations& o = observed.observations;
    for (const auto& [key, text] : ObservationTexts)
        save.values.insert(ObservedPrefix + key.toString(), o.*text);
    // Optional values are written only when set, so observedOf can tell unset (key absent, so
    // value() gives an empty string) from false or from a consciousness level.
    if (o.onOxygen)
        save.values.insert(ObservedPrefix + u"onOxygen"_s, *o.onOxygen ? u"1"_s : u"0"_s);
    if (o.consciousness)
        save.values.insert(ObservedPrefix + u"consciousness"_s, QString(vitals::letterOf(*o.consciousness)));
    // The scale is kept as its enum's integer; observedOf maps "2" to Two and anything else,
    // including an absent key, to One.
    save.values.insert(ObservedPrefix + u"scale"_s, QString::number(static_cast<int>(o.scale)));
    save.values.insert(ObservedPrefix + u"scaleSetAt"_s, o.scaleSetAt.toUTC().toString(Qt::ISODateWithMs));
    if (const auto& a = observed.answer) {
        save.values.insert(AnswerPrefix + u"score"_s, QString::number(a->score));
        save.values.insert(AnswerPrefix + u"risk"_s, QString::number(static_cast<int>(a->risk)));
        save.values.insert(AnswerPrefix + u"response"_s, a->response);
        save.values.insert(AnswerPrefix + u"detail"_s, a->detail);
        save.values.insert(AnswerPrefix + u"answeredAt"_s, a->answeredAt.toUTC().toString(Qt::ISODateWithMs));
    }
}

Observed observedOf(const KeptSave& save)
{
    const auto value = [&save](const QString& prefix, QStringView key) {
        return save.values.value(prefix + key.toString());
    };
    Observed observed;
    vitals::Observations& o = observed.observations;
    for (const auto& [key, text] : ObservationTexts)
        o.*text = value(ObservedPrefix, key);
    // An absent key reads as empty and leaves onOxygen unset; any text other than "1" reads as
    // false.
    if (const QString on = value(ObservedPrefix, u"onOxygen"); !on.isEmpty())
        o.onOxygen = on == u"1";
    if (const QString level = value(ObservedPrefix, u"consciousness"); !level.isEmpty())
        o.consciousness = vitals::consciousnessOfLetter(level.front());
    o.scale = value(ObservedPrefix, u"scale") == u"2" ? vitals::Spo2Scale::Two : vitals::Spo2Scale::One;
    o.scaleSetAt = QDateTime::fromString(value(ObservedPrefix, u"scaleSetAt"), Qt::ISODateWithMs);
    // The response key is written whenever an answer exists, even with an empty response, so
    // contains and not isEmpty tells whether there was an answer.
    if (save.values.contains(AnswerPrefix + u"response"_s)) {
        vitals::EscalationAnswer a;
        a.score = value(AnswerPrefix, u"score").toInt();
        a.risk = static_cast<vitals::Risk>(value(AnswerPrefix, u"risk").toInt());
        a.response = value(AnswerPrefix, u"response");
        a.detail = value(AnswerPrefix, u"detail");
        a.answeredAt = QDateTime::fromString(value(AnswerPrefix, u"answeredAt"), Qt::ISODateWithMs);
        observed.answer = a;
    }
    return observed;
}

KeptSave kept(KeptSave::Kind kind, const QString& idNum, const Origin& origin)
{
    KeptSave save;
    // A Save that already claimed an id on the server keeps that id; any other save gets a fresh
    // one.
    save.id = origin.id.isNull() ? QUuid::createUuid() : origin.id;
    save.kind = kind;
    save.admission = idNum;
    save.patient = origin.patient;
    save.employeeCode = origin.employeeCode;
    save.station = components::audit::workstationName();
    // -1 means no revision is known, and the optional basedOn stays empty.
    if (origin.basedOn >= 0)
        save.basedOn = origin.basedOn;
    save.takenAt = platform::Clock::nowUtc();
    save.keptAt = save.takenAt;
    return save;
}

record::NurseRecord recordOf(const KeptSave& save)
{
    record::NurseRecord entries;
    entries.idNum = save.admission;
    entries.hospNum = save.hospitalNumber;
    // Only keys that record::field knows become entries; the observed/ and answer/ keys kept
    // beside them are skipped here and read by observedOf.
    for (auto it = save.values.cbegin(); it != save.values.cend(); ++it)
        if (record::field(it.key()))
            entries.setEntry(it.key(), it.value());
    return entries;
}

// The taking the save just added, read in its transaction.
QString latestMarker(db::Connection& connection, const QString& idNum)
{
    // The cast makes markers compare as numbers: as text "9" would rank above "10".
    return connection
        .query(u"SELECT MAX(CAST(Marker AS Int)) AS Marker FROM Station..tbNurseVitalSigns WHERE IDNum = ?"_s,
               {idNum})
        .text(0, u"Marker");
}

// As DiagramStore stores a view: the guard's check inside the transaction, its question outside.
Applied applyView(db::Connection& connection, const KeptSave& save, const history::ViewGuard::Ask& ask,
                  const QDateTime& sentAt)
{
    const QString fileName = save.values.value(FileNameKey);
    history::ViewGuard guard(ask);
    // The stamp is present only when the window knew the version it loaded; without it the guard
    // has no loaded version for this file.
    if (save.values.contains(LoadedAtKey))
        guard.loadedAs(fileName, {save.values.value(LoadedAtKey), save.values.value(LoadedByKey)});
    const DiagramStore::ImageKey key{save.hospitalNumber, save.admission, save.employeeCode, fileName};
    // Each round is one whole transaction. When mayStore refuses, the lambda returns without
    // commit and the transaction rolls back; resolve then asks outside it, and a yes starts
    // another round.
    for (;;) {
        bool stored = false;
        components::WindowCall::run(connection, [&](db::Connection& c) {
            db::Transaction transaction(c);
            if (!guard.mayStore(c, save.admission, fileName))
                return;
            DiagramStore::storeBytes(c, key, save.images.value(fileName));
            guard.stored(c, save.admission, fileName, save.employeeCode);
            // The outbox mark commits together with the image and the guard's record, or neither
            // does.
            workstation::AppliedSaves::record(c, save, {}, sentAt);
            transaction.commit();
            stored = true;
        });
        if (stored)
            return Applied::Written;
        // Rolled back: the question is asked between two calls, holding no lock.
        if (!guard.resolve(connection, save.admission, fileName, save.employeeCode))
            return Applied::PutOff;
    }
}

// The revision this transaction's save just wrote; 0 where no history is kept.
int revisionWritten(db::Connection& connection, const QString& idNum)
{
    return history::AuditTrail::available(connection) ? history::Revisions::latestNumber(connection, idNum)
                                                      : 0;
}

} // namespace

void writeRecord(db::Connection& connection, const record::NurseRecord& entries, const QString& idNum,
                 const QString& employeeCode, const QList<vitals::Confirmation>& confirmations,
                 const Observed& observed)
{
    // Writes the taking, then its confirmations, observations and optional response, then the
    // profile, all in the caller's transaction.
    connection.executeNamed(u"UpdateVitalSigns", entries.takingParameters(employeeCode));
    vitals::ConfirmationStore::record(connection, idNum, employeeCode, confirmations);
    vitals::ObservationStore::record(connection, idNum, employeeCode, observed.observations);
    if (observed.answer)
        vitals::EscalationStore::record(connection, idNum, employeeCode, *observed.answer);
    connection.executeNamed(u"SaveAdmissionRecord", entries.profileParameters(employeeCode));
}

bool writeHistoryUpdate(db::Connection& connection, const QString& idNum, const QString& course)
{
    return connection.executeNamed(u"UpdateCourseWard", {course, idNum}) > 0;
}

KeptSave keptRecord(const record::NurseRecord& entries, const QString& idNum,
                    const QList<vitals::Confirmation>& confirmations, const Observed& observed,
                    const Origin& origin)
{
    KeptSave save = kept(KeptSave::Kind::AdmissionRecord, idNum, origin);
    keepObserved(save, observed);
    save.hospitalNumber = entries.hospNum;
    // Only fields the record holds an entry for are kept, so recordOf restores exactly those and
    // an absent field stays absent, not empty.
    for (const record::Field& f : record::fields())
        if (entries.hasEntry(f.key))
            save.values.insert(f.key.toString(), entries.entry(f.key));
    // One row per confirmation, in order; apply turns each back with confirmationOf.
    for (const vitals::Confirmation& c : confirmations)
        save.rows.append(rowOf(c));
    return save;
}

KeptSave keptHistoryUpdate(const QString& idNum, const QString& course, const Origin& origin)
{
    KeptSave save = kept(KeptSave::Kind::HistoryUpdate, idNum, origin);
    save.values.insert(CourseKey, course);
    return save;
}

KeptSave keptView(const DiagramStore::ImageKey& key, const QByteArray& bmp,
                  const std::optional<history::ViewGuard::Stamp>& loaded, const Origin& origin)
{
    KeptSave save = kept(KeptSave::Kind::DiagramView, key.idNum, origin);
    save.hospitalNumber = key.hospNum;
    save.values.insert(FileNameKey, key.fileName);
    // Without a loaded stamp applyView leaves the guard without a loaded version for this file.
    if (loaded) {
        save.values.insert(LoadedAtKey, loaded->storedAt);
        save.values.insert(LoadedByKey, loaded->employeeCode);
    }
    save.images.insert(key.fileName, bmp);
    return save;
}

namespace {

// Over the revision it was made on; or, where the same nurse kept a save of the record here before
// this one, over the revision that one wrote: she made this one after hers, which she could not see
// applied. A colleague's save in between is still asked about.
int baseOf(db::Connection& connection, const KeptSave& save)
{
    // A diagram view, or a save whose base is not known, is checked over its own basedOn, or -1
    // when there is none.
    if (!save.basedOn || save.kind == KeptSave::Kind::DiagramView)
        return save.basedOn.value_or(-1);
    const int chained = components::WindowCall::read(connection, [&save](db::Connection& c) {
        return workstation::AppliedSaves::revisionKeptBefore(c, save);
    });
    // The later of the two wins: a save made on revision 5 whose earlier kept save wrote 7 is
    // checked over 7, so her own earlier save raises no question.
    return std::max(*save.basedOn, chained);
}

} // namespace

Applied apply(db::Connection& connection, const KeptSave& save, const Questions& ask)
{
    history::RecordHistory history(ask.record);
    history.basedOn(save.admission, baseOf(connection, save));
    // One time taken for the whole apply, so each applied mark of this send carries the same
    // sentAt.
    const QDateTime sentAt = platform::Clock::nowUtc();
    switch (save.kind) {
    case KeptSave::Kind::AdmissionRecord: {
        // The record, its confirmations and observations are rebuilt from the kept save before
        // anything is written; a bad row throws here with nothing written.
        const record::NurseRecord entries = recordOf(save);
        QList<vitals::Confirmation> confirmations;
        for (const auto& row : save.rows)
            confirmations.append(confirmationOf(row));
        const Observed observed = observedOf(save);
        // A false result from history.save is reported as PutOff, and the save stays in the
        // outbox.
        const bool written = history.save(
            connection,
            {save.employeeCode, save.admission, history::Revisions::RecordKind,
             history::RecordFields::fromRecord(entries)},
            [&] {
                writeRecord(connection, entries, save.admission, save.employeeCode, confirmations, observed);
                // latestMarker and revisionWritten run after writeRecord in the same call, so they
                // read the taking and revision this save has just written.
                workstation::AppliedSaves::record(
                    connection, save,
                    {latestMarker(connection, save.admission), revisionWritten(connection, save.admission)},
                    sentAt);
            });
        return written ? Applied::Written : Applied::PutOff;
    }
    case KeptSave::Kind::HistoryUpdate: {
        const QString course = save.values.value(CourseKey);
        const bool written = history.saveIfChanged(
            connection,
            {save.employeeCode, save.admission, history::Revisions::HistoryKind,
             history::RecordFields::fromHistoryUpdate(course)},
            [&] {
                // Where it changes nothing, all of it rolls back: sent again, it
                // changes nothing again.
                const bool changed = writeHistoryUpdate(connection, save.admission, course);
                // The applied mark carries no marker for a history update, only the revision
                // written.
                workstation::AppliedSaves::record(connection, save,
                                                  {{}, revisionWritten(connection, save.admission)}, sentAt);
                return changed;
            });
        return written ? Applied::Written : Applied::PutOff;
    }
    case KeptSave::Kind::DiagramView:
        // A view is checked by ViewGuard alone, with the view question, not the record question.
        return applyView(connection, save, ask.view, sentAt);
    }
    // Reached only when save.kind holds a value none of the cases above names.
    throw platform::AppError(u"A kept save of a kind this program does not know cannot be sent."_s);
}

} // namespace admission::saves
