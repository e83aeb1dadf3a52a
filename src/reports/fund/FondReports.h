#pragma once
// The payroll fund of a year and the fund by post as reports: their report data sets, the
// spreadsheet layouts and the registry entries "fund" (template Fond) and "fund-prof" (template
// FondProff). The card index and the command-line tool go through these same functions.
#include "reports/ReportRegistry.h"
#include "reports/fund/FondBuilder.h"

class SheetWriter;

// Report data set names (the card index's frxReport names).
namespace FondSet {
inline const char *const Corporate = "frxDSetCorporate";
inline const char *const Fond = "frxDBDSetFond";
inline const char *const Other = "frxDSetOther";
inline const char *const FondProff = "frxDSetFondProff";
// The rows of frxDBDSetFond as the template prints them: group rows, their sub-rows (by PKG_ID)
// and the total row.
inline const char *const Groups = "frxDBDSetFondGroups";
inline const char *const Parts = "frxDBDSetFondParts";
inline const char *const Total = "frxDBDSetFondTotal";
}

void AddFondSources(const FondData &data, ReportDataSet &out);
void AddFondProffSources(const FondProffData &data, ReportDataSet &out);

// Registry builders: the fund of params.fundYear with params.fundIncreasePercent for
// params.department (0: the organisation); the fund by post on params.date.
void BuildFondReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildFondProffReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);

// The spreadsheets, from the report data sets.
void WriteFondSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteFondProffSheet(const ReportDataSet &data, SheetWriter &sheet);

void RegisterFondReports(ReportRegistry &registry);

// File names of the spreadsheets, without a folder or an extension.
QString FondFileBaseName(int year);
QString FondProffFileBaseName();

// The title of the fund by post: "Сведения о фонде оплаты труда по состоянию на 01.02.2026 г."
QString FondProffTitle(const QDate &date);
