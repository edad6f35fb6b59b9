#pragma once

#include "workstation/KeptSave.h"

#include <QList>
#include <memory>

namespace workstation {

class DraftKey;

// One nurse's kept saves on this workstation: one file per save, sealed with her draft key,
// written atomically with mode 0600 in a folder only the user may enter. As with the drafts,
// a file's name is a hash keyed with her key, so it says neither her code nor the admission,
// and her code and the name are bound into the sealing: another nurse's files are neither
// listed nor opened under her key. A save kept longer than KeepDays is moved aside, never
// deleted. Every failure throws AppError.
// Her key changes with her password; the tags of the keys that sealed her saves here are kept in
// `keysFile` (named without her code), so that saves sealed under an earlier password are still
// counted, and taken over once she gives that password.
class Outbox final
{
public:
    static constexpr int KeepDays = 7;

    // `directory`: the outbox folder, such as DraftKeyring's folder + "/outbox".
    Outbox(QString directory, QString employeeCode, std::shared_ptr<const DraftKey> key,
           QString keysFile = {});

    const QString& employeeCode() const { return m_employeeCode; }

    void keep(const KeptSave& save) const;
    // The save was applied by the server (or found applied already).
    void remove(const KeptSave& save) const;
    // Her kept saves that open, oldest first.
    QList<KeptSave> list() const;
    // Hers kept before `now` less KeepDays go into the "aside" folder; returns them.
    QList<KeptSave> setAsideExpired(const QDateTime& now) const;
    QString pathFor(const KeptSave& save) const;
    // How many of hers are sealed under an earlier key of hers: this one cannot open them.
    int sealedEarlier() const;
    // Those of them whose files are older than `now` less KeepDays go into the "aside" folder;
    // returns how many.
    int setAsideSealedEarlier(const QDateTime& now) const;
    // The saves of `earlier` (hers, under the key of her earlier password) are sealed again under
    // this key, each before its old file goes; returns how many.
    int takeOver(const Outbox& earlier) const;

private:
    struct Found
    {
        QString path;
        KeptSave save;
    };
    QList<Found> found() const;
    QString nurseTag() const;
    QByteArray associatedData(const QString& stem) const;
    bool read(const QString& path, KeptSave& save) const;
    QStringList keptTags() const;
    QStringList sealedEarlierFiles() const;
    void keepTag() const;

    QString m_directory;
    QString m_employeeCode;
    std::shared_ptr<const DraftKey> m_key;
    QString m_keysFile;
};

} // namespace workstation
