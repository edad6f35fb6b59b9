/*
 * Starts the program: keeps new files private, refuses a second instance and then runs one session
 * per nurse, looping while the workstation reports a Switch User request. Each session makes a new
 * components::Session current, creates both components from the registry, installs the audit trail
 * and logs in. After log-in it sets the timeout and cursor location on the shared connection and
 * connects the patient search, then shows the admission window. A failed log-in or connection ends
 * the loop with exit code 1; errors thrown anywhere in it are shown and also give 1.
 */
#include "startup/modPublic.h"

#include "admission/frmAdmissionRecord.h"
#include "components/SessionSettings.h"
#include "components/widgets/BuiltInComponents.h"
#include "components/widgets/WindowWaits.h"
#include "db/Connection.h"
#include "history/AuditTrail.h"
#include "identification/widgets/ScanDesk.h"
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

void bringWindowToFront()
{
    // A modal dialog takes the input, so it is raised in preference to the main window.
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (window) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

void createComponents(components::Session& session, const components::ComponentRegistry& registry)
{
    session.setCurrentUser(
        registry.create<components::ICurrentUser>(QString::fromUtf16(components::CurrentUserProgId)));
    session.setPatientSearch(
        registry.create<components::IPatientSearch>(QString::fromUtf16(components::PatientSearchProgId)));
}

// The log-in: false when no one logged in, the user told why.
bool logIn(components::ICurrentUser& user)
{
    user.setPasswordDeptCode(components::SessionSettings::departmentCode());
    user.onPasswordAccepted([](const QString& employeeCode, const QString& password) {
        // The draft keyring is unlocked with the same credentials the log-in accepted.
        workstation::DraftKeyring::unlock(employeeCode, password);
    });
    user.ShowMain();
    if (user.Connected())
        return true;
    // The generic message appears only when the component has not already explained the failure.
    if (!user.startUpExplained())
        platform::MsgBox::show(QString::fromUtf16(ConnectionFailedMessage), {}, platform::Icon::None,
                               platform::Buttons::Ok);
    return false;
}

// Steps 2 to 9 of the start, for one nurse's session: false when the program ends
// without its window. The session, and with it both components, ends with the window.
bool runSession(const AdmissionWindow& showAdmissionWindow, const components::ComponentRegistry& registry)
{
    // Local, so the session and both components end when this function returns, after the window
    // has closed.
    components::Session session;
    session.makeCurrent();
    createComponents(session, registry);
    // Log-ins and everything after them go to the audit trail, where the database has one.
    history::AuditTrail::install(session);
    components::ICurrentUser& user = *session.currentUser();
    if (!logIn(user))
        return false;
    db::Connection& shared = user.sqlconnection();
    shared.setCommandTimeout(CommandTimeoutSeconds);
    shared.setCursorLocation(ClientSideCursors);
    // The patient search connects over the user's connection string, with an empty second
    // argument.
    if (!session.patientSearch()->InitConnection(user.connectionstr(), QString()))
        return false;
    showAdmissionWindow(session);
    return true;
}

} // namespace

int Main(const AdmissionWindow& showAdmissionWindow, const QString& instanceKey,
         const components::ComponentRegistry& registry)
{
    platform::SystemDirs::keepNewFilesPrivate();
    platform::SingleInstance instance(instanceKey);
    if (instance.anotherIsRunning()) {
        platform::MsgBox::show(QString::fromUtf16(AlreadyLoadedMessage), {}, platform::Icon::None,
                               platform::Buttons::Ok);
        return 1;
    }
    // A later start of the program asks this instance to activate, which raises its window.
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &instance,
                     &bringWindowToFront);
    components::showWindowWaits();

    try {
        // A false result ends the loop at once, so a failed log-in after Switch User ends the
        // program with 1.
        bool started = runSession(showAdmissionWindow, registry);
        // Switch User closed the window: the next nurse logs in.
        while (started && workstation::Workstation::takeSwitchUserRequest())
            started = runSession(showAdmissionWindow, registry);
        // Reached only on the normal path; a thrown error skips it.
        workstation::DraftKeyring::forget();
        return started ? 0 : 1;
    } catch (const platform::AppError& error) {
        platform::showError(error);
    } catch (const std::exception& error) {
        // Errors outside AppError are shown by their what() text, decoded as local 8-bit.
        platform::showError(QString::fromLocal8Bit(error.what()));
    }
    return 1;
}

int Main()
{
    return Main(
        [](components::Session& session) {
            frmAdmissionRecord window(session);
            // Lives for the duration of exec, so scanning is tied to the window while it is shown.
            const identification::ScanDesk scans(window.scanWindow());
            window.exec();
        },
        platform::SingleInstance::defaultKey(), components::builtInComponents());
}

} // namespace startup
