/*
 * Runs a report of the seniority family either as a modal preview or as a spreadsheet file.
 * RunSeniorityReport looks the report up in the registry, builds its data under a progress dialog
 * and passes the data to Output. RunEmpFilterList builds its data straight from a grid table.
 * Output restores the cursor before any preview or delivery dialog appears, and it writes a sheet
 * only on the spreadsheet path.
 */
#include "reports/seniority/print/SeniorityPrint.h"
#include "reports/preview/FileDelivery.h"
#include "reports/preview/ReportProgress.h"
#include "reports/preview/ReportPreview.h"
#include "reports/seniority/SeniorityReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "ui/WaitCursor.h"
#include <functional>
#include <stdexcept>

namespace {
QString Output(QWidget *parent, const ReportDataSet &data, const QString &templateName, const QString &fileName,
               const std::function<void(SheetWriter &)> &writeSheet, const SeniorityPrintOptions &options,
               WaitCursor &wait)
{
    // Without the Excel option no sheet is written, and an empty path is returned.
    if (!options.excel) {
        wait.Restore();
        ShowReportPreview(parent, templateName, data);
        return {};
    }
    SheetWriter sheet;
    // The sheet is filled while the wait cursor is still shown; the cursor is restored before
    // delivery, which may ask the user where to save.
    writeSheet(sheet);
    wait.Restore();
    // the user says where (or the caller's folder); no program to open it is no failure
    return DeliverSheet(parent, sheet, fileName, options.sheetFolder, options.openSheet);
}
}

QString RunSeniorityReport(QWidget *parent, Database &db, const QString &report, const ReportParams &params,
                           const SeniorityPrintOptions &options)
{
    const ReportDefinition *def = ReportRegistry::Instance().Find(report);
    // An unregistered name is treated as a programming error and thrown as std::logic_error.
    if (!def) throw std::logic_error("report not registered: " + report.toStdString());
    WaitCursor wait;
    wait.Restore();  // the progress dialog shows the work
    ReportDataSet data;
    // When BuildReportDataShown returns false, nothing is shown or written and an empty path is
    // returned.
    if (!BuildReportDataShown(parent, *def, db, params, data)) return {};
    return Output(parent, data, def->templateName, SeniorityFileBaseName(report),
                  [&](SheetWriter &s) { def->sheet(data, params, s); }, options, wait);
}

QString RunEmpFilterList(QWidget *parent, const MemTable &grid, const QDate &date, const QString &organisationName,
                         const SeniorityPrintOptions &options)
{
    WaitCursor wait;
    ReportDataSet data;
    // No transaction is used: the data come from the grid's table, not from the database.
    AddEmpFilterSources(BuildEmpFilterList(grid, date, organisationName), data);
    return Output(parent, data, QString::fromLatin1(SeniorityTemplate::EmpList), SeniorityFileBaseName({}),
                  [&](SheetWriter &s) { WriteEmpFilterSheet(data, s); }, options, wait);
}
