/*
 * Runs a PostgreSQL statement through libpq on the PGconn that Qt's driver already holds, in the
 * same session. run numbers the '?' placeholders and sends each QByteArray parameter in binary,
 * everything else as text, with a type taken from the QVariant. It asks for binary results and
 * decodes each field by its column's type OID into a RecordSet. A bad connection, a server error
 * or an unread column type returns false with error filled.
 */
#include "db/BinaryStatement.h"

#include "db/ClientLibrary.h"
#include "db/DriverHandle.h"

#include <QSqlDatabase>
#include <QtEndian>
#include <bit>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

PGconn* connectionOf(QSqlDatabase& database)
{
    // A null handle means no usable connection to both available() and run().
    return static_cast<PGconn*>(driverHandle(database, Engine::PostgreSQL));
}

// As Qt's driver writes a value into the statement: a number as a number, bytes as bytes, a
// truth value as one; texts, dates and times as quoted literals, whose type the server infers.
Oid parameterType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return ByteaOid;
    case QMetaType::Bool:
        return BoolOid;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return Int4Oid;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Int8Oid;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumericOid;
    default:
        // Oid 0 leaves the type to the server; strings, dates and every unlisted type fall here.
        return 0;
    }
}

template <typename T> T bigEndian(const char* data)
{
    return qFromBigEndian<T>(data);
}

// One field of a binary result; nullopt for a type this path does not read.
std::optional<QVariant> binaryValue(Oid type, const char* data, int length)
{
    switch (type) {
    case ByteaOid:
        return QVariant(QByteArray(data, length));
    case CharOid:
    case NameOid:
    case TextOid:
    case UnknownOid:
    case BpcharOid:
    case VarcharOid:
        return QVariant(QString::fromUtf8(data, length));
    case BoolOid:
        // One byte; any nonzero value is true, and an empty value reads as false.
        return QVariant(length > 0 && data[0] != 0);
    case Int2Oid:
        return QVariant(int(bigEndian<qint16>(data)));
    case Int4Oid:
        return QVariant(bigEndian<qint32>(data));
    case OidOid:
        return QVariant(bigEndian<quint32>(data));
    case Int8Oid:
        return QVariant(bigEndian<qint64>(data));
    case Float4Oid:
        // The bits are reinterpreted after the byte swap: bytes 3F 80 00 00 give 1.0.
        return QVariant(double(std::bit_cast<float>(bigEndian<quint32>(data))));
    case Float8Oid:
        return QVariant(std::bit_cast<double>(bigEndian<quint64>(data)));
    case VoidOid:
        return QVariant();
    default:
        // nullopt instead of a guess makes readRows fail the whole statement at the first such
        // field.
        return std::nullopt;
    }
}

bool readRows(const PGresult* result, RecordSet& rows, QSqlError& error)
{
    const int columnCount = PQnfields(result);
    const int rowCount = PQntuples(result);
    QStringList columns;
    for (int c = 0; c < columnCount; ++c)
        columns << QString::fromUtf8(PQfname(result, c));
    QList<QVariantList> read;
    read.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            // NULL is checked before decoding, so a null of any type, even one binaryValue does
            // not read, becomes an invalid QVariant.
            if (PQgetisnull(result, r, c)) {
                row << QVariant();
                continue;
            }
            const std::optional<QVariant> value =
                binaryValue(PQftype(result, c), PQgetvalue(result, r, c), PQgetlength(result, r, c));
            // rows is left untouched, because it is assigned only after every field has been read.
            if (!value) {
                error =
                    clientFailure(u"The column %1 is of a type not read in binary."_s.arg(columns.at(c)), {});
                return false;
            }
            row << *value;
        }
        read << row;
    }
    rows = RecordSet(std::move(columns), std::move(read));
    return true;
}

} // namespace

bool BinaryStatement::available(QSqlDatabase& database)
{
    return connectionOf(database) != nullptr;
}

QByteArray BinaryStatement::numbered(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    QChar quote;
    int number = 0;
    for (const QChar ch : text) {
        if (!quote.isNull()) {
            // Inside quotes every character is copied, so in "SELECT '?', ?" only the second mark
            // becomes $1.
            quote = ch == quote ? QChar() : quote; // a doubled quote closes and opens again
            out += ch;
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
            out += ch;
        } else if (ch == u'?') {
            out += u'$';
            out += QString::number(++number);
        } else {
            out += ch;
        }
    }
    return out.toUtf8();
}

bool BinaryStatement::run(QSqlDatabase& database, const QString& text, const QVariantList& params,
                          RecordSet& rows, int& affected, QSqlError& error)
{
    PGconn* connection = connectionOf(database);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        error = clientFailure(connection ? QString::fromUtf8(PQerrorMessage(connection))
                                         : u"The connection is not open."_s,
                              {});
        return false;
    }
    // texts owns the bytes of every parameter and is reserved up front, so push_back never
    // reallocates while values holds pointers into it.
    std::vector<QByteArray> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
    for (const QVariant& param : params) {
        const bool null = isSqlNull(param);
        texts.push_back(null ? QByteArray() : postgresText(param));
        // A SQL null goes as a null pointer, which libpq sends as NULL whatever its declared type.
        values.push_back(null ? nullptr : texts.back().constData());
        lengths.push_back(static_cast<int>(texts.back().size()));
        // Format 1 (binary) only for QByteArray, so bytea is sent as raw bytes; all other values
        // go as text (0).
        formats.push_back(param.typeId() == QMetaType::QByteArray ? 1 : 0);
        types.push_back(parameterType(param));
    }
    const QByteArray statement = numbered(text);
    // The final 1 requests every result column in binary, so readRows must recognise each column's
    // type.
    const Result result(PQexecParams(connection, statement.constData(), static_cast<int>(params.size()),
                                     types.data(), values.data(), lengths.data(), formats.data(), 1),
                        &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK) {
        if (!readRows(result.get(), rows, error))
            return false;
        affected = rows.recordCount();
        return true;
    }
    if (status == PGRES_COMMAND_OK) {
        rows = {};
        // PQcmdTuples gives the count as text. It is empty for commands without a count, and toInt
        // reads that as 0.
        affected = QByteArray(PQcmdTuples(result.get())).toInt();
        return true;
    }
    error = postgresFailure(connection, result.get());
    return false;
}

} // namespace db
