#pragma once
// What the indexation window hands its two prints: the list of the page as it stands (ticks,
// computed and typed new salaries, the filter row's choice) and the organisation's departments.
//   ChangeRate:     frxDSetEmpList (the employee list), frxDSetDep (DEP_ID, DEP_DEF, DEP_PARENT)
//   ChangeRateStaf: frxDSetStaffList (the staff list), frxDSetDep
#include "bulk/core/IndexationRate.h"
#include "reports/engine/ReportDataSource.h"

// The template of the page's print ("ChangeRate" or "ChangeRateStaf").
QString ChangeRateTemplate(IndexationRate::Page page);
// Fills `out` for the page; the lists must outlive the report run.
void ChangeRateReportData(const IndexationRate &data, IndexationRate::Page page, ReportDataSet &out);
