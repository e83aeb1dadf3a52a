#pragma once
// The print commands of the card index for the tarification lists and the employee card. The
// data are built under the wait cursor; then either the preview is shown (modal), or, with
// "Печать в Excel" ticked, the spreadsheet is written into the user's spreadsheet folder and
// opened with the desktop's spreadsheet program, which the user keeps. Failures throw (DbError,
// std::exception) for the window's error box (RunAction); nothing is written to the database.
#include "reports/ReportRegistry.h"
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

struct TarifPrintOptions {
    bool excel = false;      // CBExcel
    QString sheetFolder;     // where the spreadsheet goes; empty: SpreadsheetFolder()
    bool openSheet = true;   // open the written spreadsheet with the desktop's program
};

// Any registered report the same way: `fileName` is the spreadsheet's name without a folder or
// an extension.
// The preview's files and the spreadsheet are named alike: `fileName` (or what `nameFromData`
// makes of the built data, when given) and the report date.
QString RunReportPrint(QWidget *parent, Database &db, const char *report, const QString &fileName,
                       const ReportParams &params, const TarifPrintOptions &options,
                       const std::function<QString(const ReportDataSet &)> &nameFromData = {});

// The list of params.formNumber (1..4, or 0 the summary list) on params.date. Returns the path of
// the spreadsheet written, empty after the preview.
QString RunTarifList(QWidget *parent, Database &db, const ReportParams &params, const TarifPrintOptions &options);
// The card of the assignment params.empsId on params.date.
QString RunTarifCard(QWidget *parent, Database &db, const ReportParams &params, const TarifPrintOptions &options);

// The commands of the submenu "Организационно-штатные (тарификационные) списки", in menu order.
struct TarifListCommand {
    const char *name;     // NVirmenaList1 ... NVirmenaListSvod
    const char *caption;  // "Форма №1 Руководители" ...
    int formNumber;       // 1..4, 0 for the summary
};
const std::vector<TarifListCommand> &TarifListCommands();
inline const char *TarifListMenuCaption() { return "Организационно-штатные (тарификационные) списки"; }
inline const char *TarifCardCaption() { return "Карточка сотрудника"; }

// Adds the submenu NVirmenaList with its five commands to a print menu; each command calls
// `run` with its form number. Returns the submenu.
QMenu *AddTarifListMenu(QMenu *printMenu, const std::function<void(int formNumber)> &run);
