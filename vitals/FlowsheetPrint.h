#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vitals {

// The charts' picture size on the printed page, in pixels (the width of the text area
// at about 120 dpi).
inline constexpr QSize PrintedChartSize(1400, 820);

// The report file of the printed flowsheet, beside the other report files.
QString flowsheetReportPath();

// Previews "Vital Signs Flowsheet" through the report engine, as the other documents
// are: the admission record's patient heading, every taking, and the charts as a
// picture. Returns when the viewer closes; failures propagate as platform::AppError.
void printFlowsheet(const QString& idNum, const QImage& charts);

// The picture as the report's parameter: an inline PNG the page can show.
QString pictureParameter(const QImage& charts);

} // namespace vitals
