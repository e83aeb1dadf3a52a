/*
 * Tests for the report engine. Each one parses an XML template, fills in-memory data sets and runs
 * LayoutReport, then checks the prepared pages object by object: positions in millimetres, texts
 * after expressions are evaluated and formatted, and how bands are kept together or repeated
 * across page breaks. Helpers in the anonymous namespace fill the data for the shared multi-page
 * template, find an object by name, parse money texts, and parse templates while expecting no
 * error or warning. Other tests cover value formatting, line breaking and hyphenation, template
 * error reporting, and data sources that expose a staging table or only its current row.
 */
#include "reports/engine/DisplayFormat.h"
#include "reports/engine/MemTableSource.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/engine/TextLayout.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Shared by two tests: a portrait page with 10 mm margins holding a title, a page header with
// [Page], a two-cell column header, a department master band grouped by GRP, an employee detail
// band, a report summary and a page footer. The page footer prints the page number, the page count
// and a per-page SUM of employee amounts, and its 8 mm height is what the first test subtracts
// from the page bottom.
const char *MultiPageXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Проверка">
  <Page orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Style font="Liberation Sans" size="9"/>
  <ReportTitle height="12">
    <Text name="MemoTitle" left="0" top="0" width="190" height="10" size="14" bold="true" align="center">Отчет о проверке</Text>
  </ReportTitle>
  <PageHeader height="6">
    <Text name="MemoPageHeader" left="0" top="0" width="190" height="5">Заголовок страницы [Page]</Text>
  </PageHeader>
  <ColumnHeader height="6">
    <Text name="MemoColumn1" left="0" top="0" width="100" height="6" frame="all">Отдел</Text>
    <Text name="MemoColumn2" left="100" top="0" width="90" height="6" frame="all">Сумма</Text>
  </ColumnHeader>
  <MasterData name="Deps" dataSet="frxDeps" height="6">
    <Group condition="[frxDeps.GRP]">
      <Header height="7"><Text name="MemoGroup" left="0" top="0" width="190" height="7" bold="true">Группа [frxDeps.GRP]</Text></Header>
      <Footer height="7">
        <Text name="MemoGroupCaption" left="0" top="0" width="100" height="7">Итого по группе</Text>
        <Text name="MemoGroupSum" left="100" top="0" width="90" height="7" format="#,##0.00" align="right">[SUM(frxEmps.AMOUNT)]</Text>
      </Footer>
    </Group>
    <Text name="MemoDep" left="0" top="0" width="190" height="6">[frxDeps.NAME]</Text>
    <DetailData name="Emps" dataSet="frxEmps" masterField="DEP_ID" detailField="DEP_ID" height="5">
      <Text name="MemoEmp" left="5" top="0" width="95" height="5">[frxEmps.FIO]</Text>
      <Text name="MemoAmount" left="100" top="0" width="90" height="5" format="#,##0.00" align="right">[frxEmps.AMOUNT]</Text>
    </DetailData>
  </MasterData>
  <ReportSummary height="8">
    <Text name="MemoTotalCaption" left="0" top="0" width="100" height="8">Всего</Text>
    <Text name="MemoTotal" left="100" top="0" width="90" height="8" format="#,##0.00" align="right">[SUM(frxEmps.AMOUNT)]</Text>
  </ReportSummary>
  <PageFooter height="8">
    <Text name="MemoPageNo" left="0" top="0" width="100" height="6">Страница [Page] из [TotalPages]</Text>
    <Text name="MemoPageSum" left="100" top="0" width="90" height="6" format="#,##0.00" align="right">[SUM(frxEmps.AMOUNT)]</Text>
  </PageFooter>
</Report>)";

// 40 departments in 4 groups, 4 employees each.
void FillDepartments(ReportDataSet &data, int departments = 40, int perDepartment = 4)
{
    // Both tables carry DEP_ID, the field that the detail band's masterField and detailField join
    // on.
    auto *deps = data.AddTable("frxDeps", {"DEP_ID", "GRP", "NAME"});
    auto *emps = data.AddTable("frxEmps", {"DEP_ID", "FIO", "AMOUNT"});
    for (int d = 1; d <= departments; ++d) {
        // GRP is (d - 1) / 10 + 1, so d = 10 gives group 1 and d = 11 gives group 2.
        deps->Append({Value(d), Value((d - 1) / 10 + 1), Value(QStringLiteral("Отдел %1").arg(d))});
        // The amount is the scaled value d * 100000 + e * 25 at two places, so department 3,
        // employee 2 gets 300050, which is 3000.50.
        for (int e = 1; e <= perDepartment; ++e)
            emps->Append({Value(d), Value(QStringLiteral("Сотрудник %1-%2").arg(d).arg(e)),
                          Value(Money::FromScaled(int64_t(d) * 100000 + e * 25, 2))});
    }
}

// An unparseable text yields Money::FromRaw(-1) instead of an empty optional, so callers can add
// and compare the result directly.
Money ParseMoneyText(const QString &t) { return Money::Parse(t).value_or(Money::FromRaw(-1)); }

// Linear scan that returns the first object on the page with that name, or nullptr when none
// matches; for names repeated once per row only the first is ever returned.
const PreparedObject *FindByName(const PreparedPage &p, const QString &name)
{
    for (const auto &o : p.objects)
        if (o.name == name) return &o;
    return nullptr;
}

// Uses EXPECT rather than ASSERT, so a failed parse is reported but the template is still returned
// and the test goes on; any warning counts as a failure here.
ReportTemplate Parse(const char *xml)
{
    auto r = ParseReportTemplate(QByteArray(xml));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join("; ").toStdString();
    return r.tpl;
}

} // namespace

