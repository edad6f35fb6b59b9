#pragma once

#include "components/ICurrentUser.h"
#include "components/IPatientSearch.h"

#include <memory>

// The state every window shares: the two components, set once at start-up and
// released when the admission window unloads.
namespace components {

extern std::unique_ptr<ICurrentUser> objCurrentUser;
extern std::unique_ptr<IPatientSearch> objPatientSearch;

// Releases objCurrentUser, then objPatientSearch.
void ReleaseComponents();

} // namespace components
