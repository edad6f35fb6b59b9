// Many ward stations at once against one hospital database: each station is a thread
// with its own connections running the program's statements, optionally spread over
// several processes (the SQLite case: one program per workstation). Prints the
// figures per operation, then checks what the database holds. Local servers only.
#include "bench/stations/LoadIntegrity.h"
#include "bench/stations/LoadSummary.h"
#include "bench/stations/ProcessCpu.h"
#include "bench/stations/ServerOutage.h"
#include "bench/stations/StationLoad.h"
#include "components/Session.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/widgets/MsgBox.h"
#include "workstation/OutboxSender.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using stations::StationResult;

namespace stations {

// How a worker process hands its saves to the parent.
QDataStream& operator<<(QDataStream& s, const SaveOutcome& o)
{
    // The field order must match the reader at 224. Workers are this same executable, so the
    // parent and its children always agree on the stream.
    return s << o.token << o.idNum << o.succeeded << o.error << o.kept;
}
QDataStream& operator>>(QDataStream& s, SaveOutcome& o)
{
    return s >> o.token >> o.idNum >> o.succeeded >> o.error >> o.kept;
}

} // namespace stations

namespace {

void print(const QString& text)
{
    // Flushed after each piece, so the lines appear at once even when stdout is not a terminal.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// One station; one that cannot connect is an error.
StationResult runCaught(const stations::LoadOptions& options, int station)
{
    // An AppError out of runStation leaves a default result with a single error counted under
    // "connect: " plus its kind. Other exception types are not caught here.
    StationResult r;
    try {
        r = stations::runStation(options, station);
    } catch (const platform::AppError& e) {
        ++r.errors[u"connect: "_s + stations::errorKind(e.nativeCode(), e.description())];
    }
    return r;
}

// A ward's nurses log in one by one: a station with an outbox waits a random part of the sender's
// interval first, so that the senders' ticks do not all fall together.
void staggerLogIn(int station)
{
    // The generator is seeded with the station number, so each station's delay is in [0, interval)
    // ms and the same from run to run.
    const qint64 interval = std::chrono::milliseconds(workstation::OutboxSender::Interval).count();
    QThread::msleep(
        static_cast<unsigned long>(QRandomGenerator(static_cast<quint32>(station)).bounded(interval)));
}

// The stations of this process, one thread each.
StationResult runThreads(const stations::LoadOptions& options, int first, int count)
{
    // The threads share `total` and `lock` by reference. Each merge happens under the mutex, and
    // `total` is read only after every thread has been joined.
    StationResult total;
    QMutex lock;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, station = first + i] {
            const StationResult r = runCaught(options, station);
            const QMutexLocker locked(&lock);
            total.merge(r);
        });
    for (std::thread& t : threads)
        t.join();
    return total;
}

void writeResult(const QString& file, const StationResult& r)
{
    QFile f(file);
    // If the file cannot be opened, nothing is written, and the parent reads a default result for
    // this worker.
    if (!f.open(QIODevice::WriteOnly))
        return;
    QDataStream s(&f);
    // This order must match readResult at 291.
    s << r.micros << r.errors << r.saves << r.iterations << r.conflictsAnswered << r.outboxEmptiedAt
      << r.stillKept;
}

StationResult readResult(const QString& file)
{
    StationResult r;
    QFile f(file);
    // A missing or unreadable file gives a default StationResult, so a worker that failed or timed
    // out adds nothing to the total instead of stopping the run.
    if (f.open(QIODevice::ReadOnly)) {
        QDataStream s(&f);
        s >> r.micros >> r.errors >> r.saves >> r.iterations >> r.conflictsAnswered >> r.outboxEmptiedAt >>
            r.stillKept;
    }
    return r;
}

