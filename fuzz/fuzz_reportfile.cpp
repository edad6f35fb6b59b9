// The report-file parser: any text is either a report definition or a readable
// AppError, never a crash or a hang.
#include "fuzz/FuzzInput.h"
#include "platform/AppError.h"
#include "reports/ReportFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const reports::ReportDefinition d = reports::ReportFile::parse(
            QString::fromUtf8(fuzz::bytes(data, size)), QStringLiteral("fuzz.rpt"));
        // A table binds only parameters the file declares.
        QStringList names;
        for (const auto& p : d.parameters)
            names << p.name;
        for (const auto& table : d.tables)
            for (const QString& bound : table.bind)
                fuzz::require(names.contains(bound), "a table bound to an undeclared parameter");
    } catch (const platform::AppError& error) {
        fuzz::require(!error.description().isEmpty(), "an error without a description");
    }
    return 0;
}
