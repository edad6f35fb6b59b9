#pragma once

#include "components/Audit.h"
#include "components/ICurrentUser.h"
#include "components/IPatientSearch.h"
#include "components/ServerWatch.h"

#include <memory>

namespace components {

// One nurse's session at this workstation and what every window shares while it lasts:
// the current-user component (and with it the one database connection), the patient
// search, and where the audit trail writes. Start-up builds one per log-in and hands it
// to the admission window; tests build their own.
class Session final
{
public:
    Session() = default;
    Session(std::unique_ptr<ICurrentUser> user, std::unique_ptr<IPatientSearch> search);
    ~Session(); // releases the components, and is no longer the current session
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ICurrentUser* currentUser() const { return m_user.get(); }
    IPatientSearch* patientSearch() const { return m_search.get(); }
    void setCurrentUser(std::unique_ptr<ICurrentUser> user);
    void setPatientSearch(std::unique_ptr<IPatientSearch> search);
    // The current user first, then the patient search.
    void releaseComponents();

    // Where this session's audit events go; none until set, and then nothing is recorded.
    void setAuditSink(audit::Sink sink) { m_auditSink = std::move(sink); }
    const audit::Sink& auditSink() const { return m_auditSink; }
    void setLoginNotice(audit::Notice notice) { m_loginNotice = std::move(notice); }
    const audit::Notice& loginNotice() const { return m_loginNotice; }

    // The session that the shared names below reach (one workstation, one nurse at a time);
    // null when none is. A session stays current until another is made current or it ends.
    static Session* current();
    void makeCurrent();

    // Whether the server answers, as this session's calls found it.
    ServerWatch& serverWatch() { return m_serverWatch; }

private:
    std::unique_ptr<ICurrentUser> m_user;
    std::unique_ptr<IPatientSearch> m_search;
    audit::Sink m_auditSink;
    audit::Notice m_loginNotice;
    ServerWatch m_serverWatch;
};

// A shared reference by name, as every window reads it: the current session's component,
// or nothing when no session is current or the component has been released.
template <class Interface, Interface* (Session::*Member)() const> class SessionReference final
{
public:
    Interface* get() const
    {
        const Session* session = Session::current();
        return session ? (session->*Member)() : nullptr;
    }
    Interface* operator->() const { return get(); }
    Interface& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
};

inline constexpr SessionReference<ICurrentUser, &Session::currentUser> objCurrentUser{};
inline constexpr SessionReference<IPatientSearch, &Session::patientSearch> objPatientSearch{};

// Releases the current session's objCurrentUser, then its objPatientSearch.
void ReleaseComponents();

} // namespace components
