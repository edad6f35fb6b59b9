/*
 * Hands the flowsheet to the report engine: the report file in the program folder, and three
 * parameters in this order: the trimmed admission number, the charts as a base64 PNG data URL, and
 * the takings' HTML rows.
 */
#include "vitals/widgets/FlowsheetPrint.h"

#include "reports/ReportAccess.h"

#include <QBuffer>

using namespace Qt::Literals::StringLiterals;

namespace vitals {

QString flowsheetReportPath()
{
    return reports::programFolder() + u"/Vital Signs Flowsheet.rpt"_s;
}

QString pictureParameter(const QImage& charts)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    charts.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

void printFlowsheet(const QString& idNum, const QImage& charts, const QString& takingsHtml)
{
    reports::PrepareReport(flowsheetReportPath(), {idNum.trimmed(), pictureParameter(charts), takingsHtml});
    reports::ShowReport(false, u"Vital Signs Flowsheet"_s, false);
}

} // namespace vitals
