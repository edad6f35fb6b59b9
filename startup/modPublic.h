#pragma once

#include "components/ComponentRegistry.h"
#include "components/Session.h"
#include "platform/SystemDirs.h"
#include "platform/TextHelpers.h"

#include <QString>
#include <functional>

// The program's start and the state every window shares: the two component
// references (read from the current components::Session), ReleaseComponents and the
// two text helpers.
namespace startup {

using components::objCurrentUser;
using components::objPatientSearch;
using components::ReleaseComponents;
using platform::GetWindowsDrive;
using platform::PopToken;

// What Main sets on the shared connection before any window uses it.
inline constexpr int CommandTimeoutSeconds = 120;
inline constexpr int ClientSideCursors = 3;

inline constexpr auto AlreadyLoadedMessage = u"Program is already Loaded!";
inline constexpr auto ConnectionFailedMessage = u"Connection Failed";

// The start of the program: refuses a second instance, creates both components, runs
// the log-in, configures the shared connection, connects the patient search and shows
// the admission window modally. Returns the process exit code once that window has
// closed (0), or at once when start-up cannot go on (1).
int Main();

// The same start with the admission window supplied by the caller (shown over the
// session it is handed), the name under which a single running instance is enforced and
// the components to create (tests pass their own).
using AdmissionWindow = std::function<void(components::Session& session)>;
int Main(const AdmissionWindow& showAdmissionWindow, const QString& instanceKey,
         const components::ComponentRegistry& registry);

} // namespace startup
