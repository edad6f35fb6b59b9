#pragma once

#include "workstation/Draft.h"

#include <QDate>
#include <QList>
#include <memory>

namespace workstation {

class DraftKey;

// One nurse's drafts on this workstation: one file per admission in a folder only
// the user may enter, each sealed with her key, written atomically (a temporary file,
// fsync, rename) with mode 0600. A file is named by a hash keyed with her key, so its
// name says neither her code nor the admission; both are bound into the sealing, so a
// renamed or copied file never opens as another admission or nurse. Files that cannot
// be read are moved aside, never deleted. Every failure throws AppError (also while the
// workstation is locked and her key is wiped).
class DraftStore final
{
public:
    // $XDG_STATE_HOME/admission-record/drafts (~/.local/state/… by default).
    static QString defaultDirectory();
    // The nurse's salt for the key, made on her first log-in here. Its file is named by a hash
    // keyed with the folder's own random key, not by her code.
    static QByteArray salt(const QString& directory, const QString& employeeCode);

    DraftStore(QString directory, QString employeeCode, std::shared_ptr<const DraftKey> key);

    void write(const Draft& draft) const;
    void remove(const QString& admission) const;
    bool exists(const QString& admission) const;
    QString pathFor(const QString& admission) const;

    struct Found
    {
        QString path;
        bool readable = false; // false: damaged, altered or sealed with another key
        Draft draft;
    };
    // This nurse's drafts, oldest first. Drafts of the first form (named by code and
    // admission) are rewritten in the present form first. Those she sealed here under an
    // earlier password are listed as unreadable.
    QList<Found> list() const;
    // Moves a draft file into the "aside" folder beside the drafts; returns where it went.
    QString setAside(const QString& path) const;
    // The nurse said No to the draft of `admission`: it goes aside, marked with the day, and
    // stays there for that day in case the No was a slip.
    QString decline(const QString& admission, QDate day) const;
    // Removes the drafts she declined before `day`; unreadable ones set aside stay.
    void forgetDeclinedBefore(QDate day) const;

    // Reads one draft file with this store's key; false when it cannot be read.
    bool read(const QString& path, Draft& draft) const;

private:
    QString nurseTag() const;
    QStringList tags() const;
    QList<QByteArray> keptTags() const;
    void keepTag() const;
    void seal(const QString& path, const QByteArray& plain) const;
    QString stemFor(const QString& admission) const;
    QByteArray associatedData(const QString& stem) const;
    void rewriteFirstForm() const;
    void rewriteFirstForm(const QString& directory, const QString& name) const;
    QString moveAside(const QString& path, const QString& name, const QString& failure) const;

    QString m_directory;
    QString m_employeeCode;
    std::shared_ptr<const DraftKey> m_key;
};

} // namespace workstation
