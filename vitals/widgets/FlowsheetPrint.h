#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vitals {

// The charts' picture size in pixels: small enough that their labels read on paper
// once the picture is scaled to the width of the page.
inline constexpr QSize PrintedChartSize(1000, 880);

// The report file of the printed flowsheet, beside the other report files.
QString flowsheetReportPath();

// Previews "Vital Signs Flowsheet" through the report engine, as the other documents
// are: the admission record's patient heading, the charts as a picture, and the takings'
// rows as the window shows them (HTML, escaped). Returns when the viewer closes; failures
// propagate as platform::AppError.
void printFlowsheet(const QString& idNum, const QImage& charts, const QString& takingsHtml);

// The picture as the report's parameter: an inline PNG the page can show.
QString pictureParameter(const QImage& charts);

} // namespace vitals
