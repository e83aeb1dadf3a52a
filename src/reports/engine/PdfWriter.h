#pragma once
// Our own PDF writer for prepared pages. The general painter route through QPdfWriter placed
// every glyph on its own and compressed ten times the content it needed (about 5 ms a page);
// here a text line is one string of glyph numbers, frame lines share one path, and the fonts
// are embedded once as subsets of their TrueType files, with their Unicode map so the text can
// be found and copied.
#include "reports/engine/PreparedReport.h"
#include <QString>
#include <functional>

// Hears of every page written (done, total); returning false stops the writing.
using PdfProgress = std::function<bool(int done, int total)>;

// Writes the pages into `path`. Returns false with `unsupported` set when a font of the report
// cannot be embedded this way (not a TrueType outline font, or a character the font lacks and
// Qt would take from another font): the caller then draws the pages the general way. Returns
// false with `error` set when the file cannot be written, or when `onPage` stopped the writing
// (then no file is left, nor an older one replaced).
bool WritePdfFile(const PreparedReport &report, const QString &path, bool *unsupported, QString *error,
                  const PdfProgress &onPage = {});
