/*
 * Prints the report organisation's tarification commission as frxDSetComission, ordered by
 * COM_KOD, with COM_ID keeping members that share a code in a fixed order.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildCommissionPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetComission", tr,
        "SELECT COM_ID, DEP_ID_INTERNAL, COM_KOD, COM_POST, COM_FIO FROM COMISSION "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY COM_KOD, COM_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
}
