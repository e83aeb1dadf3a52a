#pragma once
// Our own PDF writer for prepared pages. The general painter route through QPdfWriter placed
// every glyph on its own and compressed ten times the content it needed (about 5 ms a page);
// here a text line is one string of glyph numbers, frame lines share one path, and the fonts
// are embedded once as subsets of their TrueType files, with their Unicode map so the text can
// be found and copied.
#include "reports/engine/PreparedReport.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Hears of every page written (done, total); returning false stops the writing.
using PdfProgress = std::function<bool(int done, int total)>;

// Writes the pages into `path`. Returns false with `unsupported` set when a font of the report
// cannot be embedded this way (not a TrueType outline font, or a character the font lacks and
// Qt would take from another font): the caller then draws the pages the general way. Returns
// false with `error` set when the file cannot be written, or when `onPage` stopped the writing
// (then no file is left, nor an older one replaced).
bool WritePdfFile(const PreparedReport &report, const QString &path, bool *unsupported, QString *error,
                  const PdfProgress &onPage = {});

// Writes a PDF page by page, as a layout hands its pages over (LayoutOptions::pageDone), so
// that a long report never holds more than one page. Texts that print the page count
// (TotalPagesMark) are held back and drawn at Finish, when the count is known. A writer
// destroyed or cancelled before Finish leaves no file (nor replaces an older one).
class PdfPageWriter {
public:
    PdfPageWriter();
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter &) = delete;
    PdfPageWriter &operator=(const PdfPageWriter &) = delete;

    // Opens the file for pages drawn with these styles (every style the pages will use). False
    // with `unsupported` set when a font cannot be embedded this way, or with `error` set when
    // the file cannot be written.
    bool Begin(const std::vector<ObjectStyle> &styles, const QString &path, bool *unsupported, QString *error);
    // False with `unsupported` set (and the file dropped) when a text needs a character its
    // font lacks.
    bool AddPage(const PreparedPage &page, bool *unsupported);
    // Writes what follows the pages and puts the file in place.
    bool Finish(const QString &title, bool *unsupported, QString *error);
    void Cancel();
    int PagesWritten() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    QString m_path;
};
