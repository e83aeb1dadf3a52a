#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildEmpListStimPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetStimulate", tr,
        "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE ORDER BY STIM_COD, STIM_ID");
    // every assignment carrying an allowance of the kind, ended ones included; one line per
    // assignment even when it carries the kind twice
    AddQueryDataSource(out, "frxDSetStimEmpsList", tr,
        "SELECT DISTINCT A.STIM_ID, S.EMPS_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, D.DEP_DEF "
        "FROM EMPSSTIMULATE A JOIN EMPSTAF S ON S.EMPS_ID = A.EMPS_ID JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
        "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY E.EMP_TAB, S.EMPS_ID",
        {{"DEP_ID_INTERNAL", p.organisationKey}});
}
