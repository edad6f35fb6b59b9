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
    QString sqliteDir; // the folder holding the four SQLite files
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password; // filled from passwordFile, kept in memory only
    QString passwordFile;
    QString odbcDsn;   // a DSN name or a full ODBC connection string (SQL Server)
    QString pgOptions; // extra libpq options, such as sslrootcert=/etc/ssl/hospital-ca.crt

    // The program's default: SQLite files in the user's data directory.
    static QString defaultSqliteDir();
    static Profile defaultProfile();

    // "sqlite:DIR", "postgres:host=… port=… dbname=… user=…", "odbc:DSN"; no password.
    QString connectionString() const;
    static Profile fromConnectionString(const QString& text);

    // The libpq options the connection asks for: pgOptions, and for a server on another
    // machine sslmode=verify-full unless pgOptions names an sslmode itself, so that patient
    // data never crosses the network in clear or to a server whose certificate the
    // hospital's CA did not sign (sslrootcert=FILE names that CA; libpq's default is
    // ~/.postgresql/root.crt).
    QString pgConnectOptions() const;
    // True when every host is this machine: none (libpq's socket), a socket folder,
    // localhost or a loopback address.
    bool serverIsLocal() const;
    // What the nurse is told when libpq's `engineText` says the server's certificate could
    // not be checked; empty for any other failure.
    static QString certificateTrouble(const QString& engineText);

    // Reads passwordFile into password; throws AppError when the file may be read by
    // anyone but its owner (as ssh and libpq refuse such files) or cannot be read.
    void loadPassword();
};

} // namespace db