// The same program once per process, each with its share of the stations (with outboxes, each
// its own folder); `meanwhile` runs once they have started.
StationResult runProcesses(const QStringList& connectionArgs, const stations::LoadOptions& options,
                           int processes, int perProcess, const std::function<void()>& meanwhile = {})
{
    // Holds one result file per worker, named by its index; it is removed when this function
    // returns, after every file was read.
    QTemporaryDir dir;
    QList<QProcess*> children;
    for (int p = 0; p < processes; ++p) {
        auto* child = new QProcess;
        // The children's stderr goes straight to this process's stderr.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Setting --worker-output is what makes main run a child as a worker. The first station is
        // p * perProcess: three processes of 10 start at stations 0, 10 and 20.
        QStringList args{u"--stations"_s,      QString::number(perProcess),
                         u"--seconds"_s,       QString::number(options.seconds),
                         u"--run-id"_s,        options.runId,
                         u"--first-station"_s, QString::number(p * perProcess),
                         u"--worker-output"_s, dir.filePath(QString::number(p))};
        // In outbox mode, each process gets its own subfolder, such as ".../station-2", so no two
        // workers share a nurse's outbox.
        if (!options.outboxDir.isEmpty())
            args << u"--outbox-dir"_s << u"%1/station-%2"_s.arg(options.outboxDir).arg(p);
        // The same executable again, with the connection arguments first (these also carry --pace
        // and --history).
        child->start(QCoreApplication::applicationFilePath(), connectionArgs + args);
        children << child;
    }
    // Runs on this thread after every child was started. In an outage run it blocks for the whole
    // outage, and results are collected only after it returns.
    if (meanwhile)
        meanwhile();
    StationResult total;
    for (int p = 0; p < processes; ++p) {
        // The wait is the run plus the drain plus two minutes: a 60 s run with a 30 s drain waits
        // 210000 ms. The result file is read whether or not the child finished.
        children[p]->waitForFinished(qint64(options.seconds + options.drainSeconds) * 1000 + 120000);
        total.merge(readResult(dir.filePath(QString::number(p))));
        delete children[p];
    }
    return total;
}

