/*
 * RecordRow reads one row of a RecordSet by index. This lets readEach feed a result already held
 * in memory to the same RowReader interface that receives rows one by one.
 */
#include "db/Row.h"

#include "db/RecordSet.h"

namespace db {

QVariant RecordRow::value(int column) const
{
    return m_rows.value(m_row, column);
}

bool RecordRow::isNull(int column) const
{
    return m_rows.isNull(m_row, column);
}

QString RecordRow::text(int column) const
{
    return m_rows.text(m_row, column);
}

void readEach(const RecordSet& rows, RowReader& reader)
{
    // start is called once with the columns, even when the result is empty, and always before any
    // read.
    reader.start(rows.columns());
    for (int row = 0; row < rows.recordCount(); ++row)
        reader.read(RecordRow(rows, row));
}

} // namespace db
