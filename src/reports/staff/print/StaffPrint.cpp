/*
 * Looks up a registered report by name, builds its data under a progress display and then either
 * shows the preview or writes a spreadsheet and hands it to DeliverSheet. The public functions
 * only pick the report name and file base name for a staff schedule variant or a list kind. An
 * empty string comes back after the preview or when no data were built; otherwise the result is
 * whatever DeliverSheet returns.
 */
#include "reports/staff/print/StaffPrint.h"
#include "reports/preview/FileDelivery.h"
#include "reports/preview/ReportProgress.h"
#include "reports/preview/ReportPreview.h"
#include "reports/staff/StaffReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "ui/WaitCursor.h"
#include <stdexcept>

namespace {
QString Run(QWidget *parent, Database &db, const char *report, const QString &fileName, const ReportParams &params,
            const StaffPrintOptions &options)
{
    const ReportDefinition *def = ReportRegistry::Instance().Find(QString::fromLatin1(report));
    // An unknown report name is a programming error and throws before any cursor or dialog
    // appears.
    if (!def) throw std::logic_error(std::string("report not registered: ") + report);
    WaitCursor wait;
    wait.Restore();  // the progress dialog shows the work
    ReportDataSet data;
    // When the build reports false, nothing is previewed or written.
    if (!BuildReportDataShown(parent, *def, db, params, data)) return {};
    if (!options.excel) {
        wait.Restore();
        ShowReportPreview(parent, ReportTemplateName(*def, params), data);
        return {};
    }
    SheetWriter sheet;
    // The definition's sheet callback fills the writer from the built data and parameters.
    def->sheet(data, params, sheet);
    wait.Restore();
    // the user says where (or the caller's folder); no program to open it is no failure
    return DeliverSheet(parent, sheet, fileName, options.sheetFolder, options.openSheet);
}

const char *ReportOf(StaffListKind kind)
{
    switch (kind) {
    case StaffListKind::Employees: return StaffReportName::Employees;
    case StaffListKind::VacanciesByStaff: return StaffReportName::VacanciesStaff;
    // This kind falls through to the return after the switch, as would any value not listed.
    case StaffListKind::VacanciesByProfession: break;
    }
    return StaffReportName::VacanciesProf;
}
}

QString RunStaffPrint(QWidget *parent, Database &db, const ReportParams &params, const StaffPrintOptions &options)
{
    return Run(parent, db, StaffReportName::Staff, StaffFileBaseName(ParseStaffVariant(params.variant)), params, options);
}

QString RunStaffList(QWidget *parent, Database &db, StaffListKind kind, const ReportParams &params,
                     const StaffPrintOptions &options)
{
    return Run(parent, db, ReportOf(kind), StaffListFileBaseName(kind), params, options);
}

const std::vector<StaffListCommand> &StaffListCommands()
{
    // Built once on first call; the entries are in menu order.
    static const std::vector<StaffListCommand> commands = {
        {"PM_ListEmps", "Список сотрудников", StaffListKind::Employees},
        {"PM_ListVacancyStaff", "Вакансии по штатному", StaffListKind::VacanciesByStaff},
        {"PM_ListVacancyProf", "Вакансии по профессиям", StaffListKind::VacanciesByProfession},
    };
    return commands;
}
