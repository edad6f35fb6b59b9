#include "platform/TextHelpers.h"

namespace platform {

QString PopToken(QString& source, const QString& delimiter)
{
    // An empty delimiter would be "found" at 0 and take nothing off the source.
    const qsizetype at = delimiter.isEmpty() ? -1 : source.indexOf(delimiter, 0, Qt::CaseSensitive);
    if (at < 0) {
        QString whole;
        whole.swap(source);
        return whole;
    }
    QString token = source.left(at);
    source.remove(0, at + delimiter.size());
    return token;
}

QString trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first).toString();
}

} // namespace platform
