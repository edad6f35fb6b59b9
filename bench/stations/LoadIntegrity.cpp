/*
 * Reads back the rows a load run left and checks them against the save outcomes the stations
 * reported. A run's rows are the vitals takings whose O2Sat text begins with the run id and a
 * dash; that text is each save's token. checkIntegrity gathers the takings and profile marks of
 * every admission with such a row through readTouched. For each admission it checks that the
 * Markers run 1..N and that the profile mark equals the latest taking's token, and with history it
 * also checks the revision numbers through readRevisions. It then matches every reported save
 * against how many times its token was found, counting faults into an IntegrityReport.
 */
#include "bench/stations/LoadIntegrity.h"

#include "db/Connection.h"
#include "history/Revisions.h"

#include <QHash>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace stations {
namespace {

// One vitals row: its Marker, and its O2Sat text, which is the token of the save that wrote it.
struct Taking
{
    qint64 marker = 0;
    QString token;
};

// Only the first ten faults become examples; the counters keep counting past that.
void note(IntegrityReport& report, const QString& fault)
{
    if (report.examples.size() < 10)
        report.examples << fault;
}

// Every admission the run touched, with all its takings and its profile's mark.
struct Touched
{
    QHash<QString, QList<Taking>> takings;
    QHash<QString, QString> profileMark;
};

Touched readTouched(db::Connection& c, const QString& runId)
{
    // The subquery picks the admissions holding any row of this run. The outer queries then read
    // all of those admissions' rows, including rows without the run id. For run id "r7" the
    // pattern is "r7-%", which matches "r7-12".
    const QString mine = u"(SELECT IDNum FROM Station..tbNurseVitalSigns WHERE O2Sat LIKE ?)"_s;
    const QString pattern = runId + u"-%"_s;
    Touched t;
    const db::RecordSet vitals = c.query(
        u"SELECT IDNum, Marker, O2Sat FROM Station..tbNurseVitalSigns WHERE IDNum IN "_s + mine, {pattern});
    for (int row = 0; row < vitals.recordCount(); ++row)
        t.takings[vitals.text(row, u"IDNum")].append(
            {vitals.text(row, u"Marker").toLongLong(), vitals.text(row, u"O2Sat")});
    const db::RecordSet profiles =
        c.query(u"SELECT IDNum, Others FROM Station..tbNurseProfile WHERE IDNum IN "_s + mine, {pattern});
    // insert replaces an earlier row for the same IDNum, so with several profile rows only the
    // last one read is kept.
    for (int row = 0; row < profiles.recordCount(); ++row)
        t.profileMark.insert(profiles.text(row, u"IDNum"), profiles.text(row, u"Others"));
    return t;
}

// Counts, per save token, the revisions that hold it (the token is the record's remarks),
// and notes admissions whose revisions are not numbered 1..N.
QHash<QString, int> readRevisions(db::Connection& c, const QList<QString>& admissions,
                                  IntegrityReport& report)
{
    QHash<QString, int> found;
    for (const QString& idNum : admissions) {
        const QList<history::Revision> revisions = history::Revisions::all(c, idNum);
        for (qsizetype i = 0; i < revisions.size(); ++i) {
            ++found[revisions.at(i).fields.value(u"Others"_s)];
            // The loop stops at the first misnumbered revision, so each admission counts as at
            // most one fault. Tokens of its later revisions go uncounted and can then show up as
            // unrevisioned.
            if (revisions.at(i).number != i + 1) {
                ++report.revisionFaults;
                note(report, u"%1: revisions not 1..%2 without gaps"_s.arg(idNum).arg(revisions.size()));
                break;
            }
        }
    }
    return found;
}

} // namespace

IntegrityReport checkIntegrity(db::Connection& c, const QString& runId, const QList<SaveOutcome>& saves,
                               bool history)
{
    IntegrityReport report;
    Touched touched = readTouched(c, runId);
    QHash<QString, int> found;
    for (auto it = touched.takings.begin(); it != touched.takings.end(); ++it) {
        ++report.admissionsChecked;
        QList<Taking>& takings = it.value();
        // Takings are sorted by Marker so that the check below and the "latest" taking both follow
        // Marker order, not row order.
        std::sort(takings.begin(), takings.end(),
                  [](const Taking& a, const Taking& b) { return a.marker < b.marker; });
        for (qsizetype i = 0; i < takings.size(); ++i) {
            ++found[takings.at(i).token];
            // For Markers 1, 2, 4: at i = 2 the Marker 4 is not 3, so one fault is counted and the
            // loop breaks. The taking marked 4 never reaches found.
            if (takings.at(i).marker != i + 1) {
                ++report.markerFaults;
                note(report, u"%1: Markers not 1..%2 without gaps"_s.arg(it.key()).arg(takings.size()));
                break;
            }
        }
        // Saves on one admission are serialised from their first statement on, so the
        // profile must come from the save of the latest taking.
        const QString latest = takings.isEmpty() ? QString() : takings.last().token;
        // An admission with no profile row yields an empty mark, which differs from any token and
        // counts as a mismatch.
        if (touched.profileMark.value(it.key()) != latest) {
            ++report.profileVitalsMismatches;
            note(report, u"%1: profile from %2, latest taking from %3"_s.arg(
                             it.key(), touched.profileMark.value(it.key()), latest));
        }
    }
    // Revisions are read only for admissions that have takings from this run.
    const QHash<QString, int> revised =
        history ? readRevisions(c, touched.takings.keys(), report) : QHash<QString, int>();
    for (const SaveOutcome& save : saves) {
        const int times = found.value(save.token);
        // A successful save must appear in exactly one revision; zero or two both count.
        if (save.succeeded && history && revised.value(save.token) != 1) {
            ++report.unrevisioned;
            note(report, u"%1: saved, in %2 revisions (%3)"_s.arg(save.token)
                             .arg(revised.value(save.token))
                             .arg(save.idNum));
        }
        if (save.succeeded) {
            ++report.savesSeen;
            report.keptSeen += save.kept ? 1 : 0;
            // times counts takings only, so a save counts as missing when no taking carries its
            // token, whatever the profile holds.
            if (times == 0) {
                ++report.missing;
                note(report, u"%1: saved but missing (%2)"_s.arg(save.token, save.idNum));
            } else if (times > 1) {
                ++report.duplicated;
                note(report, u"%1: saved %2 times"_s.arg(save.token).arg(times));
            }
        } else if (times > 0) {
            ++report.committedThoughFailed;
        }
    }
    return report;
}

} // namespace stations
