#include "components/Session.h"

namespace components {

std::unique_ptr<ICurrentUser> objCurrentUser;
std::unique_ptr<IPatientSearch> objPatientSearch;

void ReleaseComponents()
{
    objCurrentUser.reset();
    objPatientSearch.reset();
}

} // namespace components
