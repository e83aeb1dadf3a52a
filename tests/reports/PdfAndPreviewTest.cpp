/*
 * Exercises PDF export and the preview window over reports built from a small template, checking
 * the written files with the command-line tools pdftotext, pdfinfo and pdffonts, run through
 * RunTool. The export tests compare three writers. ExportReportToPdf writes a finished report.
 * LayoutReportToPdf writes pages as the layout produces them. The engine's own WritePdfFile is
 * checked word box by word box against PaintReportToPdf. The preview tests drive ReportPreview
 * directly: editing by double click, paging, finding, saving and opening, page setup and printing,
 * and the empty or faulty template cases. Modal dialogs are answered by lambdas queued on a
 * zero-delay timer before the call that opens them, because that call does not return until the
 * dialog closes.
 */
#include "ReportTestSupport.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/PdfWriter.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <memory>
#include "reports/preview/ReportPreview.h"
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <gtest/gtest.h>

namespace {

// The tests depend on several parts of this landscape template: the names MemoName and LineUnder,
// the [Date] in the title, and the footer "Лист [Page] из [TotalPages]", which they look for in
// the written files.
const char *SimpleXml = R"(<Report name="Список">
  <Page orientation="landscape"/>
  <ReportTitle height="10">
    <Text name="MemoTitle" left="0" top="0" width="200" height="8" size="12" bold="true">Список подразделений на [Date]</Text>
  </ReportTitle>
  <ColumnHeader height="6">
    <Text name="MemoHead" left="0" top="0" width="120" height="6" frame="all" fill="#e0e0e0">Наименование</Text>
    <Rect name="RectHead" left="120" top="0" width="40" height="6"/>
  </ColumnHeader>
  <MasterData dataSet="frxDSetDepReport" height="6">
    <Text name="MemoName" left="0" top="0" width="120" height="6" frame="left,right">[frxDSetDepReport.DEP_DEF_FULL]</Text>
    <Line name="LineUnder" left="0" top="5.5" width="160" height="0"/>
  </MasterData>
  <PageFooter height="6"><Text name="MemoPage" left="0" top="0" width="100" height="6">Лист [Page] из [TotalPages]</Text></PageFooter>
</Report>)";

// Today is fixed so that the title always reads 29.02.2024. The row count sets the page count: 80
// rows are asserted to give at least 2 pages, and 90 rows at least 3.
PreparedReport MakeReport(int rows)
{
    auto loaded = ParseReportTemplate(SimpleXml);
    EXPECT_TRUE(loaded.error.isEmpty());
    ReportDataSet data;
    auto *t = data.AddTable("frxDSetDepReport", {"DEP_DEF_FULL"});
    for (int i = 1; i <= rows; ++i) t->Append({Value(QStringLiteral("Хирургическое отделение №%1 (ёЁ)").arg(i))});
    LayoutOptions opt;
    opt.today = QDate(2024, 2, 29);
    return LayoutReport(loaded.tpl, data, opt);
}

// Answers the next modal input box with `text`, or cancels it when `text` is null.
void AnswerNextInputBox(const QString &text, QString *caption, QString *label, QString *shown)
{
    // The zero-delay timer fires only once the event loop turns, which happens inside the modal
    // dialog's own loop, so this must be called before the click that opens it. The out pointers
    // must still be valid when it fires.
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // If the click opened no input dialog, the out strings are left untouched; the "does not
        // react" cases rely on this.
        if (!dlg) return;
        *caption = dlg->windowTitle();
        *label = dlg->labelText();
        *shown = dlg->textValue();
        // A null string cancels, while an empty but non-null one would be entered as an empty
        // text.
        if (text.isNull()) dlg->reject();
        else {
            dlg->setTextValue(text);
            dlg->accept();
        }
    });
}

} // namespace

