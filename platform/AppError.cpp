#include "platform/AppError.h"

namespace platform {

AppError::AppError(QString description, int number, QString nativeCode)
    : m_description(std::move(description)), m_number(number), m_nativeCode(std::move(nativeCode)),
      m_utf8(m_description.toUtf8())
{
}

AppError::AppError(Kind kind, QString description, QString details, int number, QString nativeCode)
    : m_description(std::move(description)), m_number(number), m_nativeCode(std::move(nativeCode)),
      m_kind(kind), m_details(std::move(details)), m_utf8(m_description.toUtf8())
{}

} // namespace platform
