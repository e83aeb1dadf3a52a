/*
 * Prints the organisation's professions with their group and list as frxDSetProfession, ordered by
 * list, group code and profession code. Professions without a group still print, with NULL group
 * fields.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildProfessionPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetProfession", tr,
        "SELECT P.PROF_ID, P.PROF_COD, P.PROF_DEF_FULL, G.PKG_KOD, G.PKG_DEF_SHORT, G.RATL_ID, V.RATL_DEF "
        "FROM PROFESSION P LEFT JOIN PKG G ON G.PKG_ID = P.PKG_ID LEFT JOIN VIRMENALIST V ON V.RATL_ID = G.RATL_ID "
        "WHERE P.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY G.RATL_ID, G.PKG_KOD, P.PROF_COD",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
}
