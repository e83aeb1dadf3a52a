/*
 * Starts one offscreen QApplication for the whole test binary and gives the report tests helpers
 * to read back the files they write. ReadZipEntry pulls one entry out of a zip archive. ReadXlsx
 * uses it to read the shared strings, then the styles, then the first worksheet; that order
 * matters because cell values index the shared strings and cell styles index the per-style lists
 * built from styles.xml. The XlsxSheet lookups turn a cell's style index into a number format,
 * flag, border mask or alignment, giving an empty or zero answer for an index out of range.
 * RunTool and RunProgram start an outside program and collect its output.
 */
#include "ReportTestSupport.h"
#include "reports/xlsx/SheetWriter.h"
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QXmlStreamReader>
#include <clocale>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

// One application object for the whole binary: fonts need it and the preview is a widget.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The offscreen platform must be chosen before the QApplication is made, so the tests need
        // no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QApplication keeps references to them for its whole
        // life, beyond this function.
        static int argc = 1;
        static char name[] = "reports_tests";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        // The C locale, for Qt and for the C library alike, keeps number text the same on every
        // machine; for example 1.5 is written with a dot, not a comma.
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

// Registering during static initialisation makes gtest call SetUp before the first test and
// TearDown after the last; gtest owns the environment object.
[[maybe_unused]] ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

