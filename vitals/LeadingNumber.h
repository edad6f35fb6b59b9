#pragma once

#include <QStringView>

#include <optional>

namespace vitals {

// Reads a box's text as a number the way the ward has always read it: blanks are
// skipped, then digits with at most one decimal point are taken up to the first other
// character; an empty or non-numeric text reads as 0. "12/" is 12, "1.2.3" is 1.2.
double leadingNumber(QStringView text);

// The same reading, but a text with no digit before its first other character has no
// number (rather than 0): what the flowsheet plots and the delta check compares.
std::optional<double> numberIn(QStringView text);

} // namespace vitals
