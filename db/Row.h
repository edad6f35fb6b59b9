#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

class RecordSet;

// One row of a result, for a reader that takes each value once (Connection::readRows): the
// values as the driver gives them, valid only while the reader is called with the row.
class Row
{
public:
    virtual ~Row() = default;
    // As RecordSet's: NULL is a null value, and reads as an empty text.
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QString text(int column) const = 0;
    // The value's text in UTF-8 as the engine holds it, valid while the row is, for a reader that
    // parses it without making a QString of it; a null view where it is not held so (NULL, a
    // number, a row read into memory): text() tells then.
    virtual QByteArrayView utf8(int /*column*/) const { return {}; }
};

// Reads a result row by row.
class RowReader
{
public:
    virtual ~RowReader() = default;
    // The result's column names, before its rows; called again, and the rows given again, when
    // the statement is run once more (on a reopened connection).
    virtual void start(const QStringList& columns) = 0;
    virtual void read(const Row& row) = 0;
};

// A row of a result read into memory.
class RecordRow final : public Row
{
public:
    RecordRow(const RecordSet& rows, int row) : m_rows(rows), m_row(row) {}
    QVariant value(int column) const override;
    bool isNull(int column) const override;
    QString text(int column) const override;

private:
    const RecordSet& m_rows;
    int m_row;
};

// Gives `reader` every row of `rows`.
void readEach(const RecordSet& rows, RowReader& reader);

} // namespace db
