/*
 * Holds a fully read result as column names and rows of QVariant. A lookup by name goes through
 * requiredColumn, which throws an AppError naming the missing column and listing the columns
 * present. A lookup by index returns a null QVariant for a row outside the result.
 */
#include "db/RecordSet.h"

#include "platform/AppError.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

RecordSet::RecordSet(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{}

int RecordSet::columnIndex(const QStringList& columns, QStringView name)
{
    // Linear scan ignoring case, so "ID" finds "id". If two columns share a name, the first one
    // wins.
    for (int i = 0; i < columns.size(); ++i) {
        if (QStringView(columns.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int RecordSet::requiredColumn(const QStringList& columns, QStringView name)
{
    const int col = columnIndex(columns, name);
    if (col < 0)
        throw platform::AppError(
            platform::AppError::Kind::Database,
            u"The database has no column %1 where the program reads it."_s.arg(name),
            u"Missing column: %1\nColumns of the result: %2"_s.arg(name, columns.join(u", "_s)));
    return col;
}

QVariant RecordSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).at(column);
}

QVariant RecordSet::value(int row, QStringView column) const
{
    return value(row, requiredColumn(column));
}

bool RecordSet::isNull(int row, QStringView column) const
{
    return value(row, column).isNull();
}

QString RecordSet::text(int row, int column) const
{
    const QVariant v = value(row, column);
    // Maps NULL to a null QString explicitly rather than relying on how toString converts a null
    // variant.
    return v.isNull() ? QString() : v.toString();
}

QString RecordSet::text(int row, QStringView column) const
{
    return text(row, requiredColumn(column));
}

QByteArray RecordSet::bytes(int row, QStringView column) const
{
    // A NULL value or a row outside the result gives an empty QByteArray.
    return value(row, column).toByteArray();
}

} // namespace db
