#pragma once
// Text measuring and line breaking shared by the layout and every renderer (preview, printer,
// PDF), so a text breaks into the same lines wherever it is drawn. Everything is measured in
// "dots" of 1/720 inch with fonts sized in pixels of that unit; painters draw in dots and
// scale to their device.
#include "reports/engine/ReportTemplate.h"
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <vector>

constexpr double DotsPerInch = 720.0;
constexpr double DotsPerMm = DotsPerInch / 25.4;
constexpr double TextPaddingX = 0.6;  // mm between a text and its object's left and right edges
constexpr double TextPaddingY = 0.3;  // mm above and below

inline double MmToDots(double mm) { return mm * DotsPerMm; }
inline double DotsToMm(double dots) { return dots / DotsPerMm; }

QFont ReportFont(const ObjectStyle &style);

struct FontMeasure {
    QFont font;
    QFontMetricsF metrics;
    double spaceWidth;
    explicit FontMeasure(const QFont &f);
    // metrics.horizontalAdvance(text), remembered: the layout and every renderer measure the
    // same texts again, and shaping a text costs more than drawing it
    double Width(const QString &text) const;

private:
    mutable QHash<QString, double> m_widths;
};

// Breaks a text into the lines drawn within `widthMm`: at line feeds, and at blanks when
// `wrap` is on (a word longer than the line is cut). A blank between two digits does not
// break ("1 234.50" stays whole).
QStringList BreakTextLines(const FontMeasure &m, const QString &text, double widthMm, bool wrap);

// Height in mm that the lines of a text need, padding included.
double TextHeightMm(const FontMeasure &m, int lineCount);

// Where the lines of a text object are drawn, in dots from the page's top left corner: the
// one placement behind the preview, the printer and the PDF file.
struct TextPlacement {
    QStringList lines;
    std::vector<QPointF> starts;  // each line's left end on its baseline
    QRectF rect;                  // the object, in dots
    bool clip = false;            // the lines reach outside the object: draw them clipped to it
};
TextPlacement PlaceText(const FontMeasure &m, const QString &text, const QRectF &rectMm, const ObjectStyle &style);

// Caches the measures of each font used. The measures (and the widths they remember) are
// shared by every cache of one thread, so a report's renderers reuse what its layout measured.
class FontMeasureCache {
public:
    const FontMeasure &Get(const ObjectStyle &style);
private:
    QHash<QString, std::shared_ptr<FontMeasure>> m_cache;
};
