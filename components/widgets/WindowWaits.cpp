#include "components/widgets/WindowWaits.h"

#include "components/WindowCall.h"
#include "platform/widgets/DatabaseWait.h"

#include <QDialog>

namespace components {
namespace {

class ShownWait final : public WindowCall::Wait
{
public:
    ShownWait(const QString& host, std::function<void()> cancel) : m_wait(host, std::move(cancel)) {}
    void tick(std::chrono::milliseconds elapsed) override
    {
        // Most calls end sooner: until then nothing is painted, and nothing posted to the window
        // (a zero-time single shot, a queued signal) runs in the middle of its call.
        if (elapsed >= platform::DatabaseWait::CursorAfter)
            m_wait.tick(elapsed);
    }

private:
    platform::DatabaseWait m_wait;
};

} // namespace

void showWindowWaits()
{
    WindowCall::setShowWait([](const QString& host, std::function<void()> cancel) {
        return std::make_unique<ShownWait>(host, std::move(cancel));
    });
}

} // namespace components
