/*
 * Prepares Qt bound values for libpq and reports client-library failures in the form Qt's drivers
 * use. isSqlNull decides which values go as NULL, postgresText renders the rest as libpq text
 * parameters, and postgresFailure reads the SQLSTATE and message off a result, or the connection's
 * message when there is none, then builds the error through clientFailure.
 */
#include "db/ClientLibrary.h"

#include <QDateTime>
#include <libpq-fe.h>

using namespace Qt::Literals::StringLiterals;

namespace db {

bool isSqlNull(const QVariant& value)
{
    if (value.isNull())
        return true;
    // A variant that holds a value can still mean NULL: a null text or byte array, or an invalid
    // date, time or timestamp.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
}

QByteArray postgresText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Bool:
        // PostgreSQL's boolean input reads these two words.
        return value.toBool() ? "true" : "false";
    case QMetaType::QDateTime:
        // ISODateWithMs keeps milliseconds, which plain ISODate would drop.
        return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

QSqlError clientFailure(const QString& message, const QString& code)
{
    // Trimmed because libpq ends its messages with a newline.
    return QSqlError(u"Unable to execute statement"_s, message.trimmed(), QSqlError::StatementError, code);
}

QSqlError postgresFailure(PGconn* connection, const PGresult* result)
{
    // Without a result there is no SQLSTATE, so the code stays empty.
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return clientFailure(
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)),
        code ? QString::fromLatin1(code) : QString());
}

} // namespace db
