/*
 * Prints each grade's coefficient and amount from GRADECOEFF as frxDSetGradeCoeff, ordered by
 * grade, with no organisation filter.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildKoefGradePrint(Transaction &tr, const ReportParams &, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetGradeCoeff", tr,
        "SELECT GRD_ID, GRD_GRADE, GRD_COEFF, GRD_SUM FROM GRADECOEFF ORDER BY GRD_GRADE");
}