// Lays out 40 departments of 4 employees over several pages. Page by page it checks band
// placement, page numbers, per-page sums, overlap and orphaned group headers or footers; then it
// checks that all 160 employees appear once in order and that the group and grand totals match.
TEST(ReportLayout, MasterDetailGroupsOverManyPages)
{
    ReportTemplate tpl = Parse(MultiPageXml);
    ReportDataSet data;
    FillDepartments(data);
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_TRUE(rep.warnings.isEmpty()) << rep.warnings.join("; ").toStdString();
    ASSERT_GT(rep.PageCount(), 3);

    // 297 mm page height minus the 10 mm bottom margin and the 8 mm page footer gives 279: the top
    // of the page footer and the lowest bottom any data object may have.
    const double dataBottom = 297 - 10 - 8;  // page footer reserved
    QStringList employees;
    Money total;
    // Expected sums are built with the same formula as FillDepartments and keyed by group number 1
    // to 4.
    QMap<int, Money> groupTotals;
    for (int d = 1; d <= 40; ++d)
        for (int e = 1; e <= 4; ++e) {
            Money m = Money::FromScaled(int64_t(d) * 100000 + e * 25, 2);
            total += m;
            groupTotals[(d - 1) / 10 + 1] += m;
        }

    QList<Money> groupSums;
    // SCOPED_TRACE tags every failure inside the loop with the 1-based page number.
    for (int p = 0; p < rep.PageCount(); ++p) {
        const auto &page = rep.pages[size_t(p)];
        SCOPED_TRACE(p + 1);
        // title on the first page only; page and column headers on every page, at the top
        EXPECT_EQ(FindByName(page, "MemoTitle") != nullptr, p == 0);
        const auto *ph = FindByName(page, "MemoPageHeader");
        ASSERT_NE(ph, nullptr);
        EXPECT_EQ(ph->text, QStringLiteral("Заголовок страницы %1").arg(p + 1));
        const auto *ch = FindByName(page, "MemoColumn1");
        ASSERT_NE(ch, nullptr);
        // On page 1 the 12 mm title lies between the 10 mm margin and the 6 mm page header, so the
        // column header starts at 10 + 12 + 6 = 28; later pages have no title and it starts at 16.
        EXPECT_DOUBLE_EQ(ch->rect.top(), p == 0 ? 10 + 12 + 6 : 10 + 6);
        const auto *pageNo = FindByName(page, "MemoPageNo");
        ASSERT_NE(pageNo, nullptr);
        // The expected text uses the final rep.PageCount(), so even page 1 must already show the
        // total page count.
        EXPECT_EQ(pageNo->text, QStringLiteral("Страница %1 из %2").arg(p + 1).arg(rep.PageCount()));
        // The page footer sits in the same bottom slot on every page, however full the data area
        // is.
        EXPECT_DOUBLE_EQ(pageNo->rect.top(), dataBottom);

        Money pageSum;
        const PreparedObject *last = nullptr;
        // One pass collects the employee names in page order, the page's MemoAmount sum and each
        // group footer sum, then checks geometry for the objects that are not page footer objects.
        for (size_t i = 0; i < page.objects.size(); ++i) {
            const auto &o = page.objects[i];
            if (o.name == "MemoEmp") employees << o.text;
            if (o.name == "MemoAmount") pageSum += ParseMoneyText(o.text);
            if (o.name == "MemoGroupSum") groupSums << ParseMoneyText(o.text);
            // MemoPageNo and MemoPageSum sit at dataBottom or below, so they are left out of the
            // bottom check and never act as the first object of a pair; MemoPageHeader also starts
            // with "MemoPage" and is kept in.
            if (o.name.startsWith("MemoPage") && o.name != "MemoPageHeader") continue;
            // nothing below the space of the page footer, nothing overlapping
            EXPECT_LE(o.rect.bottom(), dataBottom + 1e-6) << o.name.toStdString();
            // Compares the object with every later object on the page, so the cost grows with the
            // square of the object count.
            for (size_t j = i + 1; j < page.objects.size(); ++j) {
                const auto &q = page.objects[j];
                QRectF overlap = o.rect.intersected(q.rect);
                // A pair fails only when the overlap exceeds 1e-6 mm in both directions, so rows
                // that merely touch, one bottom equal to the next top, pass.
                EXPECT_FALSE(overlap.width() > 1e-6 && overlap.height() > 1e-6)
                    << o.name.toStdString() << " / " << q.name.toStdString();
            }
            // After the loop, last is the final object on the page that is not a page footer
            // object.
            last = &o;
        }
        // a group header is kept with its first row, a group footer with its last
        ASSERT_NE(last, nullptr);
        // A group header must never be the last thing above the footer area; it has to move to the
        // next page with its first department.
        EXPECT_NE(last->name, "MemoGroup");
        const PreparedObject *firstData = nullptr;
        for (const auto &o : page.objects)
            if (!o.name.startsWith("MemoPage") && !o.name.startsWith("MemoColumn") && o.name != "MemoTitle") { firstData = &o; break; }
        ASSERT_NE(firstData, nullptr);
        // Neither a group footer caption nor the summary caption may open the data area, so each
        // must share a page with the row before it.
        EXPECT_NE(firstData->name, "MemoGroupCaption");
        EXPECT_NE(firstData->name, "MemoTotalCaption");
        // The page footer's SUM covers only the amounts printed on that page, so it starts again
        // from zero on each page.
        EXPECT_EQ(ParseMoneyText(FindByName(page, "MemoPageSum")->text), pageSum);
    }
    // every employee once, in order
    ASSERT_EQ(employees.size(), 160);
    // Names are expected in department order, then employee order, exactly as FillDepartments
    // appended them.
    for (int d = 1, i = 0; d <= 40; ++d)
        for (int e = 1; e <= 4; ++e) EXPECT_EQ(employees[i++], QStringLiteral("Сотрудник %1-%2").arg(d).arg(e));
    // One group footer per GRP value gives four footer sums, compared in group order.
    ASSERT_EQ(groupSums.size(), 4);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(groupSums[g], groupTotals[g + 1]);
    // The report summary is looked for on the last page, and its text must equal MoneyDisplayText
    // of the total computed above.
    const auto *sum = FindByName(rep.pages.back(), "MemoTotal");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->text, MoneyDisplayText(total));
}

