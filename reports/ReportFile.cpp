/*
 * Parses a report file written as sections of key = value lines into a ReportDefinition, and
 * checks it before use. parse feeds each line to Parser, which routes keys to the strings of the
 * current section's newest record and appends indented lines to the previous value. List values
 * for bind and dates are collected until the next unindented or blank line flushes them, and
 * everything after [layout] is taken verbatim as the layout template. finish then validates names,
 * binds, orientation, the report's kind and every template, throwing AppError 321; a file that
 * cannot be opened gives 53.
 */
#include "reports/ReportFile.h"

#include "platform/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <kainjow/mustache.hpp>

using namespace Qt::Literals::StringLiterals;

namespace reports {
namespace {

enum class Section
{
    None,
    Report,
    Parameter,
    Table,
    Box,
    Layout
};

// Engine error numbers for a report file that is missing or malformed.
constexpr int FileNotFound = 53;
constexpr int BadFormat = 321;

class Parser final
{
public:
    Parser(const QString& fileName, ReportDefinition& out) : m_fileName(fileName), m_out(out) {}

    void line(const QString& raw, int number)
    {
        m_line = number;
        // Inside the layout every raw line is kept, even blank, comment or bracketed lines, so
        // [layout] has to come last in the file.
        if (m_section == Section::Layout) {
            m_layout << raw;
            return;
        }
        const QString trimmed = raw.trimmed();
        // An indented non-blank line continues the last value after a newline: sql = SELECT a
        // followed by an indented FROM t gives SELECT a, a newline, then FROM t. A blank or
        // comment line clears m_lastValue, so indented lines after it are no longer continuations.
        if (!raw.isEmpty() && raw.front().isSpace() && !trimmed.isEmpty() && m_lastValue) {
            *m_lastValue += u'\n' + trimmed;
            return;
        }
        m_lastValue = nullptr;
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            return;
        // Section names are trimmed and compared in lower case.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
            section(trimmed.mid(1, trimmed.size() - 2).trimmed().toLower());
        else
            keyValue(trimmed);
    }

    void finish()
    {
        m_out.layout = m_layout.join(u'\n');
        checkKind();
        QSet<QString> names;
        for (const auto& p : std::as_const(m_out.parameters)) {
            if (p.name.isEmpty())
                fail(u"a [parameter] has no name"_s);
            if (names.contains(p.name))
                fail(u"the parameter %1 is declared twice"_s.arg(p.name));
            names.insert(p.name);
        }
        QSet<QString> tables;
        // Table names must differ from parameter names as well as from each other, because both
        // become keys of the same template data.
        for (auto& t : m_out.tables) {
            if (t.name.isEmpty() || t.sql.isEmpty())
                fail(u"every [table] needs a name and sql"_s);
            if (tables.contains(t.name) || names.contains(t.name))
                fail(u"the name %1 is used twice"_s.arg(t.name));
            tables.insert(t.name);
            // Lowercased to match the lowercased column keys of the filled rows.
            for (QString& d : t.dates)
                d = d.toLower();
            // Bind names are compared with parameter names case-sensitively.
            for (const QString& b : t.bind)
                if (!names.contains(b))
                    fail(u"the table %1 binds %2, which is not a declared parameter"_s.arg(t.name, b));
        }
        // An empty orientation is allowed, and portrait is accepted in any case.
        if (!m_out.orientation.isEmpty() && !m_out.landscape() &&
            m_out.orientation.compare(u"portrait"_s, Qt::CaseInsensitive) != 0)
            fail(u"the orientation %1 is neither portrait nor landscape"_s.arg(m_out.orientation));
        checkTemplate(m_out.layout, u"layout"_s);
        checkTemplate(m_out.footer, u"footer"_s);
        for (const QString& value : {m_out.page, m_out.margins, m_out.cells})
            checkTemplate(value, u"page"_s);
        for (const auto& box : std::as_const(m_out.boxes))
            checkBox(box);
    }

private:
    // Flowing text or boxes, never both: a footer and page breaks have no place on a strip.
    void checkKind() const
    {
        // m_section is still Layout here exactly when a [layout] section was reached, since
        // nothing ever leaves that section.
        const bool layout = m_section == Section::Layout;
        if (!layout && !m_out.fixed())
            fail(u"the file has no [layout] section and no [box]"_s);
        if (layout && m_out.fixed())
            fail(u"the file has both a [layout] and boxes"_s);
        if (m_out.fixed() && !m_out.footer.isEmpty())
            fail(u"a report of boxes has no footer"_s);
        if (!m_out.fixed() && !(m_out.page + m_out.margins + m_out.cells).isEmpty())
            fail(u"page, margins and cells are for a report of boxes"_s);
    }

