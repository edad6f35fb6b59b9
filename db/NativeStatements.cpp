#include "db/NativeStatements.h"

#include "db/BinaryStatement.h"
#include "db/ClientLibrary.h"
#include "db/DriverHandle.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QtEndian>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace db {
namespace {

// PostgreSQL's SQLSTATE for a kept statement whose tables changed shape since it was prepared.
constexpr const char* ChangedShape = "0A000";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// ---- SQLite

QSqlError sqliteFailure(sqlite3* handle)
{
    return clientFailure(QString::fromUtf8(sqlite3_errmsg(handle)),
                         QString::number(sqlite3_extended_errcode(handle)));
}

// A value bound as Qt's SQLite driver binds it; texts as UTF-8, the files' own encoding.
int bindSqlite(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (isSqlNull(value))
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    default: {
        const QByteArray text =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(Qt::ISODateWithMs).toUtf8()
            : value.typeId() == QMetaType::QTime   ? value.toTime().toString(u"hh:mm:ss.zzz"_s).toUtf8()
                                                   : value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// The short texts of one result's columns (a code, a pulse, a blood pressure), shared where a column
// repeats its values: a repeated text costs a lookup rather than a conversion and a block of
// memory. A column whose values hardly repeat stops being looked up.
class SharedTexts final
{
public:
    QString of(int column, QByteArrayView utf8);

private:
    // Looked for this often, a column shares its texts if at most half of them were new.
    static constexpr int Trial = 64;
    // A text of up to seven bytes as one number: its length in the lowest byte, its bytes above.
    static constexpr qsizetype Short = sizeof(quint64) - 1;
    struct Column
    {
        QHash<quint64, QString> texts;
        int looked = 0;
        bool shared = true;
    };
    std::vector<Column> m_columns;
};

QString SharedTexts::of(int column, QByteArrayView utf8)
{
    if (std::size_t(column) >= m_columns.size())
        m_columns.resize(column + 1);
    Column& texts = m_columns[column];
    if (!texts.shared || utf8.size() > Short)
        return QString::fromUtf8(utf8);
    unsigned char bytes[sizeof(quint64)] = {static_cast<unsigned char>(utf8.size())};
    std::memcpy(bytes + 1, utf8.data(), utf8.size());
    const quint64 key = qFromLittleEndian<quint64>(bytes);
    if (const auto known = texts.texts.constFind(key); known != texts.texts.cend())
        return *known;
    QString text = QString::fromUtf8(utf8);
    texts.texts.insert(key, text);
    if (++texts.looked == Trial && texts.texts.size() > Trial / 2) {
        texts.shared = false;
        texts.texts.clear();
    }
    return text;
}

// A row of a statement stepped onto it; texts read as SQLite holds them, in UTF-8.
class SqliteRow final : public Row
{
public:
    explicit SqliteRow(sqlite3_stmt* statement) : m_statement(statement) {}

    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
        }
        default:
            return QVariant(text(column));
        }
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    QString text(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_TEXT:
            return m_texts.of(column, held(column));
        case SQLITE_NULL:
            return {};
        default:
            return value(column).toString();
        }
    }
    QByteArrayView utf8(int column) const override
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_TEXT ? held(column) : QByteArrayView();
    }

private:
    QByteArrayView held(int column) const
    {
        // The text first, then its length: the order SQLite asks for.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
    }

    sqlite3_stmt* m_statement;
    mutable SharedTexts m_texts;
};

// The column's name as Qt's SQLite driver gives it: without quotes.
QStringList sqliteColumns(sqlite3_stmt* statement)
{
    QStringList columns;
    const int count = sqlite3_column_count(statement);
    columns.reserve(count);
    for (int c = 0; c < count; ++c)
        columns << QString::fromUtf8(sqlite3_column_name(statement, c)).remove(u'"');
    return columns;
}

// Lets go of a statement's result however its read ends (a reader may throw): a statement left
// open would hold its snapshot.
struct SqliteFinish
{
    ~SqliteFinish()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    sqlite3_stmt* statement;
};

