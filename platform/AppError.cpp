/*
 * Keeps a UTF-8 copy of the description so that what() returns a pointer that lives as long as the
 * error itself.
 */
#include "platform/AppError.h"

namespace platform {

AppError::AppError(QString description, int number, QString nativeCode)
    : m_description(std::move(description)), m_summary(m_description), m_number(number),
      m_nativeCode(std::move(nativeCode)), m_utf8(m_description.toUtf8())
{}

AppError::AppError(Kind kind, QString description, QString details, int number, QString nativeCode)
    : m_description(std::move(description)), m_summary(m_description), m_number(number),
      m_nativeCode(std::move(nativeCode)), m_kind(kind), m_details(std::move(details)),
      m_utf8(m_description.toUtf8())
{
}

// The description joins summary and engine line with a newline, as in "Save failed" plus the
// engine's line. m_summary is then reset to the summary alone.
AppError::AppError(Kind kind, const QString& summary, const QString& engineLine, QString details, int number,
                   QString nativeCode)
    : AppError(kind, engineLine.isEmpty() ? summary : summary + u'\n' + engineLine, std::move(details),
               number, std::move(nativeCode))
{
    m_summary = summary;
}

} // namespace platform
