#pragma once

#include <QString>
#include <exception>

namespace platform {

// The one error type of the program: a readable description for the user and the
// engine's or system's number. Handlers catch it at their boundary and show it;
// it never crosses the Qt event loop.
class AppError : public std::exception
{
public:
    explicit AppError(QString description, int number = 0, QString nativeCode = {});

    const QString& description() const noexcept { return m_description; }
    int number() const noexcept { return m_number; }
    const QString& nativeCode() const noexcept { return m_nativeCode; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    int m_number;
    QString m_nativeCode;
    QByteArray m_utf8;
};

} // namespace platform
