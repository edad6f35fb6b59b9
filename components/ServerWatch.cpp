/*
 * Keeps the reachability the last database call found and signals each flip; serverReached fires
 * on every call that reached the server.
 */
#include "components/ServerWatch.h"

namespace components {

ServerWatch::ServerWatch(QObject* parent) : QObject(parent) {}

void ServerWatch::reached()
{
    const bool wasReachable = isReachable();
    m_unreachableSince = {};
    if (!wasReachable)
        emit reachabilityChanged(true);
    emit serverReached();
}

void ServerWatch::unreachable(const QDateTime& when)
{
    // Only the first failure of an outage stores its time.
    if (!isReachable())
        return;
    m_unreachableSince = when;
    emit reachabilityChanged(false);
}

} // namespace components
