#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input as text, cut into fields at the unit separator (0x1f).
inline QStringList fields(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(bytes(data, size)).split(QChar(0x1f));
}

// A property of the code under test that failed: report it the way a sanitizer would.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz property violated: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz
