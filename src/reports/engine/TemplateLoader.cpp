/*
 * Turns the XML text of a report template into a ReportTemplate in one forward pass of a
 * QXmlStreamReader. Run reads the Report root and hands each child element to a reader for that
 * element. Each reader takes its attributes first, then its objects and nested bands, writing into
 * the TemplateLoadResult the Parser was given. Recoverable problems (unknown elements or
 * attributes, outline on page bands) become warnings and reading goes on. Bad values throw
 * ParseError through Fail, and ParseReportTemplate turns that into the result's error. Every
 * message carries the reader's current line number.
 */
#include "reports/engine/TemplateLoader.h"
#include "platform/ProgramFile.h"
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

// The only exception Fail throws; ParseReportTemplate catches this type alone, so any other
// exception passes through it.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds a reference to the caller's TemplateLoadResult, so that result must outlive the Parser.
class Parser {
public:
    Parser(const QByteArray &xml, TemplateLoadResult &res) : m_xml(xml), m_res(res) {}

    // A later ReportTitle, PageHeader and the like replaces an earlier one of the same kind, while
    // every MasterData is appended in file order.
    void Run()
    {
        if (!m_xml.readNextStartElement()) Fail(QStringLiteral("пустой файл"));
        if (m_xml.name() != u"Report") Fail(QStringLiteral("корневой элемент должен быть Report"));
        auto &t = m_res.tpl;
        t.name = m_xml.attributes().value("name").toString();
        t.title = m_xml.attributes().value("title").toString();
        CheckAttributes({"name", "title"});
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == u"Page") ReadPage();
            else if (n == u"Style") { ReadStyleAttributes(t.defaultStyle); CheckAttributes(StyleAttributes()); m_xml.skipCurrentElement(); }
            else if (n == u"ReportTitle") t.reportTitle = ReadBand(BandKind::ReportTitle);
            else if (n == u"PageHeader") t.pageHeader = ReadBand(BandKind::PageHeader);
            else if (n == u"ColumnHeader") t.columnHeader = ReadBand(BandKind::ColumnHeader);
            else if (n == u"ReportSummary") t.reportSummary = ReadBand(BandKind::ReportSummary);
            else if (n == u"PageFooter") t.pageFooter = ReadBand(BandKind::PageFooter);
            else if (n == u"MasterData") t.data.push_back(ReadDataBand(false));
            else Unknown();
        }
        // readNextStartElement returns false both at the end of Report and on a malformed
        // document; hasError tells the two apart.
        if (m_xml.hasError()) Fail(m_xml.errorString());
    }

