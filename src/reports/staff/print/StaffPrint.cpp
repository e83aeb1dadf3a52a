#include "reports/staff/print/StaffPrint.h"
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
    if (!def) throw std::logic_error(std::string("report not registered: ") + report);
    WaitCursor wait;
    const ReportDataSet data = BuildReportData(*def, db, params);
    if (!options.excel) {
        wait.Restore();
        ShowReportPreview(parent, ReportTemplateName(*def, params), data);
        return {};
    }
    SheetWriter sheet;
    def->sheet(data, params, sheet);
    QString error;
    const QString folder = options.sheetFolder.isEmpty() ? SpreadsheetFolder() : options.sheetFolder;
    const QString path = NewReportFilePath(folder, fileName, QStringLiteral(".xlsx"), &error);
    if (path.isEmpty() || !sheet.Save(path, &error)) throw std::runtime_error(error.toStdString());
    wait.Restore();
    if (options.openSheet && !OpenWithDesktop(path))
        throw std::runtime_error(QStringLiteral("Таблица записана в файл %1, но программа для ее просмотра не запустилась")
                                     .arg(path).toStdString());
    return path;
}

const char *ReportOf(StaffListKind kind)
{
    switch (kind) {
    case StaffListKind::Employees: return StaffReportName::Employees;
    case StaffListKind::VacanciesByStaff: return StaffReportName::VacanciesStaff;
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
    static const std::vector<StaffListCommand> commands = {
        {"PM_ListEmps", "Список сотрудников", StaffListKind::Employees},
        {"PM_ListVacancyStaff", "Вакансии по штатному", StaffListKind::VacanciesByStaff},
        {"PM_ListVacancyProf", "Вакансии по профессиям", StaffListKind::VacanciesByProfession},
    };
    return commands;
}
