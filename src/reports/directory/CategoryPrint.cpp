/*
 * Prints the category directory as frxDSetCatReport: every category, with no organisation filter,
 * ordered by CAT_ID.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildCategoryPrint(Transaction &tr, const ReportParams &, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetCatReport", tr, "SELECT CAT_ID, CAT_DEF, CAT_DEF_FULL FROM CATEGORY ORDER BY CAT_ID");
}