TEST(PdfExport, TextReadsBackInCyrillic)
{
    PreparedReport rep = MakeReport(80);
    ASSERT_GE(rep.PageCount(), 2);
    QTemporaryDir dir;
    // The Cyrillic file name also exercises non-ASCII paths.
    QString pdf = dir.filePath("список.pdf");
    QString err;
    ASSERT_TRUE(ExportReportToPdf(rep, pdf, &err)) << err.toStdString();
    // "-layout" keeps each printed line together, so a whole row such as "Хирургическое отделение
    // №1 (ёЁ)" can be matched.
    QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains("Список подразделений на 29.02.2024"));
    EXPECT_TRUE(text.contains("Хирургическое отделение №1 (ёЁ)"));
    EXPECT_TRUE(text.contains("Хирургическое отделение №80 (ёЁ)"));
    EXPECT_TRUE(text.contains(QStringLiteral("Лист 2 из %1").arg(rep.PageCount())));
    QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(rep.PageCount())))) << info.toStdString();
    // A4 landscape in points: 297 mm / 25.4 × 72 ≈ 841.9, shown as 842, and 210 mm gives ≈ 595.3,
    // shown as 595.
    EXPECT_TRUE(info.contains("842 x 595 pts (A4)")) << info.toStdString();  // landscape

    // an unwritable place is an error, not a silent nothing
    EXPECT_FALSE(ExportReportToPdf(rep, dir.filePath("no/such/folder/x.pdf"), &err));
    // A failed export must also fill the error text.
    EXPECT_FALSE(err.isEmpty());
}

