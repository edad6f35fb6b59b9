#pragma once

#include "db/Engine.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

// A report file as the engine reads it: a small sectioned text format, kept next to
// the program so a hospital can adjust a document without a rebuild.
//
//   ; comment (also #), blank lines ignored outside [layout]
//   [report]      title = ..., footer = ... (the footer is a template too)
//                 orientation = portrait | landscape (portrait when not given)
//   [parameter]   name = ..., prompt = ...           one section per field, in order
//   [table]       name = ..., bind = P1, P2, ...     one section per table, in order
//                 sql = ...  (sql.sqlite / sql.postgres / sql.sqlserver override it)
//                 dates = col, ...  columns printed as dates ("Dec 1, 2026", with the
//                                   time when the value has one)
//   [layout]      everything after this line: a mustache template of HTML
//
// A report of boxes instead of flowing text (a strip, a sheet of labels) has [box]
// sections and no [layout]. Its pages carry no footer; every value below is a template,
// filled like the layout, so a size or a grid may come from a parameter:
//   [report]      page = 280 x 25 mm   a page of its own size (not given: the paper chosen)
//                 margins = 10         millimetres: one value, or top right bottom left
//                 cells = 3 x 8        columns x rows over the page inside its margins
//   [box]         one section per box, painted in every cell, in order:
//                 left, top, right, bottom, width, height  millimetres within the cell;
//                   at most two of left, right and width (of top, bottom and height):
//                   a side not given runs to the cell's edge
//                 text = ...           lines, each shortened to the box's width
//                 font = ..., size = points, bold = yes | no
//                 image = name         an image the caller hands to the report
//
// A value continues on the following lines that start with a blank. Every '?' of a
// table's SQL is bound, in order, to the parameter named at that place in `bind`.
struct ReportDefinition
{
    struct Parameter
    {
        QString name;
        QString prompt;
    };
    struct Table
    {
        QString name;
        QString sql;
        QString sqlSqlite;
        QString sqlPostgres;
        QString sqlSqlServer;
        QStringList bind;
        QStringList dates; // lower-case column names

        QString sqlFor(db::Engine engine) const;
    };
    struct Box
    {
        QString left, top, right, bottom, width, height;
        QString text;
        QString font;
        QString size;
        QString bold;
        QString image;
    };

    QString fileName;
    QString title;
    QString footer;
    QString orientation; // as written; landscape() reads it
    bool landscape() const { return orientation.compare(u"landscape", Qt::CaseInsensitive) == 0; }
    QList<Parameter> parameters;
    QList<Table> tables;
    QString layout;
    // A report of boxes: its page, margins and grid, and the boxes of one cell.
    QString page;
    QString margins;
    QString cells;
    QList<Box> boxes;
    bool fixed() const { return !boxes.isEmpty(); }
};

class ReportFile final
{
public:
    // Throws AppError naming the file (and the line) when it cannot be read or is not
    // a well-formed report.
    static ReportDefinition read(const QString& path);
    static ReportDefinition parse(const QString& text, const QString& fileName);
};

} // namespace reports