private:
    // Formats the message with the current line and unwinds out of Run, so nothing after a failing
    // check runs.
    [[noreturn]] void Fail(const QString &what)
    {
        throw ParseError(QStringLiteral("строка %1: %2").arg(m_xml.lineNumber()).arg(what).toStdString());
    }

    void Warn(const QString &what)
    {
        m_res.warnings << QStringLiteral("строка %1: %2").arg(m_xml.lineNumber()).arg(what);
    }

    // skipCurrentElement skips the whole subtree, so nothing nested inside an unknown element is
    // checked or warned about.
    void Unknown()
    {
        Warn(QStringLiteral("неизвестный элемент %1 пропущен").arg(m_xml.name().toString()));
        m_xml.skipCurrentElement();
    }

    void CheckAttributes(std::initializer_list<const char *> known) { CheckAttributes(QStringList(known.begin(), known.end())); }
    // Only warns. It reads the current token's attributes, so it must run while the reader still
    // stands on the start element, before its children are read.
    void CheckAttributes(const QStringList &known)
    {
        for (const auto &a : m_xml.attributes())
            if (!known.contains(a.name().toString()))
                Warn(QStringLiteral("неизвестный атрибут %1 элемента %2").arg(a.name().toString(), m_xml.name().toString()));
    }

    QString Attr(const char *name) const { return m_xml.attributes().value(name).toString(); }
    bool Has(const char *name) const { return m_xml.attributes().hasAttribute(name); }

    double Number(const char *name, double def)
    {
        if (!Has(name)) return def;
        bool ok = false;
        double v = Attr(name).trimmed().toDouble(&ok);
        if (!ok) Fail(QStringLiteral("атрибут %1: ожидается число, а не \"%2\"").arg(name, Attr(name)));
        return v;
    }

    // Case-insensitive after trimming, so "Yes" and " 1 " are true; any other spelling fails.
    bool Bool(const char *name, bool def)
    {
        if (!Has(name)) return def;
        QString v = Attr(name).trimmed().toLower();
        if (v == "true" || v == "1" || v == "yes") return true;
        if (v == "false" || v == "0" || v == "no") return false;
        Fail(QStringLiteral("атрибут %1: ожидается true или false, а не \"%2\"").arg(name, Attr(name)));
    }

    // An empty value or "none" gives an invalid QColor, which for fill means no fill; anything
    // QColor::fromString rejects fails.
    QColor Color(const char *name, const QColor &def)
    {
        if (!Has(name)) return def;
        QString v = Attr(name).trimmed();
        if (v.isEmpty() || v == "none") return QColor();
        QColor c = QColor::fromString(v);
        if (!c.isValid()) Fail(QStringLiteral("атрибут %1: неизвестный цвет \"%2\"").arg(name, v));
        return c;
    }

    // Only the attributes present replace the current set-up, starting from the PageSetup
    // defaults.
    void ReadPage()
    {
        auto &p = m_res.tpl.page;
        if (Has("orientation")) {
            QString o = Attr("orientation").toLower();
            if (o == "portrait") p.orientation = PageOrientation::Portrait;
            else if (o == "landscape") p.orientation = PageOrientation::Landscape;
            else Fail(QStringLiteral("orientation: portrait или landscape"));
        }
        p.paperWidth = Number("paperWidth", p.paperWidth);
        p.paperHeight = Number("paperHeight", p.paperHeight);
        p.marginLeft = Number("marginLeft", p.marginLeft);
        p.marginTop = Number("marginTop", p.marginTop);
        p.marginRight = Number("marginRight", p.marginRight);
        p.marginBottom = Number("marginBottom", p.marginBottom);
        // Checked after all numbers are read. A 40 mm side fails; margins are not checked here.
        if (p.paperWidth < 50 || p.paperHeight < 50) Fail(QStringLiteral("слишком маленький лист"));
        CheckAttributes({"orientation", "paperWidth", "paperHeight", "marginLeft", "marginTop", "marginRight", "marginBottom"});
        m_xml.skipCurrentElement();
    }

    static QStringList StyleAttributes()
    {
        return {"font", "size", "bold", "italic", "underline", "color", "fill", "frame", "frameWidth",
                "frameColor", "align", "valign", "wrap"};
    }

    void ReadStyleAttributes(ObjectStyle &s)
    {
        if (Has("font")) s.fontFamily = Attr("font");
        s.fontSize = Number("size", s.fontSize);
        // A size of 0 or 250 fails, whether it came from the attribute or was inherited.
        if (s.fontSize <= 0 || s.fontSize > 200) Fail(QStringLiteral("недопустимый размер шрифта"));
        s.bold = Bool("bold", s.bold);
        s.italic = Bool("italic", s.italic);
        s.underline = Bool("underline", s.underline);
        s.textColor = Color("color", s.textColor);
        // color="none" would leave text without a colour, so it falls back to black; fill and
        // frame colour may stay invalid.
        if (!s.textColor.isValid()) s.textColor = Qt::black;
        s.fill = Color("fill", s.fill);
        if (Has("frame")) s.frame = ParseFrame(Attr("frame"));
        s.frameWidth = Number("frameWidth", s.frameWidth);
        s.frameColor = Color("frameColor", s.frameColor);
        if (Has("align")) {
            QString a = Attr("align").toLower();
            if (a == "left") s.hAlign = HAlign::Left;
            else if (a == "center") s.hAlign = HAlign::Center;
            else if (a == "right") s.hAlign = HAlign::Right;
            else Fail(QStringLiteral("align: left, center или right"));
        }
        if (Has("valign")) {
            QString a = Attr("valign").toLower();
            if (a == "top") s.vAlign = VAlign::Top;
            else if (a == "center") s.vAlign = VAlign::Center;
            else if (a == "bottom") s.vAlign = VAlign::Bottom;
            else Fail(QStringLiteral("valign: top, center или bottom"));
        }
        s.wordWrap = Bool("wrap", s.wordWrap);
    }

    // Ors the named sides together: "left, bottom" gives 1|8 = 9. "none" and an empty text add
    // nothing, and repeated sides do no harm.
    unsigned ParseFrame(const QString &text)
    {
        unsigned f = FrameNone;
        for (const QString &part : text.split(',', Qt::SkipEmptyParts)) {
            QString p = part.trimmed().toLower();
            if (p == "all") f |= FrameAll;
            else if (p == "none") {}
            else if (p == "left") f |= FrameLeft;
            else if (p == "top") f |= FrameTop;
            else if (p == "right") f |= FrameRight;
            else if (p == "bottom") f |= FrameBottom;
            else Fail(QStringLiteral("frame: all, none или список из left, top, right, bottom"));
        }
        return f;
    }

    // Text and rectangles need all four attributes; a line may leave out width and height, which
    // then default to 0. A line with width 0 is vertical.
    QRectF Geometry(bool line)
    {
        for (const char *a : {"left", "top", "width", "height"})
            if (!Has(a) && !(line && (QByteArray(a) == "width" || QByteArray(a) == "height")))
                Fail(QStringLiteral("у объекта нет атрибута %1").arg(a));
        QRectF r(Number("left", 0), Number("top", 0), Number("width", 0), Number("height", 0));
        // Lines skip this check because their rect is two end points, not a box.
        if (!line && (r.width() <= 0 || r.height() <= 0)) Fail(QStringLiteral("ширина и высота объекта должны быть больше нуля"));
        return r;
    }

    TemplateObject ReadObject(TemplateObject::Kind kind)
    {
        TemplateObject o;
        o.kind = kind;
        o.line = int(m_xml.lineNumber());
        // Copies the default style as it stands now, so a Style element placed after a band does
        // not reach that band's objects.
        o.style = m_res.tpl.defaultStyle;
        o.name = Attr("name");
        o.rect = Geometry(kind == TemplateObject::Kind::Line);
        QStringList known = {"name", "left", "top", "width", "height", "visibleIf"};
        o.visibleIf = Attr("visibleIf");
        if (kind == TemplateObject::Kind::Text) {
            ReadStyleAttributes(o.style);
            known << StyleAttributes() << QStringList{"format", "hideZeros", "boldIf", "italicIf", "indent", "indentStep", "canGrow", "growToBottom"};
            o.format = Attr("format");
            o.hideZeros = Bool("hideZeros", false);
            o.boldIf = Attr("boldIf");
            o.italicIf = Attr("italicIf");
            o.indent = Attr("indent");
            o.indentStep = Number("indentStep", o.indentStep);
            if (Has("canGrow")) o.canGrow = Bool("canGrow", true);
            if (Has("growToBottom")) o.growToBottom = Bool("growToBottom", true);
            CheckAttributes(known);
            // The element text is read only after the attributes, because the reader moves past
            // the start element. A child element inside Text makes the reader fail, and this turns
            // into Fail. The reader stops on the end element, so no skip is needed.
            o.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            if (m_xml.hasError()) Fail(m_xml.errorString());
            return o;
        }
        // lines and rectangles take their pen from the frame settings
        o.style.frame = kind == TemplateObject::Kind::Rect ? FrameAll : FrameNone;
        o.style.fill = QColor();
        if (Has("frame")) o.style.frame = ParseFrame(Attr("frame"));
        o.style.frameWidth = Number("lineWidth", o.style.frameWidth);
        o.style.frameColor = Color("color", o.style.frameColor);
        // Only a rectangle can be filled; a line's fill stays invalid from the reset above.
        if (kind == TemplateObject::Kind::Rect) o.style.fill = Color("fill", QColor());
        if (Has("growToBottom")) o.growToBottom = Bool("growToBottom", true);
        known << QStringList{"lineWidth", "color", "growToBottom"};
        if (kind == TemplateObject::Kind::Rect) known << QStringList{"fill", "frame"};
        CheckAttributes(known);
        m_xml.skipCurrentElement();
        return o;
    }

    // Reads the band attributes; objects and, for data bands, the child bands follow.
    void ReadBandAttributes(TemplateBand &b, QStringList extra = {})
    {
        b.name = Attr("name");
        b.line = int(m_xml.lineNumber());
        b.height = Number("height", 0);
        if (b.height < 0) Fail(QStringLiteral("высота полосы не может быть отрицательной"));
        b.stretch = Bool("stretch", false);
        b.startNewPage = Bool("startNewPage", false);
        b.repeatOnEveryPage = Bool("repeatOnEveryPage", false);
        b.printOnFirstPage = Bool("printOnFirstPage", true);
        b.visibleIf = Attr("visibleIf");
        b.outline = Attr("outline");
        if (Has("keepWithNext")) b.keepWithNext = Bool("keepWithNext", false);
        CheckAttributes(QStringList{"name", "height", "stretch", "startNewPage", "repeatOnEveryPage", "printOnFirstPage", "visibleIf",
                                    "outline", "keepWithNext"} + extra);
    }

    // Returns false without consuming anything when the element is not an object, so the caller
    // can try its own element names.
    bool ReadObjectElement(TemplateBand &b)
    {
        const auto n = m_xml.name();
        if (n == u"Text") b.objects.push_back(ReadObject(TemplateObject::Kind::Text));
        else if (n == u"Line") b.objects.push_back(ReadObject(TemplateObject::Kind::Line));
        else if (n == u"Rect") b.objects.push_back(ReadObject(TemplateObject::Kind::Rect));
        else return false;
        return true;
    }

    TemplateBand ReadBand(BandKind kind)
    {
        TemplateBand b;
        b.kind = kind;
        ReadBandAttributes(b);
        // bands that start or end every page are no headings of the report
        if (!b.outline.isEmpty() && (kind == BandKind::PageHeader || kind == BandKind::PageFooter || kind == BandKind::ColumnHeader)) {
            Warn(QStringLiteral("атрибут outline элемента %1 не действует").arg(m_xml.name().toString()));
            b.outline.clear();
        }
        // Every child other than Text, Line or Rect is skipped with a warning.
        while (m_xml.readNextStartElement())
            if (!ReadObjectElement(b)) Unknown();
        return b;
    }

    // The MasterData or DetailData element doubles as the row band: its band attributes and direct
    // object children belong to row.
    TemplateDataBand ReadDataBand(bool detail)
    {
        // Each level of detail bands is a level of recursion here and in the layout: a limit far
        // above any real template (two or three levels) keeps a broken file from crashing the program.
        struct Depth {
            int &d;
            explicit Depth(int &depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(m_depth);
        // A top-level MasterData is depth 1, and each DetailData adds one.
        if (m_depth > MaxTemplateDataNesting)
            Fail(QStringLiteral("полосы данных вложены глубже %1 уровней").arg(MaxTemplateDataNesting));
        TemplateDataBand d;
        d.name = Attr("name");
        d.line = int(m_xml.lineNumber());
        d.dataSet = Attr("dataSet");
        if (d.dataSet.isEmpty()) Fail(QStringLiteral("у полосы данных нет атрибута dataSet"));
        d.printIfEmpty = Bool("printIfEmpty", false);
        d.keepTogether = Bool("keepTogether", false);
        d.keepWithPrevious = Bool("keepWithPrevious", false);
        QStringList extra = {"dataSet", "printIfEmpty", "keepTogether", "keepWithPrevious"};
        if (detail) {
            d.masterField = Attr("masterField");
            d.detailField = Attr("detailField");
            if (d.masterField.isEmpty() || d.detailField.isEmpty())
                Fail(QStringLiteral("у подчиненной полосы должны быть masterField и detailField"));
            extra << "masterField" << "detailField";
        }
        d.row.kind = BandKind::DataRow;
        ReadBandAttributes(d.row, extra);
        // The row takes the data band's name, which was read from the same name attribute.
        d.row.name = d.name;
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            // Objects are tried first, so a Text directly inside the data band goes to the row
            // band, not to a header.
            if (ReadObjectElement(d.row)) continue;
            if (n == u"Header") { d.header = ReadBand(BandKind::DataHeader); }
            else if (n == u"Row") d.moreRows.push_back(ReadBand(BandKind::DataRow));
            else if (n == u"Footer") { d.footer = ReadBand(BandKind::DataFooter); }
            else if (n == u"Group") d.groups.push_back(ReadGroup());
            else if (n == u"DetailData") d.details.push_back(ReadDataBand(true));
            else Unknown();
        }
        return d;
    }

    TemplateGroup ReadGroup()
    {
        TemplateGroup g;
        g.condition = Attr("condition");
        // A condition made only of spaces fails as well.
        if (g.condition.trimmed().isEmpty()) Fail(QStringLiteral("у группы нет атрибута condition"));
        CheckAttributes({"condition"});
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == u"Header") g.header = ReadBand(BandKind::GroupHeader);
            else if (n == u"Footer") g.footer = ReadBand(BandKind::GroupFooter);
            else Unknown();
        }
        return g;
    }

    QXmlStreamReader m_xml;
    TemplateLoadResult &m_res;
    // Current nesting of data bands during reading; kept by the Depth guard in ReadDataBand.
    int m_depth = 0;
};

} // namespace