// "5s", "500ms", "2.5" (seconds); nullopt for anything else or a time that is not positive.
std::optional<double> parseDuration(QString text)
{
    double scale = 1.0;
    // "ms" is tested before "s", because "500ms" also ends in 's'. For example, "500ms" becomes
    // 500 × 0.001 = 0.5 s.
    if (text.endsWith(u"ms"_s)) {
        scale = 0.001;
        text.chop(2);
    } else if (text.endsWith(u's')) {
        text.chop(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok) * scale;
    // A text that does not parse, "0s" or "-3" all give nullopt.
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

// The postmaster of a local PostgreSQL server, whose processes' CPU the run counts.
std::optional<qint64> serverProcess(const db::Profile& profile)
{
    // SQLite has no server process, so there is no server CPU to count.
    if (profile.engine != db::Engine::PostgreSQL)
        return std::nullopt;
    // A connection opened only to learn its backend's pid, from which ProcessCpu finds the
    // postmaster. Errors from open or the query propagate to main's try.
    db::Connection c(profile);
    c.open();
    return stations::ProcessCpu::postmasterOf(
        c.query(u"SELECT pg_backend_pid() AS pid"_s).value(0, u"pid").toLongLong());
}

bool hasHistoryTables(const db::Profile& profile)
{
    // Errors from opening propagate to the caller, which reports them and exits with 2.
    db::Connection c(profile);
    c.open();
    return history::AuditTrail::available(c);
}

// An outage run's outage: how long, when from the start, and how.
struct OutagePlan
{
    // Length of the outage in seconds.
    double seconds = 0;
    // Start of the outage, in seconds from the start of the run's clock.
    double at = 0;
    stations::ServerOutage::Kind kind = stations::ServerOutage::Kind::Stopped;
};

void sleepUntil(const QElapsedTimer& clock, double seconds)
{
    // Rounded to milliseconds and measured against the run's clock. A time already passed returns
    // at once: with 30 s planned and 31200 ms elapsed, there is no sleep.
    const qint64 left = std::llround(seconds * 1000.0) - clock.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

// Takes the server away at the plan's time and brings it back; returns when it was back
// (milliseconds since the epoch), 0 when the outage could not be made.
qint64 takeServerAway(qint64 postmaster, const OutagePlan& plan, const QElapsedTimer& clock)
{
    sleepUntil(clock, plan.at);
    const bool hanging = plan.kind == stations::ServerOutage::Kind::Hanging;
    try {
        // Any AppError from building, beginning or ending the outage returns 0, and the stations
        // keep running.
        stations::ServerOutage outage(postmaster, plan.kind);
        outage.begin();
        print(u"outage: server %1 at %2 s\n"_s
                  .arg(hanging ? u"hanging (SIGSTOP)"_s : u"stopped (fast shutdown)"_s)
                  .arg(static_cast<double>(clock.elapsed()) / 1000.0, 0, 'f', 1));
        // The end is measured from the start of the run, not from begin(), so a slow begin()
        // shortens the outage instead of moving its end.
        sleepUntil(clock, plan.at + plan.seconds);
        outage.end();
    } catch (const platform::AppError& e) {
        print(u"outage failed: "_s + e.description() + u'\n');
        return 0;
    }
    print(u"outage: server back at %1 s\n"_s.arg(static_cast<double>(clock.elapsed()) / 1000.0, 0, 'f', 1));
    // Wall-clock epoch milliseconds, the same clock StationOutbox uses for its emptied time, so
    // the two can be subtracted.
    return QDateTime::currentMSecsSinceEpoch();
}

// --outage and --outage-at of a run of `seconds`; nullopt (after saying why) when they are wrong.
std::optional<OutagePlan> outagePlan(const QString& duration, const QString& at, bool hang, double seconds)
{
    OutagePlan plan;
    plan.kind = hang ? stations::ServerOutage::Kind::Hanging : stations::ServerOutage::Kind::Stopped;
    const std::optional<double> length = parseDuration(duration);
    // An empty --outage-at only passes the check here; its real default is set at 410.
    const std::optional<double> start = at.isEmpty() ? std::optional<double>(0.0) : parseDuration(at);
    if (!length || !start) {
        print(u"--outage and --outage-at take a time such as 30s\n"_s);
        return std::nullopt;
    }
    plan.seconds = *length;
    // By default the outage is centred in the run: a 60 s run with a 20 s outage starts it at 20
    // s. An outage longer than the run starts at 0.
    plan.at = at.isEmpty() ? std::max(0.0, (seconds - plan.seconds) / 2.0) : *start;
    return plan;
}

int verify(const stations::LoadOptions& options, const StationResult& result)
{
    // A fresh connection, opened after every station has finished.
    db::Connection c(options.profile);
    c.open();
    const stations::IntegrityReport r =
        stations::checkIntegrity(c, options.runId, result.saves, options.history);
    // The clause about kept saves appears only in runs whose stations had outboxes.
    const QString kept = options.outboxDir.isEmpty()
                             ? QString()
                             : u" (%1 of them kept on a workstation, then sent)"_s.arg(r.keptSeen);
    print(u"integrity: %1 saves seen saved%2, %3 missing, %4 duplicated, %5 reported failed yet committed; "
          u"%6 admissions, %7 with Marker faults, %8 with profile/vitals mismatch: %9\n"_s.arg(r.savesSeen)
              .arg(kept)
              .arg(r.missing)
              .arg(r.duplicated)
              .arg(r.committedThoughFailed)
              .arg(r.admissionsChecked)
              .arg(r.markerFaults)
              .arg(r.profileVitalsMismatches)
              .arg(r.clean() ? u"clean"_s : u"FAULTS"_s));
    if (options.history)
        print(
            u"revisions: %1 admissions with gaps or repeats, %2 saves seen saved not in exactly one revision\n"_s
                .arg(r.revisionFaults)
                .arg(r.unrevisioned));
    for (const QString& example : r.examples)
        print(u"  "_s + example + u'\n');
    // The process exit code: 0 when the check found no faults, 1 otherwise.
    return r.clean() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Called first, before any station thread exists.
    platform::Clock::readZoneFileOnce();
    // Images are drawn and encoded off-screen; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    platform::MsgBox::setScripted(true);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Simulated ward stations against one hospital database."_s);
    parser.addHelpOption();
    const QCommandLineOption stationsOpt(u"stations"_s, u"Stations (threads) per process."_s, u"N"_s,
                                         u"10"_s);
    const QCommandLineOption secondsOpt(u"seconds"_s, u"Run time."_s, u"S"_s, u"60"_s);
    const QCommandLineOption postgresOpt(u"postgres"_s, u"libpq options of a local server."_s, u"OPTIONS"_s);
    const QCommandLineOption sqliteOpt(u"sqlite"_s, u"Folder of the four SQLite files."_s, u"DIR"_s);
    const QCommandLineOption processesOpt(u"processes"_s, u"Processes, each with --stations threads."_s,
                                          u"P"_s, u"1"_s);
    const QCommandLineOption runIdOpt(u"run-id"_s, u"Mark of this run's saves (internal)."_s, u"ID"_s);
    const QCommandLineOption firstOpt(u"first-station"_s, u"Number of the first station (internal)."_s,
                                      u"N"_s, u"0"_s);
    const QCommandLineOption historyOpt(
        u"history"_s, u"Saves with their revision and audit row, as on an upgraded database."_s);
    const QCommandLineOption workerOpt(u"worker-output"_s, u"Result file of a worker process (internal)."_s,
                                       u"FILE"_s);
    const QCommandLineOption paceOpt(
        u"pace"_s,
        u"Paced mode: each station's next step after a random wait of this mean (Poisson arrivals), "
        u"e.g. 5s or 500ms. Without it, the closed loop of 2-10 ms waits."_s,
        u"WAIT"_s);
    const QCommandLineOption outageOpt(
        u"outage"_s,
        u"Outage mode, a PostgreSQL server on this machine: the server is taken away for this long (e.g. "
        u"30s) "
        u"during the run. Each station is a process of its own, as a workstation, and keeps the saves the "
        u"server cannot take in its nurse's outbox, to be sent when it is back."_s,
        u"TIME"_s);
    const QCommandLineOption outageAtOpt(
        u"outage-at"_s, u"When the outage begins, from the start (default: in the middle of the run)."_s,
        u"TIME"_s);
    const QCommandLineOption hangOpt(
        u"outage-hang"_s,
        u"The outage stops the server's processes (SIGSTOP), so that it hangs, instead of shutting it down."_s);
    const QCommandLineOption outboxOpt(u"outbox-dir"_s,
                                       u"The outbox folder of a worker's station (internal)."_s, u"DIR"_s);
    parser.addOptions({stationsOpt, secondsOpt, postgresOpt, sqliteOpt, processesOpt, runIdOpt, firstOpt,
                       historyOpt, workerOpt, paceOpt, outageOpt, outageAtOpt, hangOpt, outboxOpt});
    // Qt's process() handles --help and unknown options itself and exits.
    parser.process(app);

    stations::LoadOptions options;
    QStringList connectionArgs;
    // --postgres wins when both are given. With neither, showHelp(2) prints the help and exits
    // with code 2.
    if (parser.isSet(postgresOpt)) {
        options.profile = db::Profile::fromConnectionString(u"postgres:"_s + parser.value(postgresOpt));
        // The same option is kept for the worker processes, which run this main again.
        connectionArgs = {u"--postgres"_s, parser.value(postgresOpt)};
    } else if (parser.isSet(sqliteOpt)) {
        options.profile.sqliteDir = parser.value(sqliteOpt);
        connectionArgs = {u"--sqlite"_s, parser.value(sqliteOpt)};
    } else {
        parser.showHelp(2);
    }
    options.history = parser.isSet(historyOpt);
    if (parser.isSet(paceOpt)) {
        // A bad --pace exits with 2 before anything connects. A good one is passed on to the
        // workers.
        const std::optional<double> pace = parseDuration(parser.value(paceOpt));
        if (!pace) {
            print(u"--pace takes a mean wait such as 5s or 500ms\n"_s);
            return 2;
        }
        options.paceSeconds = *pace;
        connectionArgs << u"--pace"_s << parser.value(paceOpt);
    }
    components::Session session; // the audit trail's, when the history is on
    // Made current before any station starts; StationOutbox reaches the server watch through
    // Session::current().
    session.makeCurrent();
    if (options.history) {
        connectionArgs << u"--history"_s;
        history::AuditTrail::install(session);
    }
    try {
        // The password and the history tables are checked once, before any station runs. A failure
        // exits with 2.
        options.profile.loadPassword();
        if (options.history && !hasHistoryTables(options.profile)) {
            print(u"The database has no history tables: hospital-admin upgrade\n"_s);
            return 2;
        }
    } catch (const platform::AppError& e) {
        print(e.description() + u'\n');
        return 2;
    }
    // Every count is clamped: a value that is not a number gives 0 from toInt and so becomes 1.
    int perProcess = std::clamp(parser.value(stationsOpt).toInt(), 1, 500);
    int processes = std::clamp(parser.value(processesOpt).toInt(), 1, 64);
    options.seconds = std::clamp(parser.value(secondsOpt).toInt(), 1, 3600);
    // Workers take the parent's id, cut to five characters. The parent makes one such as "R0042":
    // "R" and four digits.
    options.runId = parser.isSet(runIdOpt)
                        ? parser.value(runIdOpt).left(5)
                        : u"R%1"_s.arg(QRandomGenerator::global()->bounded(10000), 4, 10, QChar(u'0'));

    // A worker writes its result file and exits with 0. Outages, CPU figures and the integrity
    // check are left to the parent.
    if (parser.isSet(workerOpt)) {
        // A station with an outbox is one workstation: alone in its process, on its main thread.
        options.outboxDir = parser.value(outboxOpt);
        const int first = parser.value(firstOpt).toInt();
        // With an outbox, the worker runs only its first station, on this thread. In outage mode
        // the parent sets perProcess to 1 anyway.
        if (!options.outboxDir.isEmpty())
            staggerLogIn(first);
        writeResult(parser.value(workerOpt), options.outboxDir.isEmpty()
                                                 ? runThreads(options, first, perProcess)
                                                 : runCaught(options, first));
        return 0;
    }
    std::optional<OutagePlan> outage;
    QTemporaryDir outboxes;
    // Outage mode makes each station a process of its own: --processes 2 --stations 10 becomes 20
    // processes with one station each, the same total.
    if (parser.isSet(outageOpt)) {
        if (options.profile.engine != db::Engine::PostgreSQL) {
            print(u"--outage takes a PostgreSQL server on this machine down: use --postgres\n"_s);
            return 2;
        }
        outage = outagePlan(parser.value(outageOpt), parser.value(outageAtOpt), parser.isSet(hangOpt),
                            options.seconds);
        if (!outage)
            return 2;
        processes *= perProcess;
        perProcess = 1;
        // The outbox folders are removed at exit, unless saves are still kept (see 601).
        options.outboxDir = outboxes.path();
    }
    std::optional<qint64> server;
    try {
        // For SQLite this is nullopt without connecting. For PostgreSQL a failed connection exits
        // with 2.
        server = serverProcess(options.profile);
    } catch (const platform::AppError& e) {
        print(e.description() + u'\n');
        return 2;
    }
    // An outage run needs the server's own process, so it stops here when none was found.
    if (outage && !server) {
        print(u"--outage needs the server's processes on this machine\n"_s);
        return 2;
    }
    // -1.0 marks server CPU as not measured.
    const stations::CpuUse before{stations::ProcessCpu::self(),
                                  server ? stations::ProcessCpu::serverTree(*server) : -1.0};
    QElapsedTimer clock;
    clock.start();
    qint64 backAt = 0;
    // Child processes are used when there is more than one process or an outage; otherwise the
    // stations run as threads here, numbered from 0. The callback only acts in outage runs.
    const StationResult result = processes > 1 || outage
                                     ? runProcesses(connectionArgs, options, processes, perProcess,
                                                    [&] {
                                                        if (outage && server)
                                                            backAt = takeServerAway(*server, *outage, clock);
                                                    })
                                     : runThreads(options, 0, perProcess);
    // The run's wall time, including the drain and the starting of the processes.
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    // A server that was stopped runs as another process now: its CPU is not measured.
    const bool sameServer = server && !(outage && outage->kind == stations::ServerOutage::Kind::Stopped);
    const stations::CpuUse after{stations::ProcessCpu::self(),
                                 sameServer ? stations::ProcessCpu::serverTree(*server) : -1.0};
    print(u"run %1 on %2, %3 process(es), %4\n"_s.arg(options.runId, options.profile.connectionString())
              .arg(processes)
              .arg(options.paceSeconds > 0
                       ? u"paced: a step every %1 s on average per station"_s.arg(options.paceSeconds)
                       : u"closed loop"_s));
    // processes * perProcess is the station count, which the outage reshaping leaves unchanged.
    print(stations::summarise(result, seconds, processes * perProcess));
    print(stations::cpuPerOperation(after - before, result));
    if (outage)
        print(stations::outageSummary(result, backAt));
    if (result.stillKept > 0) {
        // Kept saves stay on disk for inspection.
        outboxes.setAutoRemove(false);
        print(u"the saves still kept are left in %1\n"_s.arg(outboxes.path()));
    }
    try {
        // An AppError while checking exits with 1, the same code as a failed check.
        return verify(options, result);
    } catch (const platform::AppError& e) {
        print(u"integrity check failed to run: "_s + e.description() + u'\n');
        return 1;
    }
}