// Pages written into the file as the layout hands them over make the same document as the whole
// report written at once (the page count of "Лист 2 из N" filled in at the end); stopped, they
// leave no file.
TEST(PdfExport, PagesWrittenAsTheyAreLaidOutMakeTheSameDocument)
{
    auto loaded = ParseReportTemplate(SimpleXml);
    ReportDataSet data;
    auto *t = data.AddTable("frxDSetDepReport", {"DEP_DEF_FULL"});
    for (int i = 1; i <= 200; ++i) t->Append({Value(QStringLiteral("Хирургическое отделение №%1 (ёЁ)").arg(i))});
    LayoutOptions opt;
    opt.today = QDate(2024, 2, 29);
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.pdf"), streamed = dir.filePath("streamed.pdf");
    const PreparedReport rep = LayoutReport(loaded.tpl, data, opt);
    ASSERT_GE(rep.PageCount(), 5);
    ASSERT_TRUE(ExportReportToPdf(rep, whole));
    // The result carries written, pages, stopped and error; r.pages must match the page count of
    // the report laid out at once.
    const PdfLayoutResult r = LayoutReportToPdf(loaded.tpl, data, opt, streamed);
    ASSERT_TRUE(r.written) << r.error.toStdString();
    EXPECT_EQ(r.pages, rep.PageCount());
    const QString text = RunTool("pdftotext", {"-layout", streamed, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Лист 2 из %1").arg(rep.PageCount()))) << text.left(400).toStdString();
    // Identical extracted text means the total page count, which is unknown while pages are still
    // being written, was filled in the same way as in the whole-report export.
    EXPECT_EQ(text, RunTool("pdftotext", {"-layout", whole, "-"}));

    // refused before the first page, or cancelled on the way: no file
    const QString none = dir.filePath("none.pdf");
    // A callback that returns false, here from its first call, stops the export.
    EXPECT_TRUE(LayoutReportToPdf(loaded.tpl, data, opt, none, [](const PreparedReport &) { return false; }).stopped);
    EXPECT_FALSE(QFile::exists(none));
    // The flag is already set when the call starts, so the layout is cancelled before it finishes.
    std::atomic<bool> cancel{true};
    opt.cancel = &cancel;
    const PdfLayoutResult c = LayoutReportToPdf(loaded.tpl, data, opt, none);
    EXPECT_TRUE(c.stopped);
    EXPECT_FALSE(c.written);
    // Only the two earlier files remain, so neither stopped run left a file or a leftover
    // temporary file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"streamed.pdf", "whole.pdf"}));
}

// Embedded subsets carry the six-letter tag before their name, so a reader knows them for
// subsets; the tag follows the glyphs kept, so two different subsets of one font differ.
TEST(PdfExport, EmbeddedFontsAreTaggedSubsets)
{
    QTemporaryDir dir;
    const QString few = dir.filePath("few.pdf"), many = dir.filePath("many.pdf");
    ASSERT_TRUE(ExportReportToPdf(MakeReport(1), few));
    ASSERT_TRUE(ExportReportToPdf(MakeReport(80), many));
    // One map from font name to subset tag for each of the two files.
    std::map<QString, QString> tagOf[2];  // font name -> tag, in each file
    int file = 0;
    for (const QString &pdf : {few, many}) {
        const QStringList lines = RunTool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 2) << pdf.toStdString();
        // The first two lines of the pdffonts output are the column heading and its underline.
        for (const QString &line : lines.mid(2)) {  // after the two heading lines
            const QStringList f = line.split(' ', Qt::SkipEmptyParts);
            ASSERT_GE(f.size(), 7) << line.toStdString();
            // A subset name is six capital letters, a plus sign, then the font name.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+$")).match(f[0]).hasMatch()) << line.toStdString();
            // name, type (two words), encoding, then emb sub uni
            EXPECT_EQ(f.mid(f.size() - 5, 3), QStringList({"yes", "yes", "yes"})) << line.toStdString();
            // the sizes of one font share its one subset
            const QString name = f[0].mid(7), tag = f[0].left(6);
            // The same font may be listed more than once in a file; each listing must carry the
            // same tag.
            EXPECT_TRUE(!tagOf[file].count(name) || tagOf[file][name] == tag) << line.toStdString();
            tagOf[file][name] = tag;
        }
        ++file;
    }
    // the body font holds more digits in the longer report: another subset, another tag
    ASSERT_FALSE(tagOf[0].empty());
    // Only fonts present in both files are compared. With 80 rows the body prints every digit,
    // while one row prints only a few, so its subset differs.
    int differ = 0;
    for (const auto &[name, tag] : tagOf[0])
        if (tagOf[1].count(name) && tagOf[1][name] != tag) ++differ;
    EXPECT_GT(differ, 0);
}

// Pages with every kind of drawing the engine does: fonts of several sizes and faces, wrapped,
// aligned, clipped and underlined text, fills, frames, lines, and pages of both orientations.
PreparedReport MixedPages(const QString &extraText = {})
{
    // Every style goes through rep.AddStyle, and objects refer to it by the returned 16-bit index.
    PreparedReport rep;
    rep.name = QStringLiteral("Проба");
    auto style = [&](double size, bool bold, bool italic, bool underline, HAlign h, VAlign v, bool wrap, unsigned frame,
                     QColor fill = {}) {
        ObjectStyle s;
        s.fontSize = size;
        s.bold = bold;
        s.italic = italic;
        s.underline = underline;
        s.hAlign = h;
        s.vAlign = v;
        s.wordWrap = wrap;
        s.frame = frame;
        s.fill = fill;
        // Bold styles also get a colour, so coloured text is covered as well.
        s.textColor = bold ? QColor("#1f3fa8") : QColor(Qt::black);
        return rep.AddStyle(s);
    };
    const uint16_t plain = style(9, false, false, false, HAlign::Left, VAlign::Top, true, FrameAll);
    const uint16_t right = style(7.5, false, false, false, HAlign::Right, VAlign::Center, true, FrameLeft | FrameBottom);
    const uint16_t centre = style(12, true, false, false, HAlign::Center, VAlign::Bottom, true, FrameNone, QColor("#e8e8e8"));
    const uint16_t heading = style(9, true, true, true, HAlign::Left, VAlign::Center, true, FrameAll, QColor("#fff3a0"));
    const uint16_t clipped = style(10, false, true, false, HAlign::Left, VAlign::Top, false, FrameTop | FrameRight);
    auto text = [](uint16_t st, QRectF r, QString t) {
        PreparedObject o;
        o.style = st;
        o.rect = r;
        o.text = std::move(t);
        return o;
    };
    for (int p = 0; p < 3; ++p) {
        PreparedPage page;
        // Swapping the default sizes turns the second page, index 1, landscape; pdfinfo later
        // expects 842 x 595 for page 2 and 595 x 842 for page 3.
        if (p == 1) std::swap(page.width, page.height);  // landscape between portrait pages
        // The rows start at y = 32 mm: 10 for the title, plus 14 to the heading, plus 8.
        double y = 10;
        page.objects.push_back(text(centre, {10, y, 180, 12}, QStringLiteral("Организационно-штатный список, лист %1").arg(p + 1)));
        y += 14;
        page.objects.push_back(text(heading, {10, y, 180, 7}, QStringLiteral("01.1 Бухгалтерия — «отдел» №%1").arg(p)));
        y += 8;
        // Twelve rows of 12 mm fill y = 32 to 176, leaving y at 176 after the loop, where the
        // extra text goes.
        for (int r = 0; r < 12; ++r, y += 12) {
            page.objects.push_back(text(plain, {10, y, 60, 12},
                                        QStringLiteral("Медицинская сестра палатная (постовая) хирургического отделения %1 ёЁ").arg(r)));
            page.objects.push_back(text(right, {70, y, 30, 12}, QStringLiteral("%1 234.50").arg(r * 7)));
            // The long text in a 25 × 5 mm box with wrapping off is the clipped case.
            page.objects.push_back(text(clipped, {100, y, 25, 5}, QStringLiteral("Текст, которому тесно в ячейке: %1").arg(r)));
            PreparedObject line;
            line.kind = PreparedObject::Kind::Line;
            line.style = plain;
            line.rect = QRectF(10, y + 11.5, 180, 0);
            page.objects.push_back(line);
        }
        // Only when it is given: the extra text lets a test add a glyph the report font lacks.
        if (!extraText.isEmpty()) page.objects.push_back(text(plain, {10, y, 100, 8}, extraText));
        rep.pages.push_back(page);
    }
    return rep;
}

// Pages and words with their boxes (points) as a PDF reader finds them.
std::vector<std::pair<QString, std::vector<double>>> WordBoxes(const QString &pdf)
{
    // Each entry is "page " or "word <text>" with the numeric attributes of that tag in order: the
    // page size, or the word's corners.
    std::vector<std::pair<QString, std::vector<double>>> out;
    // Captures the tag name, its attributes, and the text up to the next '<'.
    static const QRegularExpression re(QStringLiteral(R"re(<(page|word) ([^>]*)>([^<]*))re"));
    // Only attributes with plain numeric values are kept.
    static const QRegularExpression num(QStringLiteral(R"re((\w+)="([0-9.]+)")re"));
    auto it = re.globalMatch(RunTool("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        std::vector<double> box;
        auto n = num.globalMatch(m.captured(2));
        while (n.hasNext()) box.push_back(n.next().captured(2).toDouble());
        out.emplace_back(m.captured(1) + ' ' + m.captured(3), box);
    }
    return out;
}

TEST(PdfExport, OwnWriterPutsTheTextWhereThePainterDoes)
{
    const PreparedReport rep = MixedPages();
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.pdf"), painted = dir.filePath("painted.pdf");
    // Starting from true lets the test see WritePdfFile clear the flag.
    bool unsupported = true;
    QString err;
    ASSERT_TRUE(WritePdfFile(rep, ours, &unsupported, &err)) << err.toStdString();
    EXPECT_FALSE(unsupported);
    ASSERT_TRUE(PaintReportToPdf(rep, painted, &err)) << err.toStdString();
    // Three extraction modes of pdftotext: layout, raw, and the default reading order.
    for (const QStringList &mode : {QStringList{"-layout"}, QStringList{"-raw"}, QStringList{}}) {
        const QString a = RunTool("pdftotext", mode + QStringList{ours, "-"}), b = RunTool("pdftotext", mode + QStringList{painted, "-"});
        EXPECT_TRUE(a.contains(QStringLiteral("01.1 Бухгалтерия — «отдел» №2"))) << a.toStdString();
        EXPECT_EQ(a, b) << mode.join(' ').toStdString();
    }
    const auto a = WordBoxes(ours), b = WordBoxes(painted);
    EXPECT_GT(a.size(), 300u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].first.toStdString(), b[i].first.toStdString()) << i;
        ASSERT_EQ(a[i].second.size(), b[i].second.size());
        // the same place to a two-hundredth of a point
        for (size_t k = 0; k < a[i].second.size(); ++k) EXPECT_NEAR(a[i].second[k], b[i].second[k], 0.005) << a[i].first.toStdString();
    }
    // The -f and -l options make pdfinfo print each page's size, which shows the landscape middle
    // page.
    const QString info = RunTool("pdfinfo", {"-f", "1", "-l", "3", ours});
    EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+2 size:\\s+842 x 595 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+3 size:\\s+595 x 842 pts"))) << info.toStdString();

    // a report without pages gives one empty page, as through the painter
    const QString empty = dir.filePath("empty.pdf");
    // A report with no pages still produces a one-page file.
    ASSERT_TRUE(WritePdfFile(PreparedReport(), empty, &unsupported, &err));
    EXPECT_TRUE(RunTool("pdfinfo", {empty}).contains(QRegularExpression("Pages:\\s+1\\n")));
}

