/*
 * Fills the component registry with the program's own factories, one per ProgID, each making a new
 * object on every call.
 */
#include "components/BuiltInComponents.h"

#include "components/ComponentRegistry.h"
#include "components/CurrentUser.h"
#include "components/PatientSearch.h"

namespace components {

void registerBuiltInComponents()
{
    // A later add under the same ProgID, in any letter case, replaces this factory.
    ComponentRegistry::add(QString::fromUtf16(CurrentUserProgId),
                           [] { return std::make_unique<CurrentUser>(); });
    ComponentRegistry::add(QString::fromUtf16(PatientSearchProgId),
                           [] { return std::make_unique<PatientSearch>(); });
}

} // namespace components