// With a single data band of fixed height, the number of rows per page follows directly from the
// free height.
TEST(ReportLayout, RowsPerPageFollowTheFreeSpace)
{
    // one band kind of a fixed height: every full page holds the same number of rows
    const char *xml = R"(<Report name="Rows">
      <Page marginTop="10" marginBottom="10"/>
      <PageHeader height="10"><Text left="0" top="0" width="100" height="10">Шапка</Text></PageHeader>
      <PageFooter height="7"><Text left="0" top="0" width="100" height="7">[Page]</Text></PageFooter>
      <MasterData dataSet="frxRows" height="5"><Text name="MemoRow" left="0" top="0" width="100" height="5">[frxRows.N]</Text></MasterData>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *rows = data.AddTable("frxRows", {"N"});
    for (int i = 1; i <= 200; ++i) rows->Append({Value(i)});
    PreparedReport rep = LayoutReport(tpl, data);
    // Free height is 297 - 10 - 10 (margins) - 10 (page header) - 7 (page footer) = 260 mm; 260 /
    // 5 gives 52 rows per page, and 200 rows need (200 + 51) / 52 = 4 pages.
    const int perPage = int((297 - 10 - 10 - 10 - 7) / 5);  // 52
    ASSERT_EQ(rep.PageCount(), (200 + perPage - 1) / perPage);
    for (int p = 0; p < rep.PageCount(); ++p) {
        int n = 0;
        for (const auto &o : rep.pages[size_t(p)].objects) n += o.name == "MemoRow";
        // Full pages hold 52 rows; the last holds 200 - 52 * 3 = 44.
        EXPECT_EQ(n, p + 1 < rep.PageCount() ? perPage : 200 - perPage * (rep.PageCount() - 1)) << p;
    }
}

// A row whose text needs more lines grows, all its cells take the grown height, and a row that no
// longer fits is moved whole to the next page.
TEST(ReportLayout, StretchingRowsGrowTogetherAndMoveWholeToTheNextPage)
{
    const char *xml = R"(<Report name="Stretch">
      <Page marginTop="10" marginBottom="10"/>
      <MasterData dataSet="frxRows" height="6" stretch="true">
        <Text name="MemoNo" left="0" top="0" width="15" height="6" frame="all">[frxRows.N]</Text>
        <Text name="MemoText" left="15" top="0" width="40" height="6" frame="all">[frxRows.TEXT]</Text>
        <Line name="LineEnd" left="60" top="0" height="6"/>
      </MasterData>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *rows = data.AddTable("frxRows", {"N", "TEXT"});
    const QString longText = QStringLiteral("Очень длинное наименование подразделения, которое не помещается в одну строку и переносится");
    // Every third row (i = 3, 6, ..., 60) gets the long text, 20 rows in all; the others get a
    // short text that fits the 40 mm cell.
    for (int i = 1; i <= 60; ++i) rows->Append({Value(i), Value(i % 3 == 0 ? longText : QStringLiteral("Коротко"))});
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_GT(rep.PageCount(), 1);

    FontMeasureCache fonts;
    int seen = 0;
    for (const auto &page : rep.pages) {
        // With no header or footer bands, the first row on each page starts at the 10 mm top
        // margin.
        double y = 10;
        // Each row yields three objects in template order (number, text, line), so the page is
        // read in steps of three; no other objects may be on these pages.
        for (size_t i = 0; i < page.objects.size(); i += 3) {
            const auto &no = page.objects[i], &text = page.objects[i + 1], &line = page.objects[i + 2];
            ++seen;
            // the row starts where the previous ended, and all its cells share the same height
            EXPECT_DOUBLE_EQ(no.rect.top(), y);
            EXPECT_DOUBLE_EQ(no.rect.bottom(), text.rect.bottom());
            EXPECT_DOUBLE_EQ(line.rect.bottom(), text.rect.bottom());
            // 297 - 10 is the page bottom less the bottom margin; a grown row must stay above it,
            // so it is moved rather than split.
            EXPECT_LE(text.rect.bottom(), 297 - 10 + 1e-6);
            // the whole text fits
            const auto &style = rep.styles[text.style];
            const auto &fm = fonts.Get(style);
            // Breaks the printed text again with the same font and the cell width, to get the line
            // count that the layout had to make room for.
            int lines = int(BreakTextLines(fm, text.text, text.rect.width(), true).size());
            EXPECT_GE(text.rect.height() + 1e-6, TextHeightMm(fm, lines));
            if (text.text == longText) EXPECT_GT(lines, 1);
            else EXPECT_DOUBLE_EQ(text.rect.height(), 6);
            // The next row is expected to start exactly where this one ends.
            y = text.rect.bottom();
        }
    }
    // Each of the 60 rows is seen once across all pages: none is dropped or duplicated at a page
    // break.
    EXPECT_EQ(seen, 60);
}

