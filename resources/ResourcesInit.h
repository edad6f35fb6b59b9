#pragma once

namespace resources {
// Registers the artwork compiled into this static library (Qt needs this for
// resources linked from a static library before the first :/ path is used).
void init();
} // namespace resources
