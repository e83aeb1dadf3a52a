#pragma once
// Draws prepared pages with a QPainter: the one drawing routine behind the preview, the printer
// and the PDF file.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/PdfWriter.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TextLayout.h"
#include <QStringList>
#include <functional>

class QPainter;

class PageRenderer {
public:
    explicit PageRenderer(const PreparedReport &report) : m_report(report) {}
    // Draws page `page` in the painter's current coordinates, which must count dots of 1/720
    // inch from the page's top left corner (scale the painter to the device first).
    // `highlight` marks one object (a find result) with a frame.
    void Render(QPainter &painter, int page, int highlight = -1);

private:
    void DrawText(QPainter &p, const PreparedObject &o, const ObjectStyle &s);
    const PreparedReport &m_report;
    FontMeasureCache m_fonts;
};

// Writes every page into a PDF file (A4 or the report's paper, each page in its orientation).
// False with `error` set when the file cannot be written. Our own PDF writer does it; a report
// whose fonts it cannot embed goes through PaintReportToPdf.
// `onPage` hears of every page written (done, total) and may stop the writing by returning false;
// a stopped writing leaves no file (nor replaces an older one).
bool ExportReportToPdf(const PreparedReport &report, const QString &path, QString *error = nullptr,
                       const PdfProgress &onPage = {});
// The same through the general painter and QPdfWriter: any font, five times slower.
bool PaintReportToPdf(const PreparedReport &report, const QString &path, QString *error = nullptr,
                      const PdfProgress &onPage = {});

// What LayoutReportToPdf did.
struct PdfLayoutResult {
    bool written = false;   // the file is in place
    bool stopped = false;   // the cancel flag or `ready` stopped the work; no file was written
    int pages = 0;
    QStringList warnings;   // template problems met laying it out
    QString error;          // the file could not be written
};

// Lays the template out over the data and writes each page into the PDF file as soon as it is
// laid out, so that the memory grows with one page and not with the document (the page count
// in texts that print it is filled in at the end). `ready` sees the report's head (styles,
// warnings) before the first page is written and may refuse it; `options.cancel` is looked at
// after every page. A report whose fonts our writer cannot embed is laid out whole and drawn
// through the painter. Stopped or failed, no file is left (nor an older one replaced).
PdfLayoutResult LayoutReportToPdf(const ReportTemplate &tpl, const ReportDataSet &data, const LayoutOptions &options,
                                  const QString &path, const std::function<bool(const PreparedReport &head)> &ready = {});
