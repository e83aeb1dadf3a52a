#pragma once
// Lays a template out over the data sets of a run into prepared pages. One pass over the rows:
// bands are placed top to bottom, a band that does not fit goes whole to the next page (no row
// is cut in two), page header, column header and the headers marked repeatOnEveryPage start
// every page, the page footer ends it.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/engine/ReportTemplate.h"
#include <QDate>
#include <optional>

struct LayoutOptions {
    QDate today = QDate::currentDate();   // what [Date] prints
    std::optional<PageSetup> page;        // replaces the template's page set-up (page set-up dialog)
};

PreparedReport LayoutReport(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &options = {});
