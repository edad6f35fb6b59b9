#pragma once

#include "history/EditConflict.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace history {

// The edit-conflict check for the diagram's stored views: which version of each view the
// window loaded (who stored it, when), and the question when another station stored one
// since. Stores and deletes go to the audit trail. Without the history tables it lets
// every store through, as before.
class ViewGuard final
{
public:
    // The question about a view stored elsewhere (its text from text()), asked by the window
    // (history/widgets/ConflictQuestions.h). With none, the store is cancelled.
    using Ask = std::function<EditConflict::Answer(const QString& text)>;

    explicit ViewGuard(Ask ask) : m_ask(std::move(ask)) {}

    // Who stored a view, when: a version of it.
    struct Stamp
    {
        QString storedAt;
        QString employeeCode;
        bool operator==(const Stamp&) const = default;
    };
    // The version of the view the window loaded, for a store kept to be sent later; none when
    // no version is known (nothing is checked then).
    std::optional<Stamp> loadedVersion(const QString& fileName) const;
    // A store made over that version, sent now: a later store is asked about.
    void loadedAs(const QString& fileName, const Stamp& version) { m_loaded.insert(fileName, version); }

    void loaded(db::Connection& connection, const QString& idNum, const QString& fileName);
    // Inside the store's transaction: false when another station stored the view since.
    bool mayStore(db::Connection& connection, const QString& idNum, const QString& fileName);
    // After mayStore refused, outside the transaction: asks; true for Save Mine.
    bool resolve(db::Connection& connection, const QString& idNum, const QString& fileName,
                 const QString& employeeCode);
    void stored(db::Connection& connection, const QString& idNum, const QString& fileName,
                const QString& employeeCode);
    void deleted(db::Connection& connection, const QString& idNum, const QString& fileName,
                 const QString& employeeCode);

    // The question's text for a view stored by someone else.
    static QString text(const QString& name, const QDateTime& when, const QString& workstation);

private:
    static Stamp stamp(db::Connection& connection, const QString& idNum, const QString& fileName);

    Ask m_ask;
    QHash<QString, Stamp> m_loaded;  // by file name: the version the window shows
    QHash<QString, Stamp> m_pending; // by file name: the version found by a refused store
};

} // namespace history
