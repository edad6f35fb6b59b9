#pragma once

#include "db/Engine.h"

#include <QString>

namespace db {

// Where the hospital databases are and how to reach them. The password is never
// part of the text forms (connection string, log lines); it is read from a file that
// only its owner may read, or left to the engine's own mechanisms (.pgpass, DSN).
struct Profile
{
    Engine engine = Engine::SQLite;
    QString sqliteDir;     // the folder holding the four SQLite files
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;      // filled from passwordFile, kept in memory only
    QString passwordFile;
    QString odbcDsn;       // a DSN name or a full ODBC connection string (SQL Server)
    QString pgOptions;     // extra libpq options, such as sslmode=require

    // The program's default: SQLite files in the user's data directory.
    static QString defaultSqliteDir();
    static Profile defaultProfile();

    // "sqlite:DIR", "postgres:host=… port=… dbname=… user=…", "odbc:DSN"; no password.
    QString connectionString() const;
    static Profile fromConnectionString(const QString& text);

    // Reads passwordFile into password; throws AppError when the file may be read by
    // anyone but its owner (as ssh and libpq refuse such files) or cannot be read.
    void loadPassword();
};

} // namespace db
