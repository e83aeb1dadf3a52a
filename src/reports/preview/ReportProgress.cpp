/*
 * Runs BuildReportData as long work and moves the result into `out` only when RunLongWork reports
 * it done; after a cancel, `out` keeps whatever it held before.
 */
#include "reports/preview/ReportProgress.h"
#include "ui/LongWork.h"

bool BuildReportDataShown(QWidget *parent, const ReportDefinition &def, Database &db, const ReportParams &params,
                          ReportDataSet &out)
{
    ReportDataSet built;
    const bool done = RunLongWork(parent, QStringLiteral("Построение отчета «%1»...").arg(def.title),
                                  [&](LongWorkProgress &) { built = BuildReportData(def, db, params); });
    if (done) out = std::move(built);
    return done;
}
