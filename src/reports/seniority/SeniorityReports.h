#pragma once
// The seniority list, the next seniority group list and the two employee lists as reports: their
// report data sets, the spreadsheet layouts and the registry entries "seniority", "next-group"
// and "emp-by-post". The windows and the command-line tool go through these same functions.
// ("Список по фильтру" is built from the card index's grid, so it has no registry entry.)
#include "reports/ReportRegistry.h"
#include "reports/seniority/SeniorityBuilders.h"

class SheetWriter;

// Report data set names (the card index's frxReport names).
namespace SenioritySet {
inline const char *const Corporate = "frxDSetCorporate";
inline const char *const Stage = "frxDSetEmpStage";
inline const char *const NextStage = "frxDSetNextStage";
inline const char *const EmpListRep = "frxDSetEmpListRep";
inline const char *const EmpListQ = "frxDSetEmpListQ";
}

// Template names in Report/.
namespace SeniorityTemplate {
inline const char *const Stage = "EmpStage";
inline const char *const NextStage = "NextStage";
inline const char *const EmpStaffList = "EmpStaffList";
inline const char *const EmpList = "EmpList";
}

void AddSeniorityListSources(const SeniorityListData &data, ReportDataSet &out);
void AddNextGroupSources(const NextGroupData &data, ReportDataSet &out);
void AddEmpByPostSources(const EmpListData &data, ReportDataSet &out);
void AddEmpFilterSources(const EmpListData &data, ReportDataSet &out);

// Registry builders. The seniority list and the employees by post on params.date in the card
// index's order params.sortField (the latter for params.department, 0 the organisation); the
// next group list for the period params.date .. params.dateEnd, whose errors carry the
// list's own message (NextGroupErrorText).
void BuildSeniorityListReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildNextGroupReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildEmpByPostReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);

// The spreadsheets, from the report data sets.
void WriteSeniorityListSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteNextGroupSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteEmpByPostSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteEmpFilterSheet(const ReportDataSet &data, SheetWriter &sheet);

void RegisterSeniorityReports(ReportRegistry &registry);
// File names of the spreadsheets, without a folder or an extension, by registry name (empty:
// the list by filter).
QString SeniorityFileBaseName(const QString &report);
