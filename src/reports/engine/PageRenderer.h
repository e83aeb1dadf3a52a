#pragma once
// Draws prepared pages with a QPainter: the one drawing routine behind the preview, the printer
// and the PDF file.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/PdfWriter.h"
#include "reports/engine/TextLayout.h"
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