// Covers visibleIf on a band and on an object, boldIf, and an indent driven by a field value.
TEST(ReportLayout, ConditionsIndentAndHiddenBands)
{
    const char *xml = R"(<Report name="Tree">
      <MasterData dataSet="frxDSetDepReport" height="5" visibleIf="frxDSetDepReport.DEP_DEF_FULL &lt;&gt; 'скрыть'">
        <Text name="MemoName" left="0" top="0" width="150" height="5" indent="frxDSetDepReport.DEP_ID" indentStep="6"
              boldIf="frxDSetDepReport.DEP_PARENT = 1">[frxDSetDepReport.DEP_DEF_FULL]</Text>
        <Text name="MemoMark" left="150" top="0" width="30" height="5" visibleIf="[frxDSetDepReport.DEP_ID] = 0 and not frxDSetDepReport.DEP_PARENT = 0">корень</Text>
      </MasterData>
      <ReportSummary height="5"><Text name="MemoCount" left="0" top="0" width="100" height="5">Строк: [COUNT(frxDSetDepReport)]</Text></ReportSummary>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *t = data.AddTable("frxDSetDepReport", {"DEP_ID", "DEP_PARENT", "DEP_DEF_FULL"});
    // Rows are (DEP_ID, DEP_PARENT, DEP_DEF_FULL); the fourth row's name matches the band's
    // visibleIf, so the whole band is skipped for it.
    t->Append({Value(0), Value(1), Value("Больница")});
    t->Append({Value(1), Value(1), Value("Терапия")});
    t->Append({Value(2), Value(0), Value("Палата")});
    t->Append({Value(1), Value(0), Value("скрыть")});
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_EQ(rep.PageCount(), 1);
    const auto &objs = rep.pages[0].objects;
    // MemoMark's condition holds only for DEP_ID = 0 with DEP_PARENT not 0, which is only the
    // first row (0, 1), so one mark is printed, right after that row's name.
    ASSERT_EQ(objs.size(), 5u);  // three names, one mark, the count
    EXPECT_EQ(objs[0].text, "Больница");
    EXPECT_EQ(objs[1].text, "корень");
    EXPECT_EQ(objs[2].text, "Терапия");
    EXPECT_EQ(objs[3].text, "Палата");
    // boldIf is DEP_PARENT = 1: true for the first two rows, false for the third, whose DEP_PARENT
    // is 0.
    EXPECT_TRUE(rep.styles[objs[0].style].bold);
    EXPECT_TRUE(rep.styles[objs[2].style].bold);
    EXPECT_FALSE(rep.styles[objs[3].style].bold);
    // The template has no Page element, so the default left margin applies, 15 mm here.
    EXPECT_DOUBLE_EQ(objs[0].rect.left(), 15);       // the left margin
    // The indent is DEP_ID times indentStep: 1 * 6 = 6 mm for the second row and 2 * 6 = 12 mm for
    // the third.
    EXPECT_DOUBLE_EQ(objs[2].rect.left(), 15 + 6);
    EXPECT_DOUBLE_EQ(objs[3].rect.left(), 15 + 12);
    // The right edge stays at 15 + 150 = 165 and the width shrinks by the indent, to 150 - 12 =
    // 138 mm for the third row.
    EXPECT_DOUBLE_EQ(objs[3].rect.right(), 15 + 150);  // indenting keeps the right edge
    EXPECT_EQ(objs[4].text, "Строк: 3");               // a hidden row is not counted
}

// Template faults come back in the found, error and warnings fields instead of aborting, and
// whatever could be read can still be laid out.
TEST(ReportLayout, TemplateProblemsAreReportedNotFatal)
{
    // a missing file: nothing found, nothing to lay out
    auto missing = LoadReportTemplate("/nonexistent/Report/Nothing.xml");
    // A missing file is not an error: found is false, error stays empty, and the empty template
    // lays out to zero pages.
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.error.isEmpty());
    ReportDataSet data;
    EXPECT_EQ(LayoutReport(missing.tpl, data).PageCount(), 0);

    // A MasterData without dataSet is an error that names the attribute, and the template is left
    // empty.
    auto broken = ParseReportTemplate("<Report><MasterData height=\"5\"></MasterData></Report>");
    EXPECT_TRUE(broken.found);
    EXPECT_TRUE(broken.error.contains("dataSet")) << broken.error.toStdString();
    EXPECT_TRUE(broken.tpl.IsEmpty());

    // The ReportTitle element is never closed, so the XML itself is malformed.
    auto badXml = ParseReportTemplate("<Report><ReportTitle height=\"5\"></Report>");
    EXPECT_FALSE(badXml.error.isEmpty());

    // 10,000 nested detail bands: refused with the line named, not a crash of the reader
    QByteArray deep = "<Report>\n<MasterData dataSet=\"frxA\" height=\"5\">\n";
    for (int i = 0; i < 10000; ++i) deep += "<DetailData dataSet=\"frxA\" masterField=\"N\" detailField=\"N\" height=\"5\">\n";
    for (int i = 0; i < 10000; ++i) deep += "</DetailData>";
    deep += "</MasterData></Report>";
    auto tooDeep = ParseReportTemplate(deep);
    // The named line is MaxTemplateDataNesting + 2, which by that count is DetailData number
    // MaxTemplateDataNesting, nested MaxTemplateDataNesting + 1 deep when the MasterData is
    // counted.
    EXPECT_TRUE(tooDeep.error.contains(QString("строка %1").arg(MaxTemplateDataNesting + 2))) << tooDeep.error.toStdString();
    EXPECT_TRUE(tooDeep.error.contains("вложены")) << tooDeep.error.toStdString();
    // Five nested DetailData levels must parse without error, so the nesting limit lies above
    // five; the string is parsed a second time only to print the message.
    QByteArray real = "<Report><MasterData dataSet=\"frxA\" height=\"5\">";
    for (int i = 0; i < 5; ++i) real += "<DetailData dataSet=\"frxA\" masterField=\"N\" detailField=\"N\" height=\"5\">";
    for (int i = 0; i < 5; ++i) real += "</DetailData>";
    real += "</MasterData></Report>";
    EXPECT_TRUE(ParseReportTemplate(real).error.isEmpty()) << ParseReportTemplate(real).error.toStdString();

    // unknown names and bad expressions leave the rest of the report intact
    auto odd = ParseReportTemplate(R"(<Report><Strange/>
      <ReportTitle height="5" colour="red">
        <Text left="0" top="0" width="100" height="5">[frxNone.X] и [frxA.NOPE] и [1 +] и [frxA.N]</Text>
      </ReportTitle></Report>)");
    EXPECT_TRUE(odd.error.isEmpty());
    EXPECT_EQ(odd.warnings.size(), 2);
    // frxA is added to the same data set only now, after the template was parsed without it.
    auto *a = data.AddTable("frxA", {"N"});
    a->Append({Value(7)});
    PreparedReport rep = LayoutReport(odd.tpl, data);
    ASSERT_EQ(rep.PageCount(), 1);
    // An unknown data set and an unknown field both print as empty text, the malformed [1 +] is
    // kept literally, and [frxA.N] reads the single row's 7.
    EXPECT_EQ(rep.pages[0].objects[0].text, " и  и [1 +] и 7");
    // Three layout warnings are expected, as many as the brackets that did not produce a value.
    EXPECT_EQ(rep.warnings.size(), 3) << rep.warnings.join("; ").toStdString();
}

