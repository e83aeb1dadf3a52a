#pragma once
// Lays a template out over the data sets of a run into prepared pages. One pass over the rows:
// bands are placed top to bottom, a band that does not fit goes whole to the next page (no row
// is cut in two), page header, column header and the headers marked repeatOnEveryPage start
// every page, the page footer ends it. A heading (keepWithNext) never ends a page: when the band
// after it does not fit, the heading moves to the next page with it; a keepTogether data band
// moves whole (with the band before it when keepWithPrevious).
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/engine/ReportTemplate.h"
#include <QDate>
#include <atomic>
#include <functional>
#include <optional>

struct LayoutOptions {
    QDate today = QDate::currentDate();   // what [Date] prints
    std::optional<PageSetup> page;        // replaces the template's page set-up (page set-up dialog)
    // When set, each page is handed over as soon as it is complete and the report returned holds
    // no pages (its name, set-up, styles, outline and warnings only). The page count is known
    // only at the end: texts that print it keep TotalPagesMark until FillPageCount. The styles
    // of the report are complete before the first page is handed over.
    std::function<void(const PreparedReport &report, PreparedPage &&page)> pageDone;
    // Looked at between pages: once true the layout stops and returns what it has.
    const std::atomic<bool> *cancel = nullptr;
};

// Writes the page count into the texts of a page that print it (see LayoutOptions::pageDone).
// True when the page had any.
bool FillPageCount(PreparedPage &page, int pageCount);

PreparedReport LayoutReport(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &options = {});
