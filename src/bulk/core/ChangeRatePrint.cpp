/*
 * Chooses the print template by page and registers the report sources. The page's own list goes
 * first, then the departments, and each is added only when its table is open.
 */
#include "bulk/core/ChangeRatePrint.h"
#include "reports/engine/MemTableSource.h"

QString ChangeRateTemplate(IndexationRate::Page page)
{
    return page == IndexationRate::Page::Employees ? QStringLiteral("ChangeRate") : QStringLiteral("ChangeRateStaf");
}

void ChangeRateReportData(const IndexationRate &data, IndexationRate::Page page, ReportDataSet &out)
{
    if (page == IndexationRate::Page::Employees) {
        if (data.EmpList.IsOpen()) AddTableSource(out, QStringLiteral("frxDSetEmpList"), data.EmpList);
    } else if (data.StaffList.IsOpen()) {
        AddTableSource(out, QStringLiteral("frxDSetStaffList"), data.StaffList);
    }
    // The department table is added for both pages.
    if (data.Lookups.Departments.IsOpen()) AddTableSource(out, QStringLiteral("frxDSetDep"), data.Lookups.Departments);
}