// The same template, data and options must give reports that compare equal.
TEST(ReportLayout, TwoRunsGiveTheSameReport)
{
    ReportTemplate tpl = Parse(MultiPageXml);
    ReportDataSet data;
    FillDepartments(data);
    LayoutOptions opt;
    // Fixing today keeps any date-dependent text identical between the two runs.
    opt.today = QDate(2024, 3, 1);
    PreparedReport first = LayoutReport(tpl, data, opt);
    PreparedReport second = LayoutReport(tpl, data, opt);
    EXPECT_TRUE(first == second);
    // and landscape is another layout: wider pages, fewer of them
    opt.page = tpl.page;
    opt.page->orientation = PageOrientation::Landscape;
    PreparedReport wide = LayoutReport(tpl, data, opt);
    ASSERT_GT(wide.PageCount(), first.PageCount());
    EXPECT_DOUBLE_EQ(wide.pages[0].width, 297);
    EXPECT_DOUBLE_EQ(wide.pages[0].height, 210);
}

TEST(DisplayFormat, Values)
{
    // Each case formats one Value with a format string and compares the text.
    struct Case { Value v; const char *format; const char *expected; };
    const Case cases[] = {
        {Value(Money::FromScaled(123456789, 2)), "#,##0.00", "1 234 567.89"},
        {Value(Money::FromScaled(-123450, 2)), "#,##0.00", "-1 234.50"},
        {Value(Money::FromScaled(5, 3)), "money", "0.01"},          // half away from zero
        {Value(Money()), "#,##0.00", "0.00"},
        {Value(Numeric{99999, 2}), "#,##0.00", "999.99"},
        {Value(1000000), "#,##0", "1 000 000"},
        {Value(2.5), "0.00", "2.50"},
        {Value(0.125), "0.00", "0.13"},
        {Value(12.7), "0", "13"},
        {Value(QDate(2024, 1, 5)), "dd.MM.yyyy", "05.01.2024"},
        {Value(QDate(2024, 1, 5)), "", "05.01.2024"},
        {Value(QString("12.5")), "#,##0.00", "12.50"},
        {Value(QString("текст")), "#,##0.00", "текст"},
        {Value(), "#,##0.00", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatReportValue(c.v, c.format), QString(c.expected)) << c.expected;
    // FromUnits takes whole units, so 1234567 prints with .00.
    EXPECT_EQ(MoneyDisplayText(Money::FromUnits(1234567)), "1 234 567.00");
}

// hideZeros blanks a zero amount, and a grouped number is not broken at its group blanks.
TEST(ReportLayout, HideZerosAndLongNumbersStayWhole)
{
    const char *xml = R"(<Report name="Z">
      <MasterData dataSet="frxA" height="5" stretch="true">
        <Text left="0" top="0" width="19" height="5" format="#,##0.00" hideZeros="true">[frxA.M]</Text>
      </MasterData></Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *a = data.AddTable("frxA", {"M"});
    // Row 1 holds a zero Money and row 2 holds 123456789 whole units.
    a->Append({Value(Money())});
    a->Append({Value(Money::FromUnits(123456789))});
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_EQ(rep.pages[0].objects.size(), 2u);
    // The zero row still yields an object; only its text is empty.
    EXPECT_EQ(rep.pages[0].objects[0].text, "");
    // a grouped number is not broken at its blanks; it is cut only when wider than the cell
    FontMeasureCache fonts;
    const auto &fm = fonts.Get(rep.styles[rep.pages[0].objects[1].style]);
    // At 100 mm the whole text fits on one line.
    QStringList lines = BreakTextLines(fm, "1 234.50 руб.", 100, true);
    EXPECT_EQ(lines, QStringList{"1 234.50 руб."});
    // At 25 mm the text must break, and the break comes before the number, which stays whole on
    // the last line with its group blanks.
    lines = BreakTextLines(fm, "Итого 1 234 567.89", 25, true);
    EXPECT_EQ(lines.last(), "1 234 567.89");
}

// A group header marked repeatOnEveryPage reappears at the top of each continued page, and a
// department row never ends a page without its first employee.
TEST(ReportLayout, HeadersRepeatAndMasterRowsStayWithTheirDetails)
{
    const char *xml = R"(<Report name="Keep">
      <Page marginTop="10" marginBottom="10"/>
      <MasterData dataSet="frxDeps" height="6">
        <Group condition="frxDeps.GRP">
          <Header height="7" repeatOnEveryPage="true"><Text name="MemoGroup" left="0" top="0" width="100" height="7">Группа [frxDeps.GRP]</Text></Header>
        </Group>
        <Text name="MemoDep" left="0" top="0" width="100" height="6">[frxDeps.NAME]</Text>
        <DetailData dataSet="frxEmps" masterField="DEP_ID" detailField="DEP_ID" height="5">
          <Text name="MemoEmp" left="5" top="0" width="95" height="5">[frxEmps.FIO]</Text>
        </DetailData>
      </MasterData>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    // departments of 1 to 7 employees, so master rows meet the page bottom in every position
    ReportDataSet data;
    auto *deps = data.AddTable("frxDeps", {"DEP_ID", "GRP", "NAME"});
    auto *emps = data.AddTable("frxEmps", {"DEP_ID", "FIO"});
    for (int d = 1; d <= 60; ++d) {
        // Departments 1 to 30 form group 1 and 31 to 60 form group 2.
        deps->Append({Value(d), Value(d <= 30 ? 1 : 2), Value(QStringLiteral("Отдел %1").arg(d))});
        // d % 7 + 1 gives 1 to 7 employees per department: d = 6 gets 7 and d = 7 gets 1.
        for (int e = 0; e < d % 7 + 1; ++e) emps->Append({Value(d), Value(QStringLiteral("Сотрудник %1-%2").arg(d).arg(e))});
    }
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_GT(rep.PageCount(), 3);
    for (int p = 0; p < rep.PageCount(); ++p) {
        const auto &objs = rep.pages[size_t(p)].objects;
        SCOPED_TRACE(p + 1);
        // every page starts with the header of the group it continues
        ASSERT_FALSE(objs.empty());
        EXPECT_EQ(objs.front().name, "MemoGroup");
        // There is no page header, so the repeated group header sits at the 10 mm top margin.
        EXPECT_DOUBLE_EQ(objs.front().rect.top(), 10);
        // a department never ends a page without its first employee
        EXPECT_NE(objs.back().name, "MemoDep");
        // Neither a department name nor a group header may be the last object on a page.
        EXPECT_NE(objs.back().name, "MemoGroup");
    }
}

// Covers breaking after a hyphen, and syllable hyphenation of words wider than the line.
TEST(TextLayout, LongHyphenatedWordsBreakAfterAHyphen)
{
    ObjectStyle style;
    FontMeasureCache fonts;
    const auto &fm = fonts.Get(style);
    // The width is the advance of "Врач-анестезиолог-" in millimetres plus the padding on both
    // sides and 0.5 mm of slack, so exactly that prefix fits and the rest must go to a second
    // line.
    double width = DotsToMm(fm.metrics.horizontalAdvance("Врач-анестезиолог-")) + 2 * TextPaddingX + 0.5;
    QStringList lines = BreakTextLines(fm, "Врач-анестезиолог-реаниматолог", width, true);
    EXPECT_EQ(lines, (QStringList{"Врач-анестезиолог-", "реаниматолог"}));
    // a word too long for the line is hyphenated between syllables: a consonant stays with the
    // vowel after it, no piece is one letter, and every piece with its hyphen fits
    struct Case {
        const char *word;
        const char *fits;  // the width of this text is the line's
        // Font size in points, set on a fresh style for each case.
        double points;
    };
    // The same word at the same size with two widths checks that the break point follows the line
    // width.
    const Case cases[] = {
        {"Электрооборудования", "Электро", 9},
        {"квалификационного", "квалификационн", 6.5},
        {"квалификационного", "квалиф", 6.5},
        {"переподготовки", "перепод", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        ObjectStyle st;
        st.fontSize = c.points;
        const auto &m = fonts.Get(st);
        // The line width is the given prefix plus both paddings and 0.1 mm, so each piece with its
        // hyphen must fit in about that width.
        const double lineMm = DotsToMm(m.metrics.horizontalAdvance(c.fits)) + 2 * TextPaddingX + 0.1;
        lines = BreakTextLines(m, c.word, lineMm, true);
        ASSERT_GT(lines.size(), 1);
        QString joined;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &l = lines[i];
            // Measured in dots: a line's text may not be wider than the line less both paddings,
            // with 0.01 dots of tolerance.
            EXPECT_LE(m.metrics.horizontalAdvance(l), MmToDots(lineMm - 2 * TextPaddingX) + 0.01) << l.toStdString();
            // Every line but the last ends in a hyphen that is not part of the word, and
            // chopped(1) removes it.
            const QString piece = i + 1 < lines.size() ? l.chopped(1) : l;
            if (i + 1 < lines.size()) {
                EXPECT_TRUE(l.endsWith('-')) << l.toStdString();
                static const QString vowels = QStringLiteral("аеёиоуыэюя");
                // A break may not fall between a non-vowel and a following vowel; a consonant that
                // comes before a vowel stays on the vowel's line.
                EXPECT_FALSE(!vowels.contains(piece.back().toLower()) && vowels.contains(lines[i + 1].front().toLower()))
                    << l.toStdString() << " / " << lines[i + 1].toStdString();
            }
            // The check applies to the last line too, so no piece anywhere is a single letter.
            EXPECT_GE(piece.size(), 2) << l.toStdString();
            joined += piece;
        }
        // The pieces joined without their hyphens must give back the word, so no letter is lost or
        // added.
        EXPECT_EQ(joined, QString::fromUtf8(c.word));
    }
    // line feeds always break; no wrapping keeps each line whole
    EXPECT_EQ(BreakTextLines(fm, "один\nдва три", 5, false), (QStringList{"один", "два три"}));
}

// One data set whose rows are told apart by field values, with each kind drawn by its own Row
// element under its own visibleIf.
TEST(ReportLayout, KindsOfRowsByConditionStayTogether)
{
    // one data set with header, employee and subtotal rows told apart by fields, as the
    // tarification list hands them over; an employee row has a second line
    const char *xml = R"(<Report name="Kinds">
      <Page orientation="landscape" marginTop="10" marginBottom="10"/>
      <MasterData dataSet="frxList" height="0">
        <Row height="9" visibleIf="frxList.DEP_SHAPKA = 1">
          <Text name="MemoHeader" left="0" top="0" width="200" height="9" bold="true" fill="yellow">[frxList.EMP_FNAME]</Text>
        </Row>
        <Row height="6" visibleIf="frxList.DEP_ID &lt;&gt; 0">
          <Text name="MemoName" left="0" top="0" width="100" height="6">[frxList.EMP_FNAME]</Text>
          <Text name="MemoPay" left="100" top="0" width="40" height="6" format="#,##0.00" align="right">[frxList.E_ITOG8]</Text>
        </Row>
        <Row height="5" visibleIf="frxList.DEP_ID &lt;&gt; 0">
          <Text name="MemoNote" left="10" top="0" width="100" height="5" italic="true">примечание [Line]</Text>
        </Row>
        <Row height="7" visibleIf="frxList.DEP_ID = 0 and frxList.DEP_SHAPKA = 0">
          <Text name="MemoSubtotal" left="0" top="0" width="100" height="7" italic="true">[frxList.EMP_FNAME]</Text>
          <Text name="MemoSubtotalPay" left="100" top="0" width="40" height="7" format="#,##0.00" align="right">[frxList.E_ITOG8]</Text>
        </Row>
      </MasterData>
      <ReportSummary height="7">
        <Text name="MemoTotal" left="100" top="0" width="40" height="7" format="#,##0.00" align="right">[SUM(frxList.E_ITOG8)]</Text>
      </ReportSummary>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *t = data.AddTable("frxList", {"DEP_ID", "DEP_SHAPKA", "EMP_FNAME", "E_ITOG8"});
    Money employees;
    for (int d = 1; d <= 6; ++d) {
        // Header row: DEP_ID 0 and DEP_SHAPKA 1 select only the header Row.
        t->Append({Value(0), Value(1), Value(QStringLiteral("Отделение %1").arg(d))});
        Money dep;
        for (int e = 1; e <= 9; ++e) {
            // Pay is 1000000 + d * 1000 + e at two places; for example d = 2, e = 3 gives
            // 10020.03.
            Money pay = Money::FromScaled(1000000 + d * 1000 + e, 2);
            dep += pay;
            // Employee rows leave DEP_SHAPKA null and DEP_ID nonzero, so the name Row and the note
            // Row show and the header Row does not.
            t->Append({Value(d), Value(), Value(QStringLiteral("Сотрудник %1-%2").arg(d).arg(e)), Value(pay)});
        }
        employees += dep;
        // Subtotal row: DEP_ID 0 and DEP_SHAPKA 0, carrying the department's summed pay.
        t->Append({Value(0), Value(0), Value(QStringLiteral("Итого по подразделению %1").arg(d)), Value(dep)});
    }
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_GT(rep.PageCount(), 1);
    int headers = 0, names = 0, notes = 0, subtotals = 0;
    for (const auto &page : rep.pages) {
        for (size_t i = 0; i < page.objects.size(); ++i) {
            const auto &o = page.objects[i];
            headers += o.name == "MemoHeader";
            subtotals += o.name == "MemoSubtotal";
            if (o.name == "MemoName") {
                ++names;
                // the second line of an employee is on the same page, right below
                ASSERT_LT(i + 2, page.objects.size());
                // Objects come in Row order (MemoName, MemoPay, then MemoNote), so the note is two
                // objects later and 6 mm lower, the name Row's height.
                EXPECT_EQ(page.objects[i + 2].name, "MemoNote");
                EXPECT_DOUBLE_EQ(page.objects[i + 2].rect.top(), o.rect.top() + 6);
            }
            notes += o.name == "MemoNote";
        }
    }
    // Six departments of nine employees give 6 headers, 54 names, 54 notes and 6 subtotals.
    EXPECT_EQ(headers, 6);
    EXPECT_EQ(names, 54);
    EXPECT_EQ(notes, 54);
    EXPECT_EQ(subtotals, 6);
    // the sum over all rows counts subtotal rows too: templates sum what the data set holds
    const auto *total = FindByName(rep.pages.back(), "MemoTotal");
    ASSERT_NE(total, nullptr);
    // The subtotal rows repeat the employees' pay, so SUM over the data set is twice the employee
    // total.
    EXPECT_EQ(total->text, MoneyDisplayText(employees + employees));
}

// CurrentRowDataSource shows one chosen row of a source under a name of its own.
TEST(ReportDataSource, CurrentRowOnlyHandsOverOneRow)
{
    // the card index hands over its current employee and department, not the whole list
    MemoryDataSource list("DSetEmpList", {"EMP_ID", "EMP_FNAME"});
    for (int i = 1; i <= 5; ++i) list.Append({Value(i), Value(QStringLiteral("Сотрудник %1").arg(i))});
    // Row 2 counts from 0, so it is the third employee.
    list.SetRow(2);
    CurrentRowDataSource current("frxDSetEmpList", list, list.Row());
    EXPECT_EQ(current.Name(), "frxDSetEmpList");
    EXPECT_EQ(current.RowCount(), 1);
    // Inside the wrapper that single row is row 0.
    current.SetRow(0);
    EXPECT_EQ(current.FieldValue("EMP_FNAME").toString(), "Сотрудник 3");
    EXPECT_EQ(list.Row(), 2);  // the window's own position is left alone
    MemoryDataSource empty("DSetDep", {"DEP_ID"});
    // An empty source gives an empty wrapper even when row 0 is asked for.
    EXPECT_EQ(CurrentRowDataSource("frxDSetDep", empty, 0).RowCount(), 0);
}

TEST(ReportDataSource, StagingTablesFeedTemplates)
{
    // The columns are typed: an integer, text of length 50, and a money column with two places.
    MemTable t({{"DEP_ID", ColumnType::Integer}, {"EMP_FNAME", ColumnType::Text, 50}, {"E_ITOG8", ColumnType::Money2}});
    t.Open();
    t.Append({{"DEP_ID", 2}, {"EMP_FNAME", "Борисова"}, {"E_ITOG8", Value(Money::FromScaled(150050, 2))}});
    t.Append({{"DEP_ID", 1}, {"EMP_FNAME", "Антонова"}, {"E_ITOG8", Value(Money::FromScaled(100025, 2))}});
    t.Append({{"DEP_ID", 1}, {"EMP_FNAME", "Власова"}, {"E_ITOG8", Value(Money::FromScaled(200000, 2))}});
    // Sorting by DEP_ID, then EMP_FNAME, gives (1, Антонова), (1, Власова), (2, Борисова); the
    // filter then keeps the first two.
    t.Sort({{"DEP_ID"}, {"EMP_FNAME"}});
    t.SetFilter("DEP_ID = 1");
    t.First();
    // First puts the cursor on Антонова and Next moves it to Власова.
    t.Next();  // the window's current row: Власова

    ReportDataSet data;
    // The table source yields the sorted, filtered rows, and the current-row source yields only
    // the row under the cursor.
    AddTableSource(data, "frxDSetEmpsTarifList", t);
    AddCurrentRowSource(data, "frxDSetEmpList", t);
    const char *xml = R"(<Report name="Staged">
      <ReportTitle height="6"><Text name="MemoCurrent" left="0" top="0" width="100" height="6">[frxDSetEmpList.EMP_FNAME]</Text></ReportTitle>
      <MasterData dataSet="frxDSetEmpsTarifList" height="5">
        <Text name="MemoName" left="0" top="0" width="100" height="5">[frxDSetEmpsTarifList.EMP_FNAME]</Text>
      </MasterData>
      <ReportSummary height="5"><Text name="MemoSum" left="0" top="0" width="100" height="5">[SUM(frxDSetEmpsTarifList.E_ITOG8)]</Text></ReportSummary>
    </Report>)";
    PreparedReport rep = LayoutReport(Parse(xml), data);
    ASSERT_EQ(rep.PageCount(), 1);
    // sorted and filtered as the table shows them; the sum keeps the column's two places
    EXPECT_EQ(rep.PageTexts(0), (QStringList{"Власова", "Антонова", "Власова", "3000.25"}));
    EXPECT_EQ(t.Field("EMP_FNAME").toString(), "Власова");  // the table's own position stays
}

