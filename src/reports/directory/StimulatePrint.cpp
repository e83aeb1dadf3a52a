/*
 * Prints every payment kind as frxDSetStimulate, ordered by code, with STIM_ID breaking ties. The
 * employees-by-payment print uses the same query.
 */
#include "db/Database.h"
#include "reports/QueryDataSource.h"
#include "reports/directory/DirectoryReports.h"

void BuildStimulatePrint(Transaction &tr, const ReportParams &, ReportDataSet &out)
{
    AddQueryDataSource(out, "frxDSetStimulate", tr,
        "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE ORDER BY STIM_COD, STIM_ID");
}
