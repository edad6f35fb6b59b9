/*
 * Turns a report definition into output. Parameter values and table rows go into one mustache data
 * tree, which fills the HTML layout, the plain-text footer and any box values. The filled result
 * is cached until refresh, and every layout, page count, paint, export or print call fills it
 * first when needed. PrintOut sends the pages to the default printer or, if there is none, to a
 * PDF, and records either outcome in the audit trail.
 */
#include "reports/Report.h"

#include "components/Audit.h"
#include "db/RecordSet.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/SystemDirs.h"
#include "platform/widgets/MsgBox.h"
#include "platform/widgets/PrintDialogs.h"
#include "reports/ReportLayout.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <kainjow/mustache.hpp>

using namespace Qt::Literals::StringLiterals;
namespace mustache = kainjow::mustache;

namespace reports {
namespace {

// An empty text is "false" to the template, so `{{^x}}—{{/x}}` can stand in for it.
mustache::data textData(const QString& text)
{
    return text.isEmpty() ? mustache::data(false) : mustache::data(text.toStdString());
}

// Stored dates are texts such as "2026-12-01 08:30:00"; a text that is not a date
// is printed as it stands.
QString asDate(const QString& stored)
{
    // Only the first 19 characters are parsed, with a T separator read as a space, so trailing
    // fractions or zones do not stop a date and time from matching. A text holding only a day
    // falls through to the date-only format, and a text that matches neither comes back untrimmed.
    const QString text = stored.trimmed();
    const QLocale english(QLocale::English);
    const QDateTime when = QDateTime::fromString(text.left(19).replace(u'T', u' '), u"yyyy-MM-dd HH:mm:ss"_s);
    if (when.isValid())
        return english.toString(when, u"MMM d, yyyy h:mm AP"_s);
    const QDate day = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    return day.isValid() ? english.toString(day, u"MMM d, yyyy"_s) : stored;
}

mustache::data rowsData(const db::RecordSet& rows, const QStringList& dates)
{
    // Builds one object per record, keyed by the lowercased column name. The date list is matched
    // against that key, which is why the parser lowercases each table's dates.
    mustache::data list(mustache::data::type::list);
    for (int r = 0; r < rows.recordCount(); ++r) {
        mustache::data row(mustache::data::type::object);
        for (const QString& column : rows.columns()) {
            const QString key = column.toLower();
            const QString text = rows.text(r, column);
            row.set(key.toStdString(), textData(dates.contains(key) ? asDate(text) : text));
        }
        list.push_back(row);
    }
    return list;
}

// HTML-escapes a value and keeps its line breaks, so typed paragraphs print as typed.
std::string escapeHtml(const std::string& value)
{
    return QString::fromStdString(value)
        .toHtmlEscaped()
        .remove(u'\r')
        .replace(u'\n', u"<br/>"_s)
        .toStdString();
}

// The footer is drawn as plain text, so its values go in as they are.
std::string asPlainText(const std::string& value)
{
    return value;
}

using Escape = std::string (*)(const std::string&);

QString render(const QString& text, const mustache::data& data, const QString& fileName, Escape escape)
{
    // Validity is checked after rendering, so a parse or render error throws with the file name
    // and the engine's message instead of returning partial text.
    mustache::mustache tmpl(text.toStdString());
    tmpl.set_custom_escape(escape);
    const std::string out = tmpl.render(data);
    if (!tmpl.is_valid())
        throw platform::AppError(u"The report %1 cannot be filled: %2."_s.arg(
                                     fileName, QString::fromStdString(tmpl.error_message())),
                                 TemplateFailed);
    return QString::fromStdString(out);
}

} // namespace

Report::Report(ReportDefinition definition) : m_definition(std::move(definition))
{
    // Fields and tables keep the file's order, and PrepareReport hands out parameter values by
    // that position.
    for (const auto& p : std::as_const(m_definition.parameters))
        m_fields.emplace_back(p.name, p.prompt);
    for (const auto& t : std::as_const(m_definition.tables))
        m_database.Tables().emplace_back(t);
}

QString Report::documentTitle() const
{
    return m_documentTitle.isEmpty() ? m_definition.title : m_documentTitle;
}

void Report::refresh()
{
    // Clearing the cache first means that a throw inside fill leaves no stale text for html() to
    // return.
    m_html.reset();
    fill();
}

const QString& Report::html()
{
    if (!m_html)
        fill();
    return *m_html;
}

void Report::fill()
{
    // Each parameter goes in twice: as text for the template, and as its raw value (null when
    // unset) for binding into table queries by name.
    mustache::data root(mustache::data::type::object);
    QHash<QString, QVariant> values;
    for (const ParameterField& field : m_fields) {
        root.set(field.Name().toStdString(), textData(field.CurrentText()));
        values.insert(field.Name(), field.CurrentValue());
    }
    for (const ReportTable& table : m_database.Tables()) {
        QVariantList bound;
        // Values follow the order bindNames lists them and are looked up by name, so a parameter
        // without a value binds a null QVariant.
        for (const QString& name : table.bindNames())
            bound << values.value(name);
        root.set(table.Name().toStdString(), rowsData(table.read(bound), table.dateColumns()));
    }
    // These are set after the parameters and tables, so they replace any parameter or table named
    // title or printed.
    root.set("title", textData(documentTitle()));
    root.set("printed",
             textData(QLocale(QLocale::English).toString(platform::Clock::now(), u"MMMM d, yyyy h:mm AP"_s)));
    const QString& fileName = m_definition.fileName;
    const QString html = render(m_definition.layout, root, fileName, escapeHtml);
    m_footer = render(m_definition.footer, root, fileName, asPlainText);
    if (m_definition.fixed())
        m_fixed = FixedPage::fill(m_definition, [&root, &fileName](const QString& value) {
            return render(value, root, fileName, asPlainText);
        });
    // Assigned only once every render has succeeded, so after a throw the next html() call fills
    // again.
    m_html = html;
}

void Report::setImage(const QString& name, const QImage& image, ImageFit fit)
{
    m_images.insert(name, {image, fit});
}

QPageLayout Report::pageLayout(const QPageSize& paper)
{
    // Filling first is what decides whether m_fixed exists.
    html();
    if (m_fixed)
        return m_fixed->pageLayout(paper);
    return QPageLayout(paper, orientation(), pageMarginsMillimetres(), QPageLayout::Millimeter);
}

bool Report::hasOwnPageSize()
{
    html();
    return m_fixed && m_fixed->size;
}

template <class Use> auto Report::withLayout(QPagedPaintDevice& device, Use&& use)
{
    const QString& text = html(); // read the tables before a painter holds the device
    // The layout refers to members and lasts only for this call. Because the function returns
    // auto, both use calls must give the same type.
    if (m_fixed)
        return use(FixedLayout(*m_fixed, m_images, device));
    return use(ReportLayout(text, m_footer, device));
}

void Report::paint(QPagedPaintDevice& device, QPainter& painter)
{
    withLayout(device, [&painter](const auto& layout) { layout.paint(painter); });
}

void Report::paint(QPagedPaintDevice& device, const PageProgress& progress)
{
    withLayout(device, [&](const auto& layout) {
        QPainter painter;
        if (!painter.begin(&device))
            throw platform::AppError(
                u"The report %1 cannot be printed: the printer is not ready."_s.arg(documentTitle()));
        layout.paint(painter, progress);
        painter.end();
    });
}

int Report::pageCount(QPagedPaintDevice& device)
{
    // A report of boxes always counts one page.
    return withLayout(device, [](const auto& layout) { return layout.pageCount(); });
}

QString Report::admissionNumber() const
{
    // The name is matched case-insensitively; if several fields match, the last one wins, and a
    // field without a value gives empty text.
    QString idNum;
    for (const ParameterField& field : m_fields)
        if (field.Name().compare(u"IDNum"_s, Qt::CaseInsensitive) == 0)
            idNum = field.CurrentText();
    return idNum;
}

QString Report::freshPdfPath() const
{
    const QString idNum = admissionNumber().trimmed();
    return platform::SystemDirs::freshDocumentPath(
        idNum.isEmpty() ? documentTitle() : documentTitle() + u' ' + idNum, u".pdf"_s);
}

void Report::audit(bool toPdf) const
{
    namespace audit = components::audit;
    // Saving and printing are recorded as different events, and the second field of the entry
    // stays empty.
    audit::record({toPdf ? audit::Event::DocumentSaved : audit::Event::DocumentPrinted,
                   {},
                   admissionNumber(),
                   documentTitle()});
}

void Report::exportPdf(const QString& path, const QPageSize& pageSize)
{
    html();
    QPdfWriter writer(path);
    writer.setTitle(documentTitle());
    writer.setCreator(u"Admission Record"_s);
    // The page layout comes from pageLayout, so a report with its own page size keeps that size
    // whatever paper is passed.
    writer.setResolution(300);
    writer.setPageLayout(pageLayout(pageSize));
    paint(writer);
}

void Report::PrintOut(bool promptUser)
{
    html();
    const QPrinterInfo installed = QPrinterInfo::defaultPrinter();
    // The fallback paper follows the system locale: A4 where the metric system is used, Letter
    // otherwise. The user is then told the path, and the save is audited as a PDF.
    if (installed.isNull()) {
        const QString path = freshPdfPath();
        const bool metric = QLocale::system().measurementSystem() == QLocale::MetricSystem;
        exportPdf(path, QPageSize(metric ? QPageSize::A4 : QPageSize::Letter));
        platform::MsgBox::show(
            u"No printer is installed. The report was saved as %1"_s.arg(QDir::toNativeSeparators(path)),
            u"Message"_s, platform::Icon::Information);
        audit(true);
        return;
    }
    QPrinter printer(installed, QPrinter::HighResolution);
    printer.setDocName(documentTitle());
    printer.setPageLayout(pageLayout(printer.pageLayout().pageSize()));
    // Cancelling the dialog returns before painting, so nothing is audited.
    if (promptUser && !platform::PrintDialogs::askPrint(printer, nullptr))
        return;
    std::unique_ptr<QProgressDialog> progress;
    if (m_displayProgress) {
        // An empty cancel text leaves the dialog without a cancel button. Its range starts at one
        // step and grows to the page count once painting reports it.
        progress =
            std::make_unique<QProgressDialog>(u"Printing %1..."_s.arg(documentTitle()), QString(), 0, 1);
        progress->setWindowModality(Qt::ApplicationModal);
    }
    paint(printer, [&progress](int page, int pages) {
        if (!progress)
            return;
        progress->setMaximum(pages);
        progress->setValue(page);
    });
    audit(false);
}

} // namespace reports
