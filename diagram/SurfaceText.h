#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace diagram {

// A text variable of the window's public surface whose value is held elsewhere in a
// typed form: reading gives the typed value's text, assigning a text sets the value.
class SurfaceText final
{
public:
    using Read = std::function<QString()>;
    using Write = std::function<void(const QString&)>;

    SurfaceText(Read read, Write write) : m_read(std::move(read)), m_write(std::move(write)) {}
    SurfaceText(const SurfaceText&) = delete;

    QString text() const { return m_read(); }
    operator QString() const { return text(); }

    SurfaceText& operator=(const QString& text)
    {
        m_write(text);
        return *this;
    }
    // Assigns the other's text, as a plain text variable would.
    SurfaceText& operator=(const SurfaceText& other) { return *this = other.text(); }

    friend bool operator==(const SurfaceText& surface, const QString& text) { return surface.text() == text; }
    // Lets a failed comparison in a test print the text (QTest frees it with delete[]).
    friend char* toString(const SurfaceText& surface)
    {
        return qstrdup(QByteArray('"' + surface.text().toUtf8() + '"').constData());
    }

private:
    Read m_read;
    Write m_write;
};

} // namespace diagram
