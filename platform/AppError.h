#pragma once

#include <QString>
#include <exception>

namespace platform {

// The one error type of the program: a readable description for the user and the
// engine's or system's number. Handlers catch it at their boundary and show it;
// it never crosses the Qt event loop.
// A database failure also carries the technical text (statement, engine code, the
// engine's whole message) for the message's details and the log, never for the main text.
class AppError : public std::exception
{
public:
    enum class Kind
    {
        General,
        Database,  // the engine refused or failed a statement
        ServerLost // the database server could not be reached
    };

    explicit AppError(QString description, int number = 0, QString nativeCode = {});
    AppError(Kind kind, QString description, QString details, int number = 0, QString nativeCode = {});
    // An engine's failure: `summary` in plain words, and the engine's own first line, which
    // the description adds on a line of its own (tools print it; a message keeps it behind
    // its details).
    AppError(Kind kind, const QString& summary, const QString& engineLine, QString details, int number,
             QString nativeCode);

    const QString& description() const noexcept { return m_description; }
    // The description without the engine's own line: what a message box says.
    const QString& summary() const noexcept { return m_summary; }
    int number() const noexcept { return m_number; }
    const QString& nativeCode() const noexcept { return m_nativeCode; }
    Kind kind() const noexcept { return m_kind; }
    const QString& details() const noexcept { return m_details; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QString m_summary;
    int m_number;
    QString m_nativeCode;
    Kind m_kind = Kind::General;
    QString m_details;
    QByteArray m_utf8;
};

} // namespace platform
