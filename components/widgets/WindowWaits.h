#pragma once

namespace components {

// From now on every window's database call (components::WindowCall) that takes long shows the
// busy cursor, then the wait window with its Cancel (platform::DatabaseWait).
void showWindowWaits();

} // namespace components
