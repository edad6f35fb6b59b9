#include "vitals/LeadingNumber.h"

#include <QString>

namespace vitals {
namespace {

// The leading digits and point of `text`, blanks skipped.
QString leadingDigits(QStringView text)
{
    QString number;
    bool point = false;
    for (const QChar c : text) {
        if (c == u' ')
            continue;
        if (c == u'.' && !point) {
            point = true;
            number.append(c);
        } else if (c.isDigit() && c.unicode() < 128) {
            number.append(c);
        } else {
            break;
        }
    }
    return number;
}

} // namespace

double leadingNumber(QStringView text)
{
    // A lone "." (or nothing) is no number and reads as 0, as toDouble gives on failure.
    return leadingDigits(text).toDouble();
}

std::optional<double> numberIn(QStringView text)
{
    bool ok = false;
    const double value = leadingDigits(text).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace vitals
