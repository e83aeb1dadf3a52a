#pragma once
// A report template as loaded from its XML file (Report/*.xml): page set-up, bands and the
// objects on them. Geometry is in millimetres, font sizes in points. The layout
// (ReportLayout) turns a template and the data sets of a run into prepared pages.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class PageOrientation { Portrait, Landscape };

struct PageSetup {
    PageOrientation orientation = PageOrientation::Portrait;
    double paperWidth = 210;   // A4, as seen in portrait
    double paperHeight = 297;
    double marginLeft = 15, marginTop = 10, marginRight = 10, marginBottom = 10;

    double PageWidth() const { return orientation == PageOrientation::Portrait ? paperWidth : paperHeight; }
    double PageHeight() const { return orientation == PageOrientation::Portrait ? paperHeight : paperWidth; }
    bool operator==(const PageSetup &) const = default;
};

// Frame sides of a text or rectangle object.
enum FrameSide : unsigned { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct ObjectStyle {
    QString fontFamily = "Liberation Sans";
    double fontSize = 9;  // points
    bool bold = false, italic = false, underline = false;
    QColor textColor = Qt::black;
    QColor fill;          // invalid: no fill
    unsigned frame = FrameNone;
    double frameWidth = 0.5;  // points
    QColor frameColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool operator==(const ObjectStyle &) const = default;
};

struct TemplateObject {
    enum class Kind { Text, Line, Rect };
    Kind kind = Kind::Text;
    QString name;
    int line = 0;         // where it stands in the template file (for messages)
    QRectF rect;          // within the band; a line runs from rect.topLeft() to rect.bottomRight()
    QString text;         // literal text with [expressions]
    ObjectStyle style;
    QString format;       // display format of the expressions: "#,##0.00", "dd.MM.yyyy", "0"
    bool hideZeros = false;
    QString visibleIf;    // condition; empty: always shown
    QString boldIf;       // condition; when true the text is bold
    QString italicIf;
    QString indent;       // expression: the object moves right by its value times indentStep
    double indentStep = 5;
    std::optional<bool> canGrow;       // default: true for text in a stretching band
    std::optional<bool> growToBottom;  // default: true when the object reaches the band's bottom
};

enum class BandKind {
    ReportTitle, PageHeader, ColumnHeader, ReportSummary, PageFooter,
    DataHeader, DataRow, DataFooter, GroupHeader, GroupFooter
};

struct TemplateBand {
    BandKind kind = BandKind::DataRow;
    QString name;
    int line = 0;  // in the template file
    double height = 0;
    bool stretch = false;
    bool startNewPage = false;       // begin a new page before the band (not on an empty page)
    bool repeatOnEveryPage = false;  // data and group headers: printed again at the top of each new page
    bool printOnFirstPage = true;    // page header and footer
    // Kept on one page with the band printed after it (headings, captions); data and group
    // headers keep with their first row unless the template says otherwise.
    std::optional<bool> keepWithNext;
    bool KeepsWithNext() const
    {
        return keepWithNext.value_or(kind == BandKind::DataHeader || kind == BandKind::GroupHeader);
    }
    QString visibleIf;
    // Text with [expressions]: each time the band is laid out it adds an entry of this text to
    // the report's outline. Entries of bands inside a group, a data header or a master row
    // (its detail bands) nest under the entry of that header or row.
    QString outline;
    std::vector<TemplateObject> objects;
};

struct TemplateGroup {
    QString condition;  // expression; a new group starts when its value changes
    std::optional<TemplateBand> header, footer;
};

// A data band: one row band per row of its data set, with optional header, footer, groups and
// detail bands. A detail band lists the rows of its data set whose detailField equals the
// master row's masterField.
struct TemplateDataBand {
    QString name;
    int line = 0;  // in the template file
    QString dataSet;
    QString masterField, detailField;  // detail bands only
    bool printIfEmpty = false;          // header and footer even without rows
    bool keepTogether = false;          // header, rows and footer on one page (when they fit on one)
    bool keepWithPrevious = false;      // with keepTogether: the band printed before goes along too
    TemplateBand row;
    std::vector<TemplateBand> moreRows;  // further bands of each row (kinds of rows by visibleIf)
    std::optional<TemplateBand> header, footer;
    std::vector<TemplateGroup> groups;  // outer first
    std::vector<TemplateDataBand> details;
};

struct ReportTemplate {
    QString name;
    QString title;  // what the user reads: preview caption, file name, PDF title
    PageSetup page;
    ObjectStyle defaultStyle;
    std::optional<TemplateBand> reportTitle, pageHeader, columnHeader, reportSummary, pageFooter;
    std::vector<TemplateDataBand> data;  // top-level (master) bands, printed one after another

    bool IsEmpty() const
    {
        return !reportTitle && !pageHeader && !columnHeader && !reportSummary && !pageFooter && data.empty();
    }
};
