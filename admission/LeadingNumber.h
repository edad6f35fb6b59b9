#pragma once

#include <QStringView>

namespace admission {

// Reads a box's text as a number the way the ward has always read it: blanks are
// skipped, then digits with at most one decimal point are taken up to the first other
// character; an empty or non-numeric text reads as 0. "12/" is 12, "1.2.3" is 1.2.
double leadingNumber(QStringView text);

} // namespace admission
