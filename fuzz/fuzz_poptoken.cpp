// PopToken: the first field is the delimiter, the rest the source. Popping until the
// source is empty must end, and the tokens joined by the delimiter give the source back.
#include "fuzz/FuzzInput.h"
#include "platform/TextHelpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList f = fuzz::fields(data, size);
    const QString delimiter = f.value(0);
    const QString original = f.mid(1).join(QChar(0x1f));
    QString source = original;
    QStringList tokens;
    for (qsizetype step = 0; step <= original.size() && !source.isEmpty(); ++step)
        tokens << platform::PopToken(source, delimiter);
    fuzz::require(source.isEmpty(), "popping never empties the source");
    if (!delimiter.isEmpty()) {
        QString joined = tokens.join(delimiter);
        // A source ending in the delimiter leaves an empty last token unpopped.
        if (joined != original)
            joined += delimiter;
        fuzz::require(joined == original, "the tokens do not give the source back");
    }
    return 0;
}