// A master band with repeatOnEveryPage is printed again above its detail rows when they continue
// on a new page.
TEST(ReportLayout, MasterRowRepeatsAboveItsContinuedDetails)
{
    const char *xml = R"(<Report name="Kinds">
      <Page marginTop="10" marginBottom="10"/>
      <MasterData dataSet="frxKinds" height="7" repeatOnEveryPage="true">
        <Text name="MemoKind" left="0" top="0" width="100" height="7">[frxKinds.NAME]</Text>
        <DetailData dataSet="frxEmps" masterField="ID" detailField="ID" height="5">
          <Text name="MemoEmp" left="5" top="0" width="95" height="5">[frxEmps.FIO]</Text>
        </DetailData>
      </MasterData>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    ReportDataSet data;
    auto *kinds = data.AddTable("frxKinds", {"ID", "NAME"});
    auto *emps = data.AddTable("frxEmps", {"ID", "FIO"});
    for (int k = 1; k <= 3; ++k) {
        kinds->Append({Value(k), Value(QStringLiteral("Вид %1").arg(k))});
        // 70 employees at 5 mm need 350 mm, more than the 277 mm between the margins, so every
        // kind spans pages.
        for (int e = 1; e <= 70; ++e) emps->Append({Value(k), Value(QStringLiteral("Сотрудник %1-%2").arg(k).arg(e))});
    }
    PreparedReport rep = LayoutReport(tpl, data);
    ASSERT_GE(rep.PageCount(), 4);
    int kindPrints = 0;
    for (int p = 0; p < rep.PageCount(); ++p) {
        const auto &objs = rep.pages[size_t(p)].objects;
        // each page starts with the kind whose employees it lists
        ASSERT_EQ(objs.front().name, "MemoKind") << p;
        // "Вид " is four characters, so mid(4) yields the kind number; kind then tracks the latest
        // MemoKind as the objects are read.
        int kind = objs.front().text.mid(4).toInt();
        for (const auto &o : objs) {
            kindPrints += o.name == "MemoKind";
            if (o.name == "MemoKind") kind = o.text.mid(4).toInt();
            if (o.name == "MemoEmp") {
                EXPECT_TRUE(o.text.startsWith(QStringLiteral("Сотрудник %1-").arg(kind))) << o.text.toStdString();
            }
        }
    }
    // Three kinds printed once each would give exactly 3, so a higher count shows that kinds were
    // repeated.
    EXPECT_GT(kindPrints, 3);
    // the last page ends with the last employee, and no kind is printed without employees after it
    EXPECT_EQ(rep.pages.back().objects.back().text, "Сотрудник 3-70");
}

