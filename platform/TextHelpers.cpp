#include "platform/TextHelpers.h"

namespace platform {

QString PopToken(QString& source, const QString& delimiter)
{
    const qsizetype at = source.indexOf(delimiter, 0, Qt::CaseSensitive);
    if (at < 0) {
        QString whole;
        whole.swap(source);
        return whole;
    }
    QString token = source.left(at);
    source.remove(0, at + delimiter.size());
    return token;
}

} // namespace platform
