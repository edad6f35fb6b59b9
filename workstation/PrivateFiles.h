#pragma once

#include <QByteArray>
#include <QString>

namespace workstation {

// The files a nurse's workstation keeps for her (drafts, kept saves): in folders only the
// user may enter, each written whole or not at all. `what` names the contents in a failure
// ("unsaved entries", "kept saves"). Every failure throws AppError.
namespace privatefiles {

// Makes the folder (and its parents) and takes it away from everyone but the user.
void makeFolder(const QString& directory, const QString& what);
// Temporary file (0600), fsync, rename, fsync of the folder: after a crash the file is
// either the old one or the new one, never half of each.
void writeAtomically(const QString& path, const QByteArray& data, const QString& what);
// Moves `path` into the private folder `aside` as `name` (numbered when taken); returns where
// it went. `failure` is the message when it cannot.
QString moveInto(const QString& aside, const QString& path, const QString& name, const QString& what,
                 const QString& failure);

} // namespace privatefiles
} // namespace workstation
