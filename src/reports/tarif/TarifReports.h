#pragma once
// The tarification lists and the employee card as reports: their report data sets, the
// spreadsheet layouts and the registry entries "tarif" and "card". The windows and the
// command-line tool go through these same functions.
#include "reports/ReportRegistry.h"
#include "reports/tarif/TarifCardBuilder.h"
#include "reports/tarif/TarifListBuilder.h"

class SheetWriter;

// Report data set names of the list (the card index's frxReport names).
namespace TarifSet {
inline const char *const Corporate = "frxDSetCorporate";
inline const char *const List = "frxDSetEmpsTarifList";
inline const char *const GroupTotals = "frxDBDSetTarifList2Itog";
inline const char *const Commission = "frxDSetCommission";
inline const char *const Compensate = "frxDSetCompensate";
inline const char *const Stimulate = "frxDSetStimulate";
inline const char *const CompensateV = "frxDSetCompensateV";
inline const char *const StimulateV = "frxDSetStimulateV";
inline const char *const CompensateDep = "frxDSetCompensateDEP";
inline const char *const StimulateDep = "frxDSetStimulateDEP";
inline const char *const CompensateItog = "frxDSetCompensateItog";
inline const char *const StimulateItog = "frxDSetStimulateItog";
// The organisation's totals in one row.
inline const char *const Total = "frxDSetTarifListTotal";
// The printed lines of every assignment and vacancy: its group caption, name or continuation
// line, pay line and allowance lines, with the compensating and stimulating allowances side by
// side (LINE_KIND 0 group caption, 1 name line, 2 continuation line, 3 pay line, 4 further
// allowance line; keyed by EMPS_ID or STF_ID of the list row).
inline const char *const Lines = "frxDSetTarifListLines";
// The card.
inline const char *const Card = "frxDSetEmpsTarifListCard";
inline const char *const CardAllowances = "frxDSetCompStimCard";
}

// The data sets of a built list, the printed lines included.
void AddTarifListSources(const TarifListData &data, ReportDataSet &out);
void AddTarifCardSources(const TarifCardData &data, ReportDataSet &out);

// Registry builders: the list of params.formNumber, the card of params.empsId, on params.date.
void BuildTarifListReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildTarifCardReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);

// The spreadsheets, from the report data sets.
void WriteTarifListSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteTarifCardSheet(const ReportDataSet &data, SheetWriter &sheet);

// The entries "tarif" (template TarifList_New) and "card" (template EmpListCard).
void RegisterTarifReports(ReportRegistry &registry);

// File names of the prints, without a folder, date or extension: "Тарификационный список,
// форма 3", "Тарификационный список, сводная форма", "Тарификационная карточка, Петрова Анна
// Сергеевна" (the card's from its built data).
QString TarifListFileBaseName(int formNumber);
QString TarifCardFileBaseName(const ReportDataSet &cardData);
