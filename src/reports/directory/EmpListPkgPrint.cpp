/*
 * Lists the organisation's employees by professional qualification group as frxDSetPLGEmpsList,
 * one line per assignment that passes the CurrentOnDateSql condition for p.date.
 */
#include "tariff/Staffing.h"
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildEmpListPkgPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // The group is reached through the assignment's profession (P.PKG_ID) with inner joins, so
    // employees whose profession has no group are left out. Lines sort by the group's code.
    AddQueryDataSource(out, "frxDSetPLGEmpsList", tr,
        "SELECT E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, G.PKG_ID, G.PKG_KOD, G.PKG_DEF_FULL, P.PROF_DEF, D.DEP_DEF "
        "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
        "JOIN PKG G ON G.PKG_ID = P.PKG_ID JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND " + CurrentOnDateSql("S", "EMPS_DATE") +
        " ORDER BY G.PKG_KOD, E.EMP_TAB, S.EMPS_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}, {"EMPS_DATE", p.date}});
}