bool runSqlite(sqlite3_stmt* statement, const QVariantList& params, RowReader& reader, QSqlError& error)
{
    sqlite3* handle = sqlite3_db_handle(statement);
    const SqliteFinish finish{statement};
    for (int i = 0; i < params.size(); ++i) {
        if (bindSqlite(statement, i + 1, params.at(i)) != SQLITE_OK) {
            error = sqliteFailure(handle);
            return false;
        }
    }
    // The columns are known once the first step has run: SQLite prepares the statement again
    // there if another connection changed the schema.
    bool started = false;
    const SqliteRow row(statement);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!std::exchange(started, true))
            reader.start(sqliteColumns(statement));
        reader.read(row);
    }
    if (step != SQLITE_DONE) {
        error = sqliteFailure(handle);
        return false;
    }
    if (!started)
        reader.start(sqliteColumns(statement));
    return true;
}

// ---- PostgreSQL

// The type Qt's PostgreSQL driver gives a column of this type; a date or time is read as its text.
QMetaType postgresType(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid:
    case RegprocOid:
    case OidOid:
    case XidOid:
    case CidOid:
        return QMetaType::fromType<int>();
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::fromType<double>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

double postgresDouble(QByteArrayView text)
{
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    return text.toDouble();
}

// A row of one whole result, its values in the server's text form.
class PostgresRow final : public Row
{
public:
    PostgresRow(const PGresult* result, const std::vector<QMetaType>& types)
        : m_result(result), m_types(types)
    {}
    void moveTo(int row) { m_row = row; }

    QVariant value(int column) const override
    {
        const QMetaType type = m_types[column];
        if (isNull(column))
            return QVariant(type);
        const QByteArrayView raw = held(column);
        switch (type.id()) {
        case QMetaType::Bool:
            return QVariant(raw.startsWith('t'));
        case QMetaType::LongLong: // as the driver: unsigned unless negative
            return raw.startsWith('-') ? QVariant(raw.toLongLong()) : QVariant(raw.toULongLong());
        case QMetaType::Int:
            return QVariant(raw.toInt());
        case QMetaType::Double:
            return QVariant(postgresDouble(raw));
        case QMetaType::QByteArray:
            return QVariant(unescaped(raw.data()));
        default:
            return QVariant(text(column));
        }
    }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    QString text(int column) const override
    {
        if (isNull(column))
            return {};
        if (m_types[column].id() != QMetaType::QString)
            return value(column).toString();
        return m_texts.of(column, held(column));
    }
    QByteArrayView utf8(int column) const override
    {
        return isNull(column) || m_types[column].id() != QMetaType::QString ? QByteArrayView() : held(column);
    }

private:
    QByteArrayView held(int column) const
    {
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    static QByteArray unescaped(const char* data)
    {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(data), &size);
        QByteArray unescaped(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return unescaped;
    }

    const PGresult* m_result;
    const std::vector<QMetaType>& m_types;
    int m_row = 0;
    mutable SharedTexts m_texts;
};

void readPostgres(const PGresult* result, RowReader& reader)
{
    const int width = PQnfields(result);
    QStringList columns;
    columns.reserve(width);
    std::vector<QMetaType> types;
    types.reserve(width);
    for (int c = 0; c < width; ++c) {
        columns << QString::fromUtf8(PQfname(result, c));
        types.push_back(postgresType(PQftype(result, c)));
    }
    reader.start(columns);
    PostgresRow row(result, types);
    for (int r = 0; r < PQntuples(result); ++r) {
        row.moveTo(r);
        reader.read(row);
    }
}

PGconn* postgresOf(QSqlDatabase& database)
{
    return static_cast<PGconn*>(driverHandle(database, Engine::PostgreSQL));
}

bool runPostgres(PGconn* connection, const QByteArray& name, const QVariantList& params, RowReader& reader,
                 QSqlError& error)
{
    std::vector<QByteArray> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const QVariant& param : params) {
        const bool null = isSqlNull(param);
        texts.push_back(null ? QByteArray() : postgresText(param));
        values.push_back(null ? nullptr : texts.back().constData());
    }
    // One whole result, in text: the server's own form of each value.
    const Result result(
        PQexecPrepared(connection, name.constData(), int(params.size()), values.data(), nullptr, nullptr, 0),
        &PQclear);
    switch (result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR) {
    case PGRES_TUPLES_OK:
    case PGRES_COMMAND_OK:
        readPostgres(result.get(), reader);
        return true;
    default:
        error = postgresFailure(connection, result.get());
        return false;
    }
}

} // namespace

