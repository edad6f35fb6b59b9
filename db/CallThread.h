#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

// The long-lived thread on which one connection's calls run (db::StatementRunner), started with
// the connection's first call and ended with the connection. A thread started and joined for
// every call had been a quarter of a short read's cost.
// Promises:
// - post() hands one piece of work to the thread and returns at once; the work runs after every
//   piece posted before it, one at a time;
// - isCurrent() tells whether the caller is this thread (a call made inside a call);
// - the destructor waits for the work posted to end.
class CallThread final
{
public:
    CallThread();
    ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    void post(std::function<void()> work);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::function<void()> m_work;
    bool m_ending = false;
    std::thread m_thread; // last: started once the members it reads exist
};

} // namespace db
