// The report layout with hostile values: the admission record's own layout filled with
// the input's fields (HTML, template markers, long texts, control characters) in place
// of every value, then laid out on a page. Values are text: markers in them stay text.
#include "fuzz/FuzzInput.h"
#include "platform/AppError.h"
#include "reports/Report.h"
#include "reports/ReportFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

reports::ReportDefinition& definition()
{
    static reports::ReportDefinition d;
    return d;
}

QStringList& names()
{
    static QStringList n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Every name the layout and footer use becomes a parameter, so each value reaches the
    // template the way a column does, without a database.
    reports::ReportDefinition d =
        reports::ReportFile::read(QStringLiteral(AR_SOURCE_DIR "/reports/files/Discharge Summary.rpt"));
    static const QRegularExpression tag(QStringLiteral("\\{\\{[#^/]?\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\}\\}"));
    for (const QString& text : {d.layout, d.footer})
        for (const auto& m : tag.globalMatch(text))
            if (!names().contains(m.captured(1)))
                names() << m.captured(1);
    d.tables.clear();
    d.parameters.clear();
    for (const QString& name : names())
        d.parameters.append({name, name});
    definition() = d;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList values = fuzz::fields(data, size);
    reports::Report report(definition());
    for (qsizetype i = 0; i < names().size(); ++i)
        report.ParameterFields()[static_cast<size_t>(i)].AddCurrentValue(values.at(i % values.size()));
    QString html;
    try {
        html = report.html();
    } catch (const platform::AppError&) {
        return 0;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setResolution(72);
    fuzz::require(report.pageCount(writer) >= 1, "a report without pages");
    return 0;
}