NativeStatements::~NativeStatements()
{
    // Nothing reaches the server from here; an sqlite3 statement must go before its handle does.
    for (const Kept& kept : std::as_const(m_kept))
        sqlite3_finalize(kept.sqlite);
}

bool NativeStatements::available(QSqlDatabase& database, Engine engine)
{
    return engine != Engine::SqlServer && driverHandle(database, engine) != nullptr;
}

bool NativeStatements::prepare(QSqlDatabase& database, const QString& text, Kept& kept, QSqlError& error)
{
    if (m_engine == Engine::SQLite) {
        auto* handle = static_cast<sqlite3*>(driverHandle(database, m_engine));
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v3(handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                               &kept.sqlite, nullptr) == SQLITE_OK)
            return true;
        error = sqliteFailure(handle);
        sqlite3_finalize(kept.sqlite);
        return false;
    }
    PGconn* connection = postgresOf(database);
    kept.name = "ar_read_" + QByteArray::number(++m_named);
    const Result result(
        PQprepare(connection, kept.name.constData(), BinaryStatement::numbered(text).constData(), 0, nullptr),
        &PQclear);
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK)
        return true;
    error = postgresFailure(connection, result.get());
    return false;
}

bool NativeStatements::runKept(QSqlDatabase& database, const Kept& kept, const QVariantList& params,
                               RowReader& reader, QSqlError& error)
{
    if (m_engine == Engine::SQLite)
        return runSqlite(kept.sqlite, params, reader, error);
    return runPostgres(postgresOf(database), kept.name, params, reader, error);
}

bool NativeStatements::run(QSqlDatabase& database, const QString& text, const QVariantList& params,
                           bool inTransaction, RowReader& reader, QSqlError& error)
{
    if (const auto at = m_kept.constFind(text); at != m_kept.cend()) {
        if (runKept(database, *at, params, reader, error))
            return true;
        if (error.nativeErrorCode() != QLatin1StringView(ChangedShape))
            return false;
        // Its tables changed shape since it was prepared: nothing of it ran.
        release(database, *at, Session::Open);
        m_kept.erase(at);
        if (inTransaction)
            return false;
    }
    if (m_kept.size() >= m_capacity)
        clear(database, Session::Open);
    Kept kept;
    if (!prepare(database, text, kept, error))
        return false;
    m_kept.insert(text, kept);
    return runKept(database, kept, params, reader, error);
}

void NativeStatements::release(QSqlDatabase& database, const Kept& kept, Session session)
{
    sqlite3_finalize(kept.sqlite);
    if (kept.name.isEmpty() || session == Session::Gone)
        return;
    // A session in a failed transaction refuses even this; the statement then goes with the session.
    PGconn* connection = postgresOf(database);
    const PGTransactionStatusType state = connection ? PQtransactionStatus(connection) : PQTRANS_UNKNOWN;
    if (state == PQTRANS_IDLE || state == PQTRANS_INTRANS)
        PQclear(PQexec(connection, ("DEALLOCATE " + kept.name).constData()));
}

void NativeStatements::clear(QSqlDatabase& database, Session session)
{
    for (const Kept& kept : std::as_const(m_kept))
        release(database, kept, session);
    m_kept.clear();
}

} // namespace db