    void checkBox(const ReportDefinition::Box& box) const
    {
        const auto given = [](std::initializer_list<QString> values) {
            return std::count_if(values.begin(), values.end(), [](const QString& v) { return !v.isEmpty(); });
        };
        // All three on one axis are refused, because within a cell any two already determine the
        // third; one or none is allowed.
        if (given({box.left, box.right, box.width}) > 2 || given({box.top, box.bottom, box.height}) > 2)
            fail(u"a [box] is placed by at most two of left, right and width (top, bottom and height)"_s);
        if (box.text.isEmpty() == box.image.isEmpty())
            fail(u"a [box] holds either a text or an image"_s);
        for (const QString& value :
             {box.left, box.top, box.right, box.bottom, box.width, box.height, box.text, box.size, box.bold})
            checkTemplate(value, u"box"_s);
    }

    [[noreturn]] void fail(const QString& what) const
    {
        // A line number is added once any line has been read.
        const QString where = m_line > 0 ? u"%1, line %2"_s.arg(m_fileName).arg(m_line) : m_fileName;
        throw platform::AppError(u"The report file %1 cannot be used: %2."_s.arg(where, what), BadFormat);
    }

    void checkTemplate(const QString& text, const QString& what) const
    {
        // Only parsing is checked, without data, so a name that is missing from the data passes
        // here and renders empty later.
        const kainjow::mustache::mustache tmpl(text.toStdString());
        if (!tmpl.is_valid())
            throw platform::AppError(u"The report file %1 cannot be used: its %2 does not parse (%3)."_s.arg(
                                         m_fileName, what, QString::fromStdString(tmpl.error_message())),
                                     BadFormat);
    }

    void section(const QString& name)
    {
        // Each [parameter], [table] or [box] header starts a new empty record that the following
        // keys fill, while a repeated [report] keeps filling the same fields.
        if (name == u"report")
            m_section = Section::Report;
        else if (name == u"parameter") {
            m_section = Section::Parameter;
            m_out.parameters.append(ReportDefinition::Parameter{});
        } else if (name == u"table") {
            m_section = Section::Table;
            m_out.tables.append(ReportDefinition::Table{});
        } else if (name == u"box") {
            m_section = Section::Box;
            m_out.boxes.append(ReportDefinition::Box{});
        } else if (name == u"layout")
            m_section = Section::Layout;
        else
            fail(u"unknown section [%1]"_s.arg(name));
    }

    void keyValue(const QString& text)
    {
        const qsizetype eq = text.indexOf(u'=');
        // A line with no equals sign, or with an empty key, is refused. Only the first equals sign
        // splits the line, so a value may contain more, and a repeated key replaces the earlier
        // value.
        if (eq <= 0)
            fail(u"expected key = value"_s);
        const QString key = text.left(eq).trimmed().toLower();
        const QString value = text.mid(eq + 1).trimmed();
        QString* slot = this->slot(key);
        if (!slot)
            fail(u"unknown key %1 here"_s.arg(key));
        *slot = value;
        // Remembered so that an indented next line can continue this value.
        m_lastValue = slot;
    }

    QString* slot(const QString& key)
    {
        switch (m_section) {
        case Section::Report:
            return reportSlot(key);
        case Section::Parameter: {
            auto& p = m_out.parameters.last();
            return key == u"name" ? &p.name : key == u"prompt" ? &p.prompt : nullptr;
        }
        case Section::Table:
            return tableSlot(m_out.tables.last(), key);
        case Section::Box:
            return boxSlot(m_out.boxes.last(), key);
        // Keys before any section have no slot and fail as unknown.
        case Section::None:
        case Section::Layout:
            break;
        }
        return nullptr;
    }

