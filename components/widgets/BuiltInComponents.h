#pragma once

#include "components/ComponentRegistry.h"

namespace components {

// The program's own implementations under their ProgIDs, asking through their windows.
// Tests and a hospital may replace them through ComponentRegistry::add.
ComponentRegistry builtInComponents();

} // namespace components
