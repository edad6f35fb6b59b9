#include "db/CallThread.h"

#include <utility>

namespace db {

CallThread::CallThread() : m_thread([this] { serve(); }) {}

CallThread::~CallThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_posted.notify_one();
    m_thread.join();
}

void CallThread::post(std::function<void()> work)
{
    std::unique_lock lock(m_mutex);
    // One at a time: a caller posts its next piece only once the last one said it had ended,
    // which may be a moment before this thread came back for more.
    m_posted.wait(lock, [this] { return !m_work; });
    m_work = std::move(work);
    lock.unlock();
    m_posted.notify_all();
}

void CallThread::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_work || m_ending; });
        if (!m_work)
            return;
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        lock.unlock();
        m_posted.notify_all();
        work();
        lock.lock();
    }
}

} // namespace db
