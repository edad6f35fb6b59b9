#pragma once

#include "diagram/DiagramStore.h"
#include "history/ViewGuard.h"
#include "history/widgets/ConflictQuestions.h"

namespace admission {

// The diagram's stores go through the views' edit-conflict check for as long as it is open.
// Here, because the diagram and the record history do not know each other.
class GuardedViews final
{
public:
    GuardedViews() = default;

    // For one diagram window, which must go before this object does.
    DiagramStore::Guard guard()
    {
        using Key = DiagramStore::ImageKey;
        return {
            .loaded = [this](db::Connection& c, const Key& k) { m_guard.loaded(c, k.idNum, k.fileName); },
            .mayStore = [this](db::Connection& c,
                               const Key& k) { return m_guard.mayStore(c, k.idNum, k.fileName); },
            .resolve =
                [this](db::Connection& c, const Key& k) {
                    return m_guard.resolve(c, k.idNum, k.fileName, k.employeeCode);
                },
            .stored = [this](db::Connection& c,
                             const Key& k) { m_guard.stored(c, k.idNum, k.fileName, k.employeeCode); },
            .deleted = [this](db::Connection& c,
                              const Key& k) { m_guard.deleted(c, k.idNum, k.fileName, k.employeeCode); },
        };
    }
    // The version of the view the window loaded, for a store kept on the workstation.
    std::optional<history::ViewGuard::Stamp> loadedVersion(const QString& fileName) const
    {
        return m_guard.loadedVersion(fileName);
    }
    GuardedViews(const GuardedViews&) = delete;
    GuardedViews& operator=(const GuardedViews&) = delete;

private:
    history::ViewGuard m_guard{history::viewConflictQuestion()};
};

} // namespace admission