    // The slot named `key` among `keys`, or none.
    static QString* named(std::initializer_list<std::pair<QStringView, QString*>> keys, const QString& key)
    {
        // Exact comparison; keyValue has already lowercased the key.
        for (const auto& [name, slot] : keys)
            if (key == name)
                return slot;
        return nullptr;
    }

    QString* reportSlot(const QString& key)
    {
        return named({{u"title", &m_out.title},
                      {u"footer", &m_out.footer},
                      {u"orientation", &m_out.orientation},
                      {u"page", &m_out.page},
                      {u"margins", &m_out.margins},
                      {u"cells", &m_out.cells}},
                     key);
    }

    static QString* boxSlot(ReportDefinition::Box& b, const QString& key)
    {
        return named({{u"left", &b.left},
                      {u"top", &b.top},
                      {u"right", &b.right},
                      {u"bottom", &b.bottom},
                      {u"width", &b.width},
                      {u"height", &b.height},
                      {u"text", &b.text},
                      {u"font", &b.font},
                      {u"size", &b.size},
                      {u"bold", &b.bold},
                      {u"image", &b.image}},
                     key);
    }

    QString* tableSlot(ReportDefinition::Table& t, const QString& key)
    {
        // List keys write to the shared m_listText, with m_list remembering the target list, so
        // continuation lines extend the text before flushList splits it. A second bind or dates
        // key in the same table replaces the first list.
        if (key == u"bind" || key == u"dates") {
            m_list = key == u"bind" ? &t.bind : &t.dates;
            return &m_listText;
        }
        return named({{u"name", &t.name},
                      {u"sql", &t.sql},
                      {u"sql.sqlite", &t.sqlSqlite},
                      {u"sql.postgres", &t.sqlPostgres},
                      {u"sql.sqlserver", &t.sqlSqlServer}},
                     key);
    }

public:
    // A list value is split once its (possibly continued) text is complete.
    void flushList()
    {
        if (!m_list)
            return;
        m_list->clear();
        // Parts are split on commas, skipping empty ones, then trimmed: IDNum,Ward, gives IDNum
        // and Ward.
        for (const QString& part : m_listText.split(u',', Qt::SkipEmptyParts))
            *m_list << part.trimmed();
        m_list = nullptr;
        m_listText.clear();
    }

private:
    QString m_fileName;
    ReportDefinition& m_out;
    Section m_section = Section::None;
    // Points into m_out or m_listText, and is reset on every line that is not a continuation.
    QString* m_lastValue = nullptr;
    QStringList m_layout;
    QStringList* m_list = nullptr;
    QString m_listText;
    int m_line = 0;
};

} // namespace

QString ReportDefinition::Table::sqlFor(db::Engine engine) const
{
    const QString* specific = nullptr;
    switch (engine) {
    case db::Engine::SQLite:
        specific = &sqlSqlite;
        break;
    case db::Engine::PostgreSQL:
        specific = &sqlPostgres;
        break;
    case db::Engine::SqlServer:
        specific = &sqlSqlServer;
        break;
    }
    // An engine-specific query is used only when it is non-empty: PostgreSQL with no sql.postgres
    // falls back to sql, as does any engine not listed above.
    return specific && !specific->isEmpty() ? *specific : sql;
}

ReportDefinition ReportFile::parse(const QString& text, const QString& fileName)
{
    ReportDefinition out;
    out.fileName = fileName;
    Parser parser(fileName, out);
    const QStringList lines = QString(text).replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        // A list value is complete when the next key, section or blank line starts.
        if (lines[i].isEmpty() || !lines[i].front().isSpace() || trimmed.isEmpty())
            parser.flushList();
        // The flush runs before line(), so a completed list is split before a following bind or
        // dates key points m_list elsewhere.
        parser.line(lines[i], i + 1);
    }
    // The last list is flushed before finish validates the binds.
    parser.flushList();
    parser.finish();
    return out;
}

ReportDefinition ReportFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(u"The report file %1 cannot be opened: %2."_s.arg(path, file.errorString()),
                                 FileNotFound);
    // The file is read as UTF-8, and only its file name, without the folder, appears in later
    // messages.
    return parse(QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
}

} // namespace reports
