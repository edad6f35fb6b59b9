#pragma once

#include <optional>

namespace startup {

// Answers --help and --version before any window system is needed, so both work in a
// terminal without a display. Returns the exit code when the program should stop
// there; Qt's own options (-platform, -style) are left to the application.
std::optional<int> answerCommandLine(int argc, char** argv);

} // namespace startup