TEST(PdfExport, TextItsFontLacksGoesThroughThePainter)
{
    // the painter takes a glyph the report font lacks from another font; our writer cannot
    const PreparedReport rep = MixedPages(QStringLiteral("Знак ⅏ и ещё текст"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("x.pdf");
    // Starting from false lets the test see the flag being set.
    bool unsupported = false;
    QString err;
    EXPECT_FALSE(WritePdfFile(rep, pdf, &unsupported, &err));
    EXPECT_TRUE(unsupported);
    // A refused write must not leave a partial file behind.
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The general export still succeeds with the same text.
    ASSERT_TRUE(ExportReportToPdf(rep, pdf, &err)) << err.toStdString();
    EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains(QStringLiteral("и ещё текст")));
}

TEST(ReportPreview, DoubleClickEditsOnlyThePreparedPage)
{
    PreparedReport rep = MakeReport(5);
    ReportPreview preview(rep);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto *view = preview.PageView();

    // The objects are found in the preview's own copy of the report; the checks below read that
    // copy again through Report().
    const auto &objs = preview.Report().pages[0].objects;
    int nameIndex = -1, lineIndex = -1;
    for (int i = 0; i < int(objs.size()); ++i) {
        // Only the first MemoName and the first LineUnder on page 0 are kept.
        if (objs[size_t(i)].name == "MemoName" && nameIndex < 0) nameIndex = i;
        if (objs[size_t(i)].name == "LineUnder" && lineIndex < 0) lineIndex = i;
    }
    ASSERT_GE(nameIndex, 0);
    ASSERT_GE(lineIndex, 0);
    const QString original = objs[size_t(nameIndex)].text;
    auto clickAt = [&](QPointF mm) {
        // ToWidget maps a point in millimetres on the page to widget pixels.
        QPoint at = view->ToWidget(mm).toPoint();
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, at);
    };
    QPointF onName = objs[size_t(nameIndex)].rect.center();

    // Cancel leaves the text
    QString caption, label, shown;
    // Even a cancelled dialog must have shown its caption, its label and the current text.
    AnswerNextInputBox(QString(), &caption, &label, &shown);
    clickAt(onName);
    EXPECT_EQ(caption, "Изменить");
    EXPECT_EQ(label, "Новое значение:");
    EXPECT_EQ(shown, original);
    EXPECT_EQ(preview.Report().pages[0].objects[size_t(nameIndex)].text, original);

    // OK replaces it in the prepared pages
    AnswerNextInputBox("Исправлено вручную", &caption, &label, &shown);
    clickAt(onName);
    EXPECT_EQ(preview.Report().pages[0].objects[size_t(nameIndex)].text, "Исправлено вручную");
    // The object stored after MemoName has no text, so the edit changed only the object that was
    // clicked.
    EXPECT_TRUE(preview.Report().pages[0].objects[size_t(nameIndex) + 1].text.isEmpty());  // the line beside it

    // a line, a rectangle and empty paper do not react
    for (QPointF p : {QPointF(preview.Report().pages[0].objects[size_t(lineIndex)].rect.left() + 130,
                              preview.Report().pages[0].objects[size_t(lineIndex)].rect.top()),
                      QPointF(15 + 140, 10 + 10 + 3), QPointF(250, 150)}) {
        // Clearing the caption stops the value left by the previous OK from passing the check.
        caption.clear();
        AnswerNextInputBox("не должно появиться", &caption, &label, &shown);
        clickAt(p);
        // Runs the queued answer while no dialog is open, so it returns without setting the
        // caption.
        QApplication::processEvents();
        EXPECT_TRUE(caption.isEmpty()) << p.x() << "," << p.y();
    }
    // Flushes any answer still queued before the test moves on.
    QApplication::processEvents();

    // the template's own report is unchanged: building again gives the original text
    PreparedReport again = MakeReport(5);
    // A fresh layout from the same template and data still has the original text, so the edit
    // stayed in the preview's prepared pages.
    EXPECT_EQ(again.pages[0].objects[size_t(nameIndex)].text, original);

    // the edited text is what gets exported
    QTemporaryDir dir;
    // The export writes the edited pages, not a new layout.
    ASSERT_TRUE(preview.ExportPdf(dir.filePath("edit.pdf")));
    QString text = RunTool("pdftotext", {dir.filePath("edit.pdf"), "-"});
    EXPECT_TRUE(text.contains("Исправлено вручную"));
    EXPECT_FALSE(text.contains(original));
}

