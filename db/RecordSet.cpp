#include "db/RecordSet.h"

namespace db {

RecordSet::RecordSet(QStringList columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int RecordSet::columnIndex(QStringView name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (QStringView(m_columns.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RecordSet::value(int row, QStringView column) const
{
    const int col = columnIndex(column);
    if (row < 0 || row >= m_rows.size() || col < 0)
        return {};
    return m_rows.at(row).at(col);
}

bool RecordSet::isNull(int row, QStringView column) const { return value(row, column).isNull(); }

QString RecordSet::text(int row, QStringView column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

QByteArray RecordSet::bytes(int row, QStringView column) const { return value(row, column).toByteArray(); }

} // namespace db