// Returns the entry's bytes, or an empty array when the archive cannot be opened or has no such
// entry; an empty entry looks the same as a missing one.
QByteArray ReadZipEntry(const QString &path, const QString &entry)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, entry.toUtf8().constData(), 0)) {
        // Reads in 64 KiB chunks until zip_fread returns 0 at the end or a negative value on
        // error, keeping what was read so far.
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, int(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

QString XlsxSheet::NumberFormat(const QString &cell) const
{
    int s = cells.value(cell).style;
    // An unknown cell name gives a default-built cell, and any style index outside the list gives
    // an empty string.
    return s >= 0 && s < numberFormatOfStyle.size() ? numberFormatOfStyle[s] : QString();
}

bool XlsxSheet::Flag(const std::vector<bool> &ofStyle, const QString &cell) const
{
    // ofStyle is one of the per-style bool lists, such as boldOfStyle or wrapOfStyle, so one
    // method answers for each flag.
    const int s = Style(cell);
    return s >= 0 && size_t(s) < ofStyle.size() && ofStyle[size_t(s)];
}

unsigned XlsxSheet::Borders(const QString &cell) const
{
    // The mask is the one built in ReadXlsx: 1 left, 2 right, 4 top, 8 bottom; for example 5 means
    // left and top.
    const int s = Style(cell);
    return s >= 0 && size_t(s) < bordersOfStyle.size() ? bordersOfStyle[size_t(s)] : 0;
}

QString XlsxSheet::Align(const QString &cell) const
{
    const int s = Style(cell);
    return s >= 0 && s < hAlignOfStyle.size() ? hAlignOfStyle[s] : QString();
}

XlsxSheet SaveAndReadXlsx(SheetWriter &sheet, const QString &path)
{
    QString error;
    // A failed save is recorded as a test failure, but the file is still read, so the returned
    // sheet then carries its own error.
    EXPECT_TRUE(sheet.Save(path, &error)) << error.toStdString();
    return ReadXlsx(path);
}

XlsxSheet ReadXlsx(const QString &path)
{
    XlsxSheet sheet;
    QStringList shared;
    {
        // Each si may hold several t runs, which are joined into one string; without the file the
        // list stays empty.
        QXmlStreamReader x(ReadZipEntry(path, "xl/sharedStrings.xml"));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") { inSi = true; current.clear(); }
            else if (x.isStartElement() && x.name() == u"t" && inSi) current += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si") { shared << current; inSi = false; }
        }
    }
    {
        QMap<int, QString> customFormats;
        QByteArray xml = ReadZipEntry(path, "xl/styles.xml");
        QXmlStreamReader x(xml);
        std::vector<bool> fontBold, fontItalic;
        std::vector<QString> fills;
        std::vector<unsigned> borders;
        // The section flags decide which list a font, fill or border child belongs to, since
        // elements such as b or fgColor are only meaningful inside their section.
        bool inFonts = false, inFills = false, inBorders = false, inXfs = false;
        unsigned currentBorder = 0;
        while (!x.atEnd()) {
            x.readNext();
            const auto n = x.name();
            if (x.isStartElement()) {
                if (n == u"numFmt") customFormats[x.attributes().value("numFmtId").toInt()] = x.attributes().value("formatCode").toString();
                else if (n == u"fonts") inFonts = true;
                else if (n == u"fills") inFills = true;
                else if (n == u"borders") inBorders = true;
                else if (n == u"cellXfs") inXfs = true;
                else if (inFonts && n == u"font") { fontBold.push_back(false); fontItalic.push_back(false); }
                else if (inFonts && n == u"b") fontBold.back() = true;
                else if (inFonts && n == u"i") fontItalic.back() = true;
                else if (inFills && n == u"fill") fills.push_back(QString());
                else if (inFills && n == u"fgColor") fills.back() = x.attributes().value("rgb").toString();
                else if (inBorders && n == u"border") currentBorder = 0;
                else if (inBorders && (n == u"left" || n == u"right" || n == u"top" || n == u"bottom")
                         && x.attributes().hasAttribute("style")) {
                    // A side counts only when it has a style attribute; left and bottom give 1|8 =
                    // 9. The mask is stored when the border element ends.
                    currentBorder |= n == u"left" ? 1u : n == u"right" ? 2u : n == u"top" ? 4u : 8u;
                } else if (inXfs && n == u"xf") {
                    int fmt = x.attributes().value("numFmtId").toInt();
                    // Custom formats are looked up first, id 0 becomes "General", and any other id
                    // becomes "builtin:N"; for example numFmtId 14 gives "builtin:14".
                    sheet.numberFormatOfStyle << (customFormats.contains(fmt) ? customFormats[fmt]
                                                  : fmt == 0 ? QString("General") : QString("builtin:%1").arg(fmt));
                    size_t font = x.attributes().value("fontId").toUInt();
                    size_t fill = x.attributes().value("fillId").toUInt();
                    size_t border = x.attributes().value("borderId").toUInt();
                    sheet.boldOfStyle.push_back(font < fontBold.size() && fontBold[font]);
                    sheet.italicOfStyle.push_back(font < fontItalic.size() && fontItalic[font]);
                    sheet.fillOfStyle.push_back(fill < fills.size() ? fills[fill] : QString());
                    sheet.bordersOfStyle.push_back(border < borders.size() ? borders[border] : 0);
                    // Wrap and alignment start empty; an alignment child of this xf then
                    // overwrites them through back().
                    sheet.wrapOfStyle.push_back(false);
                    sheet.hAlignOfStyle << QString();
                } else if (inXfs && n == u"alignment") {
                    sheet.wrapOfStyle.back() = x.attributes().value("wrapText") == u"1";
                    sheet.hAlignOfStyle.back() = x.attributes().value("horizontal").toString();
                }
            } else if (x.isEndElement()) {
                if (n == u"fonts") inFonts = false;
                else if (n == u"fills") inFills = false;
                else if (n == u"borders") inBorders = false;
                else if (n == u"cellXfs") inXfs = false;
                else if (inBorders && n == u"border") borders.push_back(currentBorder);
            }
        }
    }
    QByteArray xml = ReadZipEntry(path, "xl/worksheets/sheet1.xml");
    if (xml.isEmpty()) { sheet.error = "no sheet1.xml"; return sheet; }
    QXmlStreamReader x(xml);
    QString cellName;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const auto n = x.name();
        const auto a = x.attributes();
        // Each c element starts a cell, and the v and f elements after it are attached to that
        // cell through cellName.
        if (n == u"c") {
            cellName = a.value("r").toString();
            XlsxCell c;
            c.type = a.value("t").toString();
            c.style = a.value("s").toInt();
            sheet.cells[cellName] = c;
        } else if (n == u"v") {
            QString v = x.readElementText();
            auto &c = sheet.cells[cellName];
            // For type "s" the value is an index into the shared strings: v 3 gives the fourth
            // one, and an index out of range gives an empty string.
            c.value = c.type == "s" ? shared.value(v.toInt()) : v;
        } else if (n == u"f") {
            sheet.cells[cellName].formula = x.readElementText();
        } else if (n == u"mergeCell") {
            sheet.merges << a.value("ref").toString();
        } else if (n == u"pageMargins") {
            for (const char *m : {"left", "right", "top", "bottom"}) sheet.margins[m] = a.value(m).toDouble();
        } else if (n == u"pageSetup") {
            sheet.orientation = a.value("orientation").toString();
        } else if (n == u"row" && a.value("customHeight") == u"1") {
            sheet.rowHeights[a.value("r").toInt()] = a.value("ht").toDouble();
        } else if (n == u"col" && a.hasAttribute("width")) {
            // Each column of the min..max range gets the width, but only columns below 100 are
            // kept.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt() && c < 100; ++c)
                sheet.columnWidths[c] = a.value("width").toDouble();
        }
    }
    // ok reflects only the worksheet parse; errors while reading shared strings or styles are not
    // reported here.
    sheet.ok = !x.hasError();
    if (x.hasError()) sheet.error = x.errorString();
    return sheet;
}

QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Gives an empty string on a 60 s timeout, a nonzero exit code or a failed start, so empty
    // output looks the same as failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

ToolRun RunProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to five minutes, reports -1 when the process did not exit normally, and returns
    // both outputs whatever the outcome.
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