// Group and master footers must not be left alone at the top of a page; the row before them goes
// along.
TEST(ReportLayout, FootersTakeTheLastRowAlong)
{
    // 52 rows fill a page exactly; the footer after them must not stand alone on the next page
    const char *xml = R"(<Report name="Rows">
      <Page marginTop="10" marginBottom="10"/>
      <PageHeader height="10"><Text left="0" top="0" width="100" height="10">Шапка</Text></PageHeader>
      <PageFooter height="7"><Text left="0" top="0" width="100" height="7">[Page]</Text></PageFooter>
      <MasterData dataSet="frxRows" height="5">
        <Group condition="frxRows.G">
          <Footer height="6"><Text name="MemoGroupEnd" left="0" top="0" width="100" height="6">Итого [frxRows.G]</Text></Footer>
        </Group>
        <Text name="MemoRow" left="0" top="0" width="100" height="5">[frxRows.N]</Text>
        <Footer height="6"><Text name="MemoEnd" left="0" top="0" width="100" height="6">Конец</Text></Footer>
      </MasterData>
    </Report>)";
    ReportTemplate tpl = Parse(xml);
    // Counts the MemoRow objects on one page.
    auto rowsOn = [](const PreparedPage &p) {
        int n = 0;
        for (const auto &o : p.objects) n += o.name == "MemoRow";
        return n;
    };
    {
        ReportDataSet data;
        auto *rows = data.AddTable("frxRows", {"N", "G"});
        for (int i = 1; i <= 52; ++i) rows->Append({Value(i), Value(1)});
        PreparedReport rep = LayoutReport(tpl, data);
        ASSERT_EQ(rep.PageCount(), 2);
        // 260 mm of free height holds exactly 52 rows of 5 mm; rows 1 to 51 stay on page 1 so that
        // row 52 goes to page 2 with the group footer and the master footer.
        EXPECT_EQ(rowsOn(rep.pages[0]), 51);
        EXPECT_EQ(rowsOn(rep.pages[1]), 1);
        // Page 2 reads the page header, row 52, the footer of group 1, the master footer, then the
        // page footer's page number 2.
        EXPECT_EQ(rep.PageTexts(1), (QStringList{"Шапка", "52", "Итого 1", "Конец", "2"}));
    }
    {
        // a group that ends where the page is full takes its last row to the next page too
        ReportDataSet data;
        auto *rows = data.AddTable("frxRows", {"N", "G"});
        // Group 1 ends at row 52, the row that exactly fills page 1; rows 53 to 80 form group 2.
        for (int i = 1; i <= 80; ++i) rows->Append({Value(i), Value(i <= 52 ? 1 : 2)});
        PreparedReport rep = LayoutReport(tpl, data);
        ASSERT_EQ(rep.PageCount(), 2);
        EXPECT_EQ(rowsOn(rep.pages[0]), 51);
        // The second and third texts on page 2, right after the page header, are row 52 and the
        // footer of group 1.
        EXPECT_EQ(rep.PageTexts(1).mid(1, 2), (QStringList{"52", "Итого 1"}));
    }
}
