/*
 * Opens a report file into a new Report, rejecting any open method other than 0 or 1 with error 5.
 */
#include "reports/ReportApplication.h"

#include "platform/AppError.h"

using namespace Qt::Literals::StringLiterals;

namespace reports {

std::unique_ptr<Report> ReportApplication::OpenReport(const QString& path, qint16 openMethod) const
{
    if (openMethod != OpenByDefault && openMethod != OpenTempCopy)
        throw platform::AppError(u"Open method %1 is not supported."_s.arg(openMethod), 5);
    return std::make_unique<Report>(ReportFile::read(path));
}

} // namespace reports
