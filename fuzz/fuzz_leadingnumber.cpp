// The leading-number rule of the vital-sign boxes: any text reads as a number that is
// never negative and never NaN, and blanks in front change nothing.
#include "vitals/LeadingNumber.h"
#include "fuzz/FuzzInput.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const double value = vitals::leadingNumber(text);
    fuzz::require(!std::isnan(value) && value >= 0, "a negative or NaN reading");
    fuzz::require(vitals::leadingNumber(QStringLiteral("  ") + text) == value,
                  "leading blanks change the reading");
    return 0;
}
