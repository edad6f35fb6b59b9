#pragma once

#include "db/Profile.h"

#include <QList>
#include <QMap>
#include <QString>
#include <array>

namespace stations {

// What a simulated ward station does, in the program's own statements.
enum class Operation
{
    LookupNumber, // PatientSearch by admission number (its own connection, as in the program)
    LookupName,   // PatientSearch by last name
    LoadRecord,   // the nurse profile and the latest vital signs (with the history: its latest revision, the
                  // opening)
    Save,         // both procedures in one transaction (with the history: and its revision and audit row)
    DiagramStore, // one 1000 x 752 view stored as the diagram window does
    SaveKept,     // a save the server could not take, kept in the station's outbox instead
};
inline constexpr std::array<Operation, 6> allOperations{Operation::LookupNumber, Operation::LookupName,
                                                        Operation::LoadRecord,   Operation::Save,
                                                        Operation::DiagramStore, Operation::SaveKept};
QString operationName(Operation op);

struct LoadOptions
{
    db::Profile profile;
    int seconds = 60;
    qint64 maxIterations = 100000; // per station, so a loop stops even if the clock misbehaves
    int thinkMinMs = 2;            // closed loop: 2-10 ms between steps, a saturation test
    int thinkMaxMs = 10;
    // Paced: the mean wait before each step, drawn at random as between Poisson arrivals (a
    // ward's stations, each a nurse at work); 0 for the closed loop.
    double paceSeconds = 0;
    int saveOneIn = 2;     // a save after every second load, on average
    int diagramOneIn = 25; // now and then a diagram view
    QString runId;         // marks this run's saves; at most 5 characters
    bool history = false;  // as the program on an upgraded database: revisions, the check, the audit trail
    // Not empty: the station saves as the admission window does, and a save the server cannot
    // take is kept in the outbox of the station's own nurse under this folder and sent by the
    // program's sender when the server is back. One such station per process (the nurse's key
    // and the session are the process's), run on the main thread (the sender's ticks).
    QString outboxDir;
    int drainSeconds = 120; // after the run, how long a station waits for its outbox to empty
};

// One save as the station saw it. The token is written into the vital signs (O2Sat)
// and the nurse profile (Others), so the integrity check can find both halves.
struct SaveOutcome
{
    QString token;
    QString idNum;
    bool succeeded = false; // saved, or kept on the workstation to be sent
    QString error;          // the kind of failure when it did not
    bool kept = false;      // kept in the outbox: the server could not be reached
};

struct StationResult
{
    QMap<int, QList<qint64>> micros; // by Operation: latency of each successful call
    QMap<QString, int> errors;       // "operation: kind" -> count
    QList<SaveOutcome> saves;
    qint64 iterations = 0;
    qint64 conflictsAnswered = 0; // saves that met another station's since their load: Save Mine
    // With an outbox: when each station's outbox last became empty after holding saves
    // (milliseconds since the epoch), and the saves still kept when the stations stopped.
    QList<qint64> outboxEmptiedAt;
    qint64 stillKept = 0;

    void merge(const StationResult& other);
};

// Runs one station until the time or the iteration bound is reached. Opens its own
// connections; throws AppError only when it cannot connect at all.
StationResult runStation(const LoadOptions& options, int station);

// A failure's kind for counting: the engine's code and the first line of its text,
// digits dropped so that one kind is counted once.
QString errorKind(const QString& nativeCode, const QString& description);

} // namespace stations
