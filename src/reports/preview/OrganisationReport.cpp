/*
 * Builds the named registered report for the session's organisation, dated today, and shows it in
 * the preview; an unknown name does nothing.
 */
#include "reports/preview/OrganisationReport.h"
#include "reports/ReportRegistry.h"
#include "reports/preview/ReportPreview.h"
#include "session/DMVirmena.h"
#include "ui/WaitCursor.h"

void PrintOrganisationReport(QWidget *owner, DMVirmena &dm, const QString &reportName)
{
    const ReportDefinition *def = ReportRegistry::Instance().Find(reportName);
    if (!def) return;
    ReportParams params;
    params.organisationKey = dm.OrganisationKey;
    params.organisationName = dm.OrganisationName;
    params.date = QDate::currentDate();
    ReportDataSet data;
    {
        // The inner block limits the wait cursor to building the data, before the preview opens.
        WaitCursor wait;
        data = BuildReportData(*def, dm.DBVirmena, params);
    }
    ShowReportPreview(owner, def->templateName, data);
}
