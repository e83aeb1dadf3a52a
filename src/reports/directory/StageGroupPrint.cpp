/*
 * Prints the bands of the organisation's seniority types, with bounds and percent, as
 * frxDSetStageRep. The organisation is checked on the type, and bands sort by type name, then by
 * start.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildStageGroupPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetStageRep", tr,
        "SELECT S.STG_ID, S.TPS_ID, T.TPS_DEF, S.STG_BEGIN, S.STG_END, S.STG_PERCENT "
        "FROM STAGE S JOIN TYPESTAGE T ON T.TPS_ID = S.TPS_ID "
        "WHERE T.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY T.TPS_DEF, S.STG_BEGIN",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
}
