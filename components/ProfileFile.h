#pragma once

#include "db/Profile.h"

#include <QString>

namespace components {

// The log-in's connection profile, one setting a line:
//   connection=postgres:host=db.ward.local port=5432 dbname=hospital user=station
//   password-file=~/.config/admission-record/db-password   (mode 0600)
// A server on another machine gets sslmode=verify-full unless the connection names an
// sslmode; sslrootcert=FILE in the connection names the hospital's CA.
// Blank lines and lines starting with # are ignored. Without the file the program
// uses the SQLite databases in the user's data folder.
class ProfileFile final
{
public:
    // ~/.config/admission-record/connection.conf on Linux.
    static QString defaultPath();
    // Throws AppError on an unknown setting or a connection text that cannot be read.
    static db::Profile read(const QString& path);
};

} // namespace components
