#pragma once

#include <QString>

namespace platform {

// Splits `source` at the first occurrence of `delimiter` (exact, case-sensitive):
// returns the text in front of it and leaves in `source` what follows the delimiter.
// Without the delimiter the whole source is returned and `source` becomes empty.
QString PopToken(QString& source, const QString& delimiter);

// Removes leading and trailing blanks (the space character) only: line breaks and
// other white space are part of what the nurse typed.
QString trimBlanks(QStringView text);

} // namespace platform
