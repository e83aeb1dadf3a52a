/*
 * Prints every grade of the unified handbook with its amount as frxDSetETKS, ordered by grade. The
 * report parameters are not used.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildEtksPrint(Transaction &tr, const ReportParams &, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetETKS", tr, "SELECT ETK_ID, ETK_GRADE, ETK_SUM FROM ETKS ORDER BY ETK_GRADE");
}
