/*
 * Maps each of the two ProgIDs to a factory that makes a new component wired to the program's own
 * windows.
 */
#include "components/widgets/BuiltInComponents.h"

#include "components/widgets/ComponentDialogs.h"

namespace components {

ComponentRegistry builtInComponents()
{
    ComponentRegistry registry;
    // The lambda runs on each creation, so every component gets its own Asking bundle.
    registry.add(QString::fromUtf16(CurrentUserProgId),
                 [] { return std::make_unique<CurrentUser>(logInDialogs()); });
    registry.add(QString::fromUtf16(PatientSearchProgId),
                 [] { return std::make_unique<PatientSearch>(searchDialogs()); });
    return registry;
}

} // namespace components
