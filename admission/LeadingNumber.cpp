#include "admission/LeadingNumber.h"

#include <QString>

namespace admission {

double leadingNumber(QStringView text)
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
    // A lone "." (or nothing) is no number and reads as 0, as toDouble gives on failure.
    return number.toDouble();
}

} // namespace admission
