/*
 * Lists the organisation's employees by grade of the unified handbook as frxDSetETKSEmpsList, one
 * line per assignment that passes the CurrentOnDateSql condition for p.date.
 */
#include "tariff/Staffing.h"
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildEmpListEtksPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // ETKS is joined on the grade value S.EMPS_ETKS, not on an id. An assignment whose grade has
    // no ETKS row is dropped, and so is one with a NULL grade.
    AddQueryDataSource(out, "frxDSetETKSEmpsList", tr,
        "SELECT E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, K.ETK_GRADE, P.PROF_DEF, D.DEP_DEF "
        "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN ETKS K ON K.ETK_GRADE = S.EMPS_ETKS "
        "JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND " + CurrentOnDateSql("S", "EMPS_DATE") +
        " ORDER BY K.ETK_GRADE, E.EMP_TAB, S.EMPS_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}, {"EMPS_DATE", p.date}});
}
