#pragma once

#include "reports/Report.h"

#include <QString>
#include <memory>

namespace reports {

// The engine's entry point: opens report files. It lives only while a report is being
// prepared; the opened report does not depend on it.
class ReportApplication final
{
public:
    // Open method 0 reads the file as it is; 1 (what the program uses) reads a private
    // copy into memory, so the file may be replaced while the report is open. Both end
    // up the same here, since a report never goes back to its file after opening.
    static constexpr qint16 OpenByDefault = 0;
    static constexpr qint16 OpenTempCopy = 1;

    // Throws AppError for a missing, unreadable or malformed file or an unknown method.
    std::unique_ptr<Report> OpenReport(const QString& path, qint16 openMethod = OpenByDefault) const;
};

} // namespace reports