TEST(ReportPreview, NavigationFindSaveAndOpen)
{
    PreparedReport rep = MakeReport(90);
    ASSERT_GE(rep.PageCount(), 3);
    ReportPreview preview(rep);
    preview.ShowPage(2);
    EXPECT_EQ(preview.CurrentPage(), 2);
    // A page number past the end is limited to the last page.
    preview.ShowPage(100);
    EXPECT_EQ(preview.CurrentPage(), rep.PageCount() - 1);
    preview.SetZoom(2.0);
    // At 96 dpi, 297 mm is about 1123 px, so twice the page is about 2245 px; 297 × 2 × 3 = 1782
    // counts only 3 px per mm and is a lower bound below that.
    EXPECT_GT(preview.PageView()->sizeHint().width(), 297 * 2 * 3);  // wider than twice the page at 96 dpi

    // find goes from one hit to the next and wraps around
    ASSERT_TRUE(preview.FindNext("отделение №85"));
    int page85 = preview.CurrentPage();
    EXPECT_GT(page85, 0);
    // Upper case still matches, so the search ignores case. The trailing space excludes №10 to
    // №19, leaving only the row on the first page.
    ASSERT_TRUE(preview.FindNext("ОТДЕЛЕНИЕ №1 "));  // another text: starts from the beginning
    EXPECT_EQ(preview.CurrentPage(), 0);
    // A text that is not found anywhere returns false.
    EXPECT_FALSE(preview.FindNext("нет такого текста"));

    QTemporaryDir dir;
    QString path = dir.filePath("отчет.vrp");
    // The saved file must load back equal to the report given to the preview.
    ASSERT_TRUE(preview.SavePrepared(path));
    PreparedReport loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(loaded == rep);
    // Opening a file replaces the report that this preview was built with, which had one row.
    ReportPreview other(MakeReport(1));
    ASSERT_TRUE(other.OpenPrepared(path));
    EXPECT_EQ(other.Report().PageCount(), rep.PageCount());

    QFile junk(dir.filePath("junk.vrp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a report");
    junk.close();
    QString err;
    // Bytes without the expected header fail to load and fill the error text.
    EXPECT_FALSE(loaded.LoadFromFile(junk.fileName(), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(loaded == rep);  // a failed load leaves the report as it was
}

TEST(ReportPreview, MissingTemplateGivesAnEmptyPreview)
{
    // A missing template still yields a template object, and laying it out gives a report with no
    // pages.
    auto loaded = LoadReportTemplate(ReportTemplatePath("NoSuchTemplate"));
    ReportDataSet data;
    ReportPreview preview(LayoutReport(loaded.tpl, data));
    EXPECT_EQ(preview.Report().PageCount(), 0);
    preview.ShowPage(0);  // nothing to show, nothing breaks
    // With no pages there is nothing to edit at any point.
    EXPECT_FALSE(preview.EditObjectAt(QPointF(20, 20)));
}

// A template that names a data set or field the report lacks still shows what it can, with the
// problem and its line under the pages; the files it offers to write are named after the report.
TEST(ReportPreview, TemplateProblemsAreShownUnderThePagesAndFilesNamedAfterTheReport)
{
    auto loaded = ParseReportTemplate(R"(<Report name="x" title="Список">
  <ReportTitle height="5"><Text left="0" top="0" width="50" height="5">Заголовок</Text></ReportTitle>
  <MasterData dataSet="frxNoSuchSet" height="5"><Text left="0" top="0" width="50" height="5">x</Text></MasterData>
</Report>)");
    ASSERT_TRUE(loaded.error.isEmpty());
    ReportDataSet data;
    ReportPreview preview;
    // The base name and the date form the default file name, with the date as dd.MM.yyyy before
    // the extension.
    preview.SetFileName(QStringLiteral("Тарификационный список, форма 3"), QDate(2026, 1, 1));
    preview.StartLayout(std::make_shared<ReportTemplate>(loaded.tpl), data);
    // Waits until the layout started above has finished, so that the page count and warnings below
    // are final.
    preview.WaitForLayout();
    // The title still prints, so the bad data band costs no pages.
    EXPECT_EQ(preview.Report().PageCount(), 1);
    const QString shown = preview.WarningText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Шаблон отчёта с ошибками"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("строка 3: нет набора данных frxNoSuchSet"))) << shown.toStdString();
    EXPECT_EQ(preview.DefaultFileName("pdf"), QStringLiteral("Тарификационный список, форма 3 01.01.2026.pdf"));

    ReportDataSet deps;
    deps.AddTable("frxDSetDepReport", {"DEP_DEF_FULL"})->Append({Value(QStringLiteral("Отделение"))});
    // A sound template with its data set present gives no warning text.
    ReportPreview plain(LayoutReport(ParseReportTemplate(SimpleXml).tpl, deps));
    EXPECT_TRUE(plain.WarningText().isEmpty()) << plain.WarningText().toStdString();
}

TEST(ReportPreview, PageSetupLaysOutAgainAndPrintingGoesThroughThePrinter)
{
    auto loaded = ParseReportTemplate(SimpleXml);
    ReportDataSet data;
    auto *t = data.AddTable("frxDSetDepReport", {"DEP_DEF_FULL"});
    for (int i = 1; i <= 60; ++i) t->Append({Value(QStringLiteral("Отделение №%1").arg(i))});
    ReportPreview preview(LayoutReport(loaded.tpl, data));
    // Page setup calls this to lay out the same template and data again with the chosen page.
    preview.SetRebuild([&](const PageSetup &ps) {
        LayoutOptions opt;
        opt.page = ps;
        return LayoutReport(loaded.tpl, data, opt);
    });
    const int landscapePages = preview.Report().PageCount();
    // Copies the current setup and changes only the orientation.
    PageSetup portrait = preview.Report().page;
    portrait.orientation = PageOrientation::Portrait;
    preview.ApplyPageSetup(portrait);
    EXPECT_DOUBLE_EQ(preview.Report().pages[0].width, 210);
    // A portrait page is taller, so it holds more rows and the report needs fewer pages.
    EXPECT_LT(preview.Report().PageCount(), landscapePages);

    // the printer gets the same pages (a PDF printer stands in for a real one)
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    // The range 2 to 2 prints only the sheet that reads "Лист 2".
    preview.PrintTo(printer, 2, 2);
    QString text = RunTool("pdftotext", {dir.filePath("printed.pdf"), "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Лист 2 из %1").arg(preview.Report().PageCount())));
    EXPECT_FALSE(text.contains(QStringLiteral("Лист 1 из")));
}

TEST(ReportPreview, ShowingAMissingTemplateOpensAnEmptyPreviewSilently)
{
    ReportDataSet data;
    data.AddTable("frxDSetDepReport", {"DEP_DEF_FULL"})->Append({Value("Отдел")});
    int pages = -1;
    QStringList shown;
    // ShowReportPreview keeps its window open until it is closed, so the check is queued
    // beforehand and runs inside it.
    QTimer::singleShot(0, [&] {
        // Records every visible top-level window, so any message box opened beside the preview
        // would appear in the list.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            shown << w->metaObject()->className();
            if (auto *p = qobject_cast<ReportPreview *>(w)) {
                pages = p->Report().PageCount();
                // Accepting the preview closes it and lets ShowReportPreview return.
                p->accept();
            }
        }
    });
    ShowReportPreview(nullptr, "NoSuchTemplate", data);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(shown, QStringList{"ReportPreview"});  // no message box beside it
}
