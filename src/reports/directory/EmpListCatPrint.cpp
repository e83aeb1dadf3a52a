/*
 * Lists the organisation's employees by qualification category as frxDSetCatEmpsList, one line per
 * assignment that passes the CurrentOnDateSql condition for p.date. Lines sort by category, then
 * by personnel number.
 */
#include "tariff/Staffing.h"
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildEmpListCatPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // The category join is inner, so assignments without a category are left out. The level is a
    // LEFT JOIN, so a missing level only leaves QUAL_DEF NULL. EMPS_ID orders an employee's
    // several assignments.
    AddQueryDataSource(out, "frxDSetCatEmpsList", tr,
        "SELECT E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, S.QUAC_ID, C.QUAC_DEF, L.QUAL_DEF, P.PROF_DEF, D.DEP_DEF "
        "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN QUALIFICCAT C ON C.QUAC_ID = S.QUAC_ID "
        "LEFT JOIN QUALIFICLEVEL L ON L.QUAL_ID = S.QUAL_ID "
        "JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND " + CurrentOnDateSql("S", "EMPS_DATE") +
        " ORDER BY S.QUAC_ID, E.EMP_TAB, S.EMPS_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}, {"EMPS_DATE", p.date}});
}
