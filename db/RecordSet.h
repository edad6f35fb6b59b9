#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// A result read completely into memory when the statement ran: the record count is
// known and the rows stay in the order the engine returned them. Column names are
// matched without regard to case, since engines fold unquoted names differently.
class RecordSet final
{
public:
    RecordSet() = default;
    RecordSet(QStringList columns, QList<QVariantList> rows);

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList& columns() const { return m_columns; }

    // -1 when the result has no such column.
    int columnIndex(QStringView name) const { return columnIndex(m_columns, name); }
    static int columnIndex(const QStringList& columns, QStringView name);
    bool hasColumn(QStringView name) const { return columnIndex(name) >= 0; }

    // A column the result lacks throws platform::AppError naming it: a box must not load
    // empty (and be saved blank) because a database spells a column differently.
    // A row outside the result reads as NULL.
    QVariant value(int row, QStringView column) const;
    bool isNull(int row, QStringView column) const;
    // The value as the program shows it: NULL as an empty text.
    QString text(int row, QStringView column) const;
    QByteArray bytes(int row, QStringView column) const;

    // A column's index, for a reader of many rows that looks its columns up once; a column the
    // result lacks throws as value() does.
    int requiredColumn(QStringView name) const { return requiredColumn(m_columns, name); }
    static int requiredColumn(const QStringList& columns, QStringView name);
    // By index (from columnIndex or requiredColumn); a row outside the result reads as NULL.
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const { return value(row, column).isNull(); }
    QString text(int row, int column) const;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

} // namespace db
