/*
 * Lists the three database engines that connection code switches on.
 */
#pragma once

#include <QString>

namespace db {

enum class Engine { SQLite, PostgreSQL, SqlServer };

QString engineName(Engine engine);

} // namespace db
