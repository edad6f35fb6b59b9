#pragma once

#include "components/CurrentUser.h"
#include "components/PatientSearch.h"

namespace components {

// The windows and message boxes through which the two components ask and tell the
// person at the workstation: the log-in window, the patient choice, their messages.
CurrentUser::Asking logInDialogs();
PatientSearch::Asking searchDialogs();

} // namespace components