QString ReportTemplateFolder()
{
    return ProgramDataPath(QStringLiteral("Report"));
}

QString ReportTemplatePath(const QString &templateName)
{
    // The template name gets ".xml" and is placed in the Report folder: "Sales" becomes
    // Report/Sales.xml inside the program data path.
    return QDir(ReportTemplateFolder()).filePath(templateName + ".xml");
}

// found is true even when parsing fails. On error the half-read template is replaced by an empty
// one, but the warnings gathered up to the failure are kept.
TemplateLoadResult ParseReportTemplate(const QByteArray &xml)
{
    TemplateLoadResult res;
    res.found = true;
    try {
        Parser(xml, res).Run();
    } catch (const ParseError &e) {
        res.error = QString::fromStdString(e.what());
        res.tpl = ReportTemplate();
    }
    return res;
}

TemplateLoadResult LoadReportTemplate(const QString &path)
{
    QFile f(path);
    // A missing file gives a default-constructed result with no error text; found is not set here.
    if (!f.exists()) return {};
    // A file that exists but cannot be opened counts as found, with the QFile error as its
    // message.
    if (!f.open(QIODevice::ReadOnly)) {
        TemplateLoadResult res;
        res.found = true;
        res.error = f.errorString();
        return res;
    }
    TemplateLoadResult res = ParseReportTemplate(f.readAll());
    // Only parse errors get the path in front; the warnings keep line numbers alone.
    if (!res.error.isEmpty()) res.error = QDir::toNativeSeparators(path) + ", " + res.error;
    return res;
}
