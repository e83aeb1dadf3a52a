#pragma once
// The prints of the reference directories: one builder per print, each in its own file.
// Data set and field names are the ones the templates read.
#include "reports/ReportRegistry.h"

void RegisterDirectoryReports(ReportRegistry &registry);

// Department tree, frxDSetDepReport: DEP_ID = the level (0 for the organisation), DEP_PARENT = 1
// for departments with subordinates, DEP_DEF_FULL = the department's name; in tree order.
void BuildDepartmentPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Professions with their group and list, frxDSetProfession.
void BuildProfessionPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Professions (frxDSetProfessionList) with the employees holding each one (frxDSetProfEmpsList).
void BuildEmpListProfPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Categories, frxDSetCatReport.
void BuildCategoryPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Seniority groups of every type, frxDSetStageRep.
void BuildStageGroupPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Coefficients by category, frxDSetGradeCoeff.
void BuildKoefGradePrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Tarification commission, frxDSetComission.
void BuildCommissionPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Grades of the unified handbook, frxDSetETKS.
void BuildEtksPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Employees by grade, frxDSetETKSEmpsList.
void BuildEmpListEtksPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Employees by qualification level, frxDSetLevelEmpsList.
void BuildEmpListLevelPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Employees by qualification category, frxDSetCatEmpsList.
void BuildEmpListCatPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Employees by professional qualification group, frxDSetPLGEmpsList.
void BuildEmpListPkgPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Kinds of payments, frxDSetStimulate.
void BuildStimulatePrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
// Kinds of payments (frxDSetStimulate) with the employees receiving each (frxDSetStimEmpsList).
void BuildEmpListStimPrint(Transaction &tr, const ReportParams &p, ReportDataSet &out);
