#pragma once

#include "admission/KeptSaves.h"
#include "workstation/KeptSave.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace components {
class Session;
}
namespace platform {
class AppError;
}
namespace workstation {
class OutboxSender;
}

namespace admission {

// The admission window's side of the outbox: a Save the server could not take is offered to be
// kept on the workstation; the nurse's kept saves are sent from here while she is logged in (and
// offered at her log-in); the status line says where they stand.
class OutboxLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutboxLink)

public:
    // `status` is the window's status line; `ask` the conflict questions of a Save.
    OutboxLink(components::Session& session, QLabel* status, saves::Questions ask, QWidget* window);
    ~OutboxLink() override;

    // The logged-in nurse's outbox: week-old saves are set aside and she is told; those kept at
    // an earlier session are offered to be sent. Nothing without her key (no drafts either).
    void start();
    // A Save failed with `error`. When the server could not be reached and the nurse says Yes,
    // `kept` is kept on this workstation and true returned: the window goes on as after a save.
    bool offerToKeep(const platform::AppError& error, const std::function<workstation::KeptSave()>& kept);

    workstation::OutboxSender& sender() const { return *m_sender; }

private:
    void setAsideWeekOld();
    void takeOverSavesOfEarlierPassword();
    void offerEarlierSaves();
    void showStatus();

    components::Session& m_session;
    QLabel* m_status;
    saves::Questions m_ask;
    QWidget* m_window;
    std::unique_ptr<workstation::OutboxSender> m_sender;
};

} // namespace admission
