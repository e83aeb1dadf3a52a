#pragma once
// The print commands of the card index for the seniority list, the next seniority group list
// and the two employee lists. The data are built under the wait cursor; then either the
// preview is shown (modal), or, with "Печать в Excel" ticked, the spreadsheet is written into
// the user's spreadsheet folder and opened with the desktop's spreadsheet program. Failures
// throw (DbError, std::exception); nothing is written to the database.
#include "reports/ReportRegistry.h"
#include <QString>

class MemTable;
class QWidget;

struct SeniorityPrintOptions {
    bool excel = false;      // CBExcel
    QString sheetFolder;     // where the spreadsheet goes; empty: SpreadsheetFolder()
    bool openSheet = true;   // open the written spreadsheet with the desktop's program
};

// A registered report of this family ("seniority", "next-group", "emp-by-post"). Returns the
// path of the spreadsheet written, empty after the preview.
QString RunSeniorityReport(QWidget *parent, Database &db, const QString &report, const ReportParams &params,
                           const SeniorityPrintOptions &options);

// "Список по фильтру": the rows the grid's table shows, in its order.
QString RunEmpFilterList(QWidget *parent, const MemTable &grid, const QDate &date, const QString &organisationName,
                         const SeniorityPrintOptions &options);
