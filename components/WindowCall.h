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
//   runs nothing and throws: one call at a time goes to the window's connection;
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
};

} // namespace components
