#pragma once

#include <QString>

namespace platform {

// The program's log of failures shown to the user, with their technical details, in the
// user's state folder ($XDG_STATE_HOME/admission-record, by default
// ~/.local/state/admission-record), readable by the user alone. Writing never throws:
// a log that cannot be written must not hide the message it accompanies.
class FailureLog final
{
public:
    static QString path();
    static void write(const QString& text, const QString& details);
};

} // namespace platform
