/*
 * Fills two data sets for the employees-by-profession print. The first holds the organisation's
 * professions with their group and list. The second holds the employees with an assignment that
 * passes CurrentOnDateSql for p.date, tied to a profession by PROF_ID.
 */
#include "tariff/Staffing.h"
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

// The profession list does not depend on the employees, so professions nobody holds still appear.
// The LEFT JOINs keep professions without a group, leaving PKG_DEF and RATL_DEF NULL.
void BuildEmpListProfPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // the directory's own list of professions, in its first column's order
    AddQueryDataSource(out, "frxDSetProfessionList", tr,
        "SELECT P.PROF_ID, P.DEP_ID_INTERNAL, P.PROF_COD, P.PROF_DEF, P.PROF_DEF_FULL, P.PKG_ID, P.TPS_ID_ORDINARY, "
        "P.TPS_ID_SPECIAL, P.PROF_DEF_M, P.PROF_DEF_W, G.PKG_DEF_FULL AS PKG_DEF, V.RATL_DEF "
        "FROM PROFESSION P LEFT JOIN PKG G ON G.PKG_ID = P.PKG_ID LEFT JOIN VIRMENALIST V ON V.RATL_ID = G.RATL_ID "
        "WHERE P.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY P.PROF_COD, P.PROF_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
    // the employees of each profession follow through PROF_ID
    AddQueryDataSource(out, "frxDSetProfEmpsList", tr,
        "SELECT S.PROF_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, D.DEP_DEF "
        "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND " + CurrentOnDateSql("S") +
        " ORDER BY E.EMP_TAB, S.EMPS_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}, {"EMPS_DATA", p.date}});
}
