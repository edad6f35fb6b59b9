#pragma once

#include "db/Engine.h"
#include "ward/BoardPatient.h"

#include <QList>
#include <QStringList>

namespace db {
class Connection;
}

namespace ward {

// The admitted patients (no discharge date) of the given rooms, every room when none is given,
// each with its latest two takings and their observations: one statement, through the
// discharge index and the takings' Marker index. Observations are read only where the
// program's table exists. Sorted by room and name; the board sorts them for the nurse.
QList<BoardPatient> readBoard(db::Connection& connection, const QStringList& rooms);

// The statement readBoard runs for `rooms` room parameters (the benchmark and the plan test
// run it bare).
QString boardStatement(db::Engine engine, qsizetype rooms, bool withObservations);

} // namespace ward
