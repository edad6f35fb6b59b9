#include "startup/modPublic.h"

#include "admission/frmAdmissionRecord.h"
#include "components/ComponentRegistry.h"
#include "components/SessionSettings.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "platform/AppError.h"
#include "platform/SingleInstance.h"
#include "platform/SystemDirs.h"
#include "platform/widgets/MsgBox.h"
#include "workstation/DraftKeyring.h"
#include "workstation/widgets/Workstation.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace startup {
namespace {

// The components live exactly as long as the admission window; on every way out of
// Main they are released before the application object goes, never by static teardown.
struct ReleaseOnExit
{
    ReleaseOnExit() = default;
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { ReleaseComponents(); }
};

void bringWindowToFront()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (window) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

void createComponents()
{
    objCurrentUser = components::ComponentRegistry::create<components::ICurrentUser>(
        QString::fromUtf16(components::CurrentUserProgId));
    objPatientSearch = components::ComponentRegistry::create<components::IPatientSearch>(
        QString::fromUtf16(components::PatientSearchProgId));
}

// Steps 2 to 9 of the start: false when the program ends without its window.
bool startSession(const std::function<void()>& showAdmissionWindow)
{
    createComponents();
    // Log-ins and everything after them go to the audit trail, where the database has one.
    history::AuditTrail::install();
    objCurrentUser->setPasswordDeptCode(components::SessionSettings::departmentCode());
    objCurrentUser->onPasswordAccepted([](const QString& employeeCode, const QString& password) {
        workstation::DraftKeyring::unlock(employeeCode, password);
    });
    objCurrentUser->ShowMain();
    if (!objCurrentUser->Connected()) {
        if (objCurrentUser->startUpExplained())
            return false;
        platform::MsgBox::show(QString::fromUtf16(ConnectionFailedMessage), {}, platform::Icon::None,
                               platform::Buttons::Ok);
        return false;
    }
    db::Connection& shared = objCurrentUser->sqlconnection();
    shared.setCommandTimeout(CommandTimeoutSeconds);
    shared.setCursorLocation(ClientSideCursors);
    if (!objPatientSearch->InitConnection(objCurrentUser->connectionstr(), QString()))
        return false;
    showAdmissionWindow();
    return true;
}

} // namespace

int Main(const std::function<void()>& showAdmissionWindow, const QString& instanceKey)
{
    platform::SystemDirs::keepNewFilesPrivate();
    platform::SingleInstance instance(instanceKey);
    if (instance.anotherIsRunning()) {
        platform::MsgBox::show(QString::fromUtf16(AlreadyLoadedMessage), {}, platform::Icon::None,
                               platform::Buttons::Ok);
        return 1;
    }
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &instance,
                     &bringWindowToFront);

    const ReleaseOnExit release;
    try {
        bool started = startSession(showAdmissionWindow);
        // Switch User closed the window: the next nurse logs in.
        while (started && workstation::Workstation::takeSwitchUserRequest())
            started = startSession(showAdmissionWindow);
        workstation::DraftKeyring::forget();
        return started ? 0 : 1;
    } catch (const platform::AppError& error) {
        platform::showError(error);
    } catch (const std::exception& error) {
        platform::showError(QString::fromLocal8Bit(error.what()));
    }
    return 1;
}

int Main()
{
    return Main(
        [] {
            frmAdmissionRecord window;
            window.exec();
        },
        platform::SingleInstance::defaultKey());
}

} // namespace startup
