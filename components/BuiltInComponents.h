#pragma once

namespace components {

// Registers the program's own implementations under their ProgIDs. Tests and a
// hospital may replace them afterwards through ComponentRegistry::add.
void registerBuiltInComponents();

} // namespace components
