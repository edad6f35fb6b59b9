#pragma once

#include "reports/Report.h"

#include <QString>
#include <QVariantList>
#include <memory>

// The one place where the program talks to the report engine: prepare a report file
// with its parameter values, then print it at once or preview it.
namespace reports {

// The report being prepared or shown: set by PrepareReport, emptied after a direct
// print or when the preview closes.
extern std::unique_ptr<Report> objReport;

// The database user every report table logs on with: the session's setting ("sa"
// unless a site overrides it).
QString logOnUser();

// The folder the report files are read from: the installed share folder or, in a
// build tree, the program's own folder, unless a test points elsewhere; an empty path
// restores the default.
QString programFolder();
void setProgramFolder(const QString& folder);

// Opens the report file, logs every table on with the current user's server, database
// and password, and gives the parameter fields the values in order (surplus values are
// ignored, fields beyond the values keep none). Failures propagate as AppError.
void PrepareReport(const QString& strReportPath, const QVariantList& arrParams);

// Prints objReport at once, or shows it modally in a new viewer window with that
// caption; returns when printing is done or the viewer has closed.
void ShowReport(bool blnGroupTree, const QString& strCaption, bool blnDirectPrint);

} // namespace reports
