#pragma once
// The staff schedule prints and the occupancy and vacancy lists as reports: their report data
// sets, the spreadsheet layouts and the registry entries "staff", "staff-employees",
// "vacancies-staff" and "vacancies-prof". The staff schedule window and the command-line tool
// go through these same functions.
#include "reports/ReportRegistry.h"
#include "reports/staff/StaffListBuilder.h"
#include "reports/staff/StaffPrintBuilder.h"

class SheetWriter;

// Report data set names (the staff schedule window's frxReport names).
namespace StaffSet {
inline const char *const Corporate = "frxDSetCorporate";      // CORP_SHAPKASTAFF, the settings row
inline const char *const Commission = "frxDSetComission";
inline const char *const StatVsego = "frxDSetStatVsego";
inline const char *const StatItog = "frxDSetStatItog";
inline const char *const Rows = "frxDSetStafRep";
inline const char *const Itog = "frxDSetItog";
inline const char *const FullRows = "frxDSetStaff";
inline const char *const Allowances = "frxDSetStaffStimulate";
// The lists.
inline const char *const List = "frxDSetStafEmpsList";
inline const char *const ListHeading = "frxDSetListHeading";  // DATE_BEGIN, DEP_DEF, TITLE
}

// Registry names.
namespace StaffReportName {
inline const char *const Staff = "staff";
inline const char *const Employees = "staff-employees";
inline const char *const VacanciesStaff = "vacancies-staff";
inline const char *const VacanciesProf = "vacancies-prof";
}

void AddStaffPrintSources(const StaffPrintData &data, ReportDataSet &out);
void AddStaffListSources(const StaffListData &data, ReportDataSet &out);
// Registry builders: the print of params.variant with the positions in params.positionSort order
// and params.departmentKey the current department; a list of params.date.
void BuildStaffPrintReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildStaffListReport(Transaction &tr, const ReportParams &params, StaffListKind kind, ReportDataSet &out);

// The spreadsheets, from the report data sets.
void WriteStaffSheet(const ReportDataSet &data, StaffVariant variant, SheetWriter &sheet);
void WriteStaffListSheet(const ReportDataSet &data, StaffListKind kind, SheetWriter &sheet);

void RegisterStaffReports(ReportRegistry &registry);

// File names of the spreadsheets, without a folder or an extension.
QString StaffFileBaseName(StaffVariant variant);
QString StaffListFileBaseName(StaffListKind kind);
