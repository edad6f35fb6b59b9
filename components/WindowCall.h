#pragma once

#include "db/StatementRunner.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace db {
class Connection;
}

namespace components {

// The one way a window calls the database: the call runs through db::StatementRunner with the
// session's deadline, the window waits behind the wait window (once one is installed), and the
// current session's ServerWatch learns whether the server answered.
// Questions to the nurse never go inside a call: a flow that asks runs call, question, call.
// Each call still gets a thread of its own (db::StatementRunner): the connection stays the
// window's between calls, so what reads it outside a window (hospital-admin, the benches) is as
// it was.
// Promises:
// - run() returns when the call is done; Ending::SavedUnconfirmed when its COMMIT went through on
//   the main server but the synchronous standby did not confirm it (saved, and to be said so);
// - any other ending throws platform::AppError, the transaction rolled back: the server's refusal
//   as it came; a cancel, a time-out or a lost server as Kind::ServerLost, whose description says
//   so in plain words (a lost server and a time-out also mark the server unreachable);
// - a call asked for on a thread that waits for one already (a handler reached from the wait)
//   runs nothing and throws: one call at a time goes to the window's connection; unless the
//   call waited for runs in the background (below): that one gives way;
// - a call that ends within the busy cursor's half second shows nothing and lets nothing else run
//   meanwhile, as a call on the window's thread would.
class WindowCall final
{
public:
    using Call = std::function<void(db::Connection&)>;
    enum class Ending
    {
        Done,
        SavedUnconfirmed
    };
    // The wait as a window shows it (platform::DatabaseWait): ticked on the window's thread.
    class Wait
    {
    public:
        virtual ~Wait() = default;
        virtual void tick(std::chrono::milliseconds elapsed) = 0;
    };
    // Makes the wait for a call to `host`; `cancel` (empty where the engine cannot stop a
    // statement) stops the call.
    using ShowWait = std::function<std::unique_ptr<Wait>(const QString& host, std::function<void()> cancel)>;

    // What the nurse is told of a save that ended SavedUnconfirmed.
    static constexpr QStringView SavedUnconfirmedText =
        u"Saved on the main server; the standby has not confirmed it.";

    static constexpr int DefaultDeadlineSeconds = 30;
    static constexpr auto DeadlineKey = u"Database/CallDeadlineSeconds";

    static Ending run(db::Connection& connection, const Call& call);
    // A call that reads: what `read` returned.
    template <class Read> static auto read(db::Connection& connection, const Read& read)
    {
        std::optional<std::invoke_result_t<const Read&, db::Connection&>> value;
        run(connection, [&](db::Connection& c) { value.emplace(read(c)); });
        return std::move(*value);
    }
    // The runner's outcome as the promises above read it: throws, or says how it ended.
    static Ending ending(const db::StatementRunner::Result& result, std::chrono::milliseconds deadline);
    // Whether a window's call is waited for now: clock-driven work of a window waits for its end.
    static bool busy();
    // The deadline of every call: the user's setting Database/CallDeadlineSeconds, else 30 s: longer
    // than any save or lookup of a busy ward takes, and the wait window's Cancel is there after 3 s.
    static std::chrono::milliseconds deadline();
    // How windows show a wait; without one, a call waits with no window (a program without
    // windows, tests).
    static void setShowWait(ShowWait show);

    // What the nurse reads when the server could not be reached, and since when (local time).
    static QString unreachableText();

    // Work the nurse does not wait for (the outbox's sends): while one lives on this thread, the
    // calls made here outside another call's wait run in the background. Such a call has the
    // same deadline, cancel and outcomes, but shows no cursor and no wait window, and after the
    // first half second the window's event loop runs while it waits: timers fire, the nurse
    // types on. What she does comes first: her first key or click, a window's close, or a
    // call of hers stops the background call (it ends as cancelled, to be tried again) and waits,
    // with her wait shown as any, until it has let go of the connection.
    // Why not the wait window: nobody asked for this call, so no window of it should stand in the
    // nurse's way; a server that hangs costs her nothing until she needs the connection herself.
    class Background final
    {
    public:
        Background();
        ~Background();
        Background(const Background&) = delete;
        Background& operator=(const Background&) = delete;
        // Whether one of its calls gave way to the nurse.
        bool gaveWay() const { return m_gaveWay; }
        void noteGaveWay() { m_gaveWay = true; }

    private:
        Background* m_outer;
        bool m_gaveWay = false;
    };
    // Inside a Background, what the nurse is asked (a question between its calls) is hers: the
    // calls made while one of these lives are the window's own again.
    class Foreground final
    {
    public:
        Foreground();
        ~Foreground();
        Foreground(const Foreground&) = delete;
        Foreground& operator=(const Foreground&) = delete;

    private:
        Background* m_suspended;
    };
    // How long a background call keeps the event loop waiting, as a short window call would.
    static constexpr std::chrono::milliseconds BackgroundQuiet{500};

private:
    static Ending runInBackground(db::Connection& connection, const Call& call);
};

} // namespace components
