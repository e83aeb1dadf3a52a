#pragma once
// The print commands of the staff schedule window: the staff schedule in its variant and the
// three occupancy and vacancy lists. The data are built under the wait cursor; then either the
// preview is shown (modal), or, with "Печать в Excel" ticked, the spreadsheet is written into
// the user's spreadsheet folder and opened with the desktop's spreadsheet program. Failures
// throw (DbError, std::exception) for the window's error box; nothing is written to the database.
#include "reports/ReportRegistry.h"
#include "reports/staff/StaffListBuilder.h"
#include "reports/staff/StaffPrintBuilder.h"
#include <QString>

class QWidget;

struct StaffPrintOptions {
    bool excel = false;      // CBExcel
    QString sheetFolder;     // where the spreadsheet goes; empty: SpreadsheetFolder()
    bool openSheet = true;   // open the written spreadsheet with the desktop's program
};

// The staff schedule of params.variant. Returns the path of the spreadsheet written, empty
// after the preview.
QString RunStaffPrint(QWidget *parent, Database &db, const ReportParams &params, const StaffPrintOptions &options);
// One of the lists on params.date.
QString RunStaffList(QWidget *parent, Database &db, StaffListKind kind, const ReportParams &params,
                     const StaffPrintOptions &options);

// The items of "Печать Списков", in menu order.
struct StaffListCommand {
    const char *name;     // PM_ListEmps, PM_ListVacancyStaff, PM_ListVacancyProf
    const char *caption;  // "Список сотрудников" ...
    StaffListKind kind;
};
const std::vector<StaffListCommand> &StaffListCommands();
