/*
 * Owns one session's components and keeps a process-wide pointer to the current session.
 */
#include "components/Session.h"

namespace components {
namespace {
Session* currentSession = nullptr;
} // namespace

Session::Session(std::unique_ptr<ICurrentUser> user, std::unique_ptr<IPatientSearch> search)
    : m_user(std::move(user)), m_search(std::move(search))
{}

Session::~Session()
{
    releaseComponents();
    // The pointer is cleared only when it names this session, so ending a session that is not
    // current leaves the current one in place.
    if (currentSession == this)
        currentSession = nullptr;
}

void Session::setCurrentUser(std::unique_ptr<ICurrentUser> user)
{
    m_user = std::move(user);
}

void Session::setPatientSearch(std::unique_ptr<IPatientSearch> search)
{
    m_search = std::move(search);
}

void Session::releaseComponents()
{
    m_user.reset();
    m_search.reset();
}

Session* Session::current()
{
    return currentSession;
}

void Session::makeCurrent()
{
    currentSession = this;
}

void ReleaseComponents()
{
    // With no current session this does nothing.
    if (Session* session = Session::current())
        session->releaseComponents();
}

} // namespace components
