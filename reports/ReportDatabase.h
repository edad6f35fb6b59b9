#pragma once

#include "reports/ReportTable.h"

#include <vector>

namespace reports {

// The tables a report reads, in the order the report file declares them.
class ReportDatabase final
{
public:
    std::vector<ReportTable>& Tables() { return m_tables; }
    const std::vector<ReportTable>& Tables() const { return m_tables; }

private:
    std::vector<ReportTable> m_tables;
};

} // namespace reports
