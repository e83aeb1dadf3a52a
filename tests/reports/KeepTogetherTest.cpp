// Headings never end a page, signature blocks never stand alone, and pages handed over one by
// one as the layout goes are the pages of a layout in one piece.
#include "reports/engine/LayoutJob.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <gtest/gtest.h>

namespace {

// A4 portrait, 10 mm margins, 7 mm page header, 6 mm page footer: 264 mm for the bands.
const char *KeepXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Keep">
  <Page orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Style font="Liberation Sans" size="9"/>
  <PageHeader height="7"><Text name="MemoHead" left="0" top="0" width="190" height="6">Лист [Page]</Text></PageHeader>
  <MasterData name="Lines" dataSet="frxLines" height="10" keepWithNext="true" visibleIf="frxLines.KIND = 1" outline="[frxLines.TEXT]">
    <Text name="MemoHeading" left="0" top="0" width="190" height="10" bold="true">[frxLines.TEXT] (листов [TotalPages])</Text>
    <Row name="RowCaption" height="8" keepWithNext="true" visibleIf="frxLines.KIND = 2">
      <Text name="MemoCaption" left="5" top="0" width="185" height="8" italic="true">[frxLines.TEXT]</Text>
    </Row>
    <Row name="RowLine" height="10" visibleIf="frxLines.KIND = 0">
      <Text name="MemoLine" left="0" top="0" width="190" height="10">[frxLines.TEXT]</Text>
    </Row>
  </MasterData>
  <MasterData name="Signatures" dataSet="frxSign" height="10" keepTogether="true" keepWithPrevious="true">
    <Header height="12"><Text name="MemoSignTitle" left="0" top="4" width="190" height="6">Комиссия:</Text></Header>
    <Text name="MemoSign" left="0" top="2" width="190" height="6">[frxSign.FIO]</Text>
  </MasterData>
  <PageFooter height="6"><Text name="MemoFoot" left="0" top="0" width="190" height="5">Лист [Page] из [TotalPages]</Text></PageFooter>
</Report>)";

ReportTemplate Parse(const char *xml)
{
    auto r = ParseReportTemplate(QByteArray(xml));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join("; ").toStdString();
    return r.tpl;
}

struct Line {
    int kind;  // 0 line, 1 heading, 2 caption
    QString text;
};

void Fill(ReportDataSet &data, const std::vector<Line> &lines, int signatures)
{
    auto *t = data.AddTable("frxLines", {"KIND", "TEXT"});
    for (const auto &l : lines) t->Append({Value(l.kind), Value(l.text)});
    auto *s = data.AddTable("frxSign", {"FIO"});
    for (int i = 1; i <= signatures; ++i) s->Append({Value(QStringLiteral("Член комиссии %1").arg(i))});
}

// `before` lines, then sections of a heading, a caption and three lines.
std::vector<Line> Sections(int before, int sections)
{
    std::vector<Line> v;
    for (int i = 1; i <= before; ++i) v.push_back({0, QStringLiteral("Строка %1").arg(i)});
    for (int s = 1; s <= sections; ++s) {
        v.push_back({1, QStringLiteral("Отдел %1").arg(s)});
        v.push_back({2, QStringLiteral("Группа %1").arg(s)});
        for (int i = 1; i <= 3; ++i) v.push_back({0, QStringLiteral("Отдел %1, строка %2").arg(s).arg(i)});
    }
    return v;
}

bool IsBody(const PreparedObject &o)
{
    return o.name == "MemoHeading" || o.name == "MemoCaption" || o.name == "MemoLine" || o.name == "MemoSignTitle"
           || o.name == "MemoSign";
}

// The body objects of every page, in the order printed.
std::vector<std::vector<const PreparedObject *>> Bodies(const PreparedReport &r)
{
    std::vector<std::vector<const PreparedObject *>> pages;
    for (const auto &p : r.pages) {
        pages.emplace_back();
        for (const auto &o : p.objects)
            if (IsBody(o)) pages.back().push_back(&o);
    }
    return pages;
}

} // namespace

TEST(KeepTogether, AHeadingOrCaptionNeverEndsAPage)
{
    const ReportTemplate tpl = Parse(KeepXml);
    // 26 lines fill a page: from 20 lines on, a heading or its caption meets the page's end
    for (int before = 20; before <= 27; ++before) {
        SCOPED_TRACE(before);
        ReportDataSet data;
        const auto lines = Sections(before, 12);
        Fill(data, lines, 0);
        const PreparedReport r = LayoutReport(tpl, data);
        ASSERT_GE(r.PageCount(), 2);
        QStringList printed;
        const auto pages = Bodies(r);
        for (size_t p = 0; p < pages.size(); ++p) {
            ASSERT_FALSE(pages[p].empty());
            EXPECT_EQ(pages[p].back()->name, "MemoLine") << "page " << p + 1 << " ends with " << pages[p].back()->text.toStdString();
            for (size_t k = 0; k < pages[p].size(); ++k) {
                const PreparedObject &o = *pages[p][k];
                printed << (o.name == "MemoHeading" ? o.text.section(" (", 0, 0) : o.text);
                // below every band: the page's bottom edge, above the footer
                EXPECT_LE(o.rect.bottom(), 297 - 10 - 6 + 1e-6);
                if (k > 0) {
                    EXPECT_GE(o.rect.top(), pages[p][k - 1]->rect.bottom() - 1e-6);
                }
            }
        }
        // every line once, in order: moving bands loses and repeats nothing
        QStringList expected;
        for (const auto &l : lines) expected << l.text;
        EXPECT_EQ(printed, expected);
        // the outline points at where a moved heading is now, and the page count is filled in
        for (const auto &e : r.outline) {
            const auto &objs = r.pages[size_t(e.page)].objects;
            auto it = std::find_if(objs.begin(), objs.end(), [&](const PreparedObject &o) {
                return o.name == "MemoHeading" && o.text.startsWith(e.text + " (");
            });
            ASSERT_NE(it, objs.end()) << e.text.toStdString();
            EXPECT_NEAR(it->rect.top(), e.y, 1e-6);
        }
        for (const auto &p : r.pages)
            for (const auto &o : p.objects) EXPECT_FALSE(o.text.contains(QChar(TotalPagesMark)));
        EXPECT_TRUE(r.pages[0].objects.size() > 0);
    }
}

TEST(KeepTogether, TheSignaturesTakeTheLastLinesAlongAndATooLongBlockStillBreaks)
{
    const ReportTemplate tpl = Parse(KeepXml);
    struct Case {
        int lines, signatures;
        bool onePage;  // the block fits on one page
    };
    for (const Case c : {Case{20, 5, true}, Case{22, 5, true}, Case{24, 2, true}, Case{26, 1, true}, Case{5, 30, false}}) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.signatures << " signatures");
        ReportDataSet data;
        Fill(data, Sections(c.lines, 0), c.signatures);
        const PreparedReport r = LayoutReport(tpl, data);
        const auto pages = Bodies(r);
        int titlePage = -1, lastLinePage = -1, signs = 0;
        std::vector<int> signPages;
        for (size_t p = 0; p < pages.size(); ++p)
            for (const PreparedObject *o : pages[p]) {
                if (o->name == "MemoSignTitle") titlePage = int(p);
                if (o->name == "MemoLine") lastLinePage = int(p);
                if (o->name == "MemoSign") {
                    signPages.push_back(int(p));
                    ++signs;
                }
            }
        EXPECT_EQ(signs, c.signatures);
        ASSERT_GE(titlePage, 0);
        if (c.onePage) {
            EXPECT_EQ(signPages.front(), titlePage);
            EXPECT_EQ(signPages.back(), titlePage);
            // never alone: the last line of the list stands on the signatures' page
            EXPECT_EQ(lastLinePage, titlePage);
        } else {
            EXPECT_GT(signPages.back(), signPages.front());
        }
    }
}

namespace {
// A group header that repeats on every page, over rows that grow with their text.
const char *GroupXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Groups">
  <Page orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Style font="Liberation Sans" size="9"/>
  <MasterData name="Rows" dataSet="frxRows" height="6" stretch="true">
    <Group condition="frxRows.GRP">
      <Header height="8" repeatOnEveryPage="true" outline="Группа [frxRows.GRP]">
        <Text name="MemoGroup" left="0" top="0" width="190" height="8" bold="true">Группа [frxRows.GRP]</Text>
      </Header>
    </Group>
    <Text name="MemoRow" left="0" top="0" width="40" height="6">[frxRows.TEXT]</Text>
  </MasterData>
</Report>)";
}

TEST(KeepTogether, AGroupHeaderKeepsWithAFirstRowTallerThanItsBand)
{
    const ReportTemplate tpl = Parse(GroupXml);
    // the first row of each group needs several lines; the header's own reserve counts only
    // the band's 6 mm
    const QString tall = QStringLiteral("первая строка группы с очень длинным текстом, который не помещается в одну строку");
    for (int filler = 38; filler <= 46; ++filler) {
        SCOPED_TRACE(filler);
        ReportDataSet data;
        auto *t = data.AddTable("frxRows", {"GRP", "TEXT"});
        for (int i = 0; i < filler; ++i) t->Append({Value(1), Value(QStringLiteral("строка %1").arg(i + 1))});
        for (int g = 2; g <= 4; ++g) {
            t->Append({Value(g), Value(tall)});
            for (int i = 0; i < 3; ++i) t->Append({Value(g), Value(QStringLiteral("строка %1").arg(i + 1))});
        }
        const PreparedReport r = LayoutReport(tpl, data);
        for (int p = 0; p < r.PageCount(); ++p) {
            const auto &objs = r.pages[size_t(p)].objects;
            ASSERT_FALSE(objs.empty());
            EXPECT_EQ(objs.back().name, "MemoRow") << "page " << p + 1;
            // a header moved to a new page is printed there once, not again as a repeated one
            QStringList headers;
            for (const auto &o : objs)
                if (o.name == "MemoGroup") headers << o.text;
            EXPECT_EQ(headers.removeDuplicates(), 0) << "page " << p + 1;
        }
        for (const auto &e : r.outline) {
            const auto &objs = r.pages[size_t(e.page)].objects;
            EXPECT_TRUE(std::any_of(objs.begin(), objs.end(), [&](const PreparedObject &o) {
                return o.name == "MemoGroup" && o.text == e.text && std::abs(o.rect.top() - e.y) < 1e-6;
            })) << e.text.toStdString();
        }
    }
}

TEST(KeepTogether, PagesHandedOverOneByOneAreThePagesOfTheWholeLayout)
{
    const ReportTemplate tpl = Parse(KeepXml);
    ReportDataSet data;
    Fill(data, Sections(23, 40), 5);
    const PreparedReport whole = LayoutReport(tpl, data);
    ASSERT_GT(whole.PageCount(), 5);

    PreparedReport byPage;
    LayoutOptions opt;
    opt.pageDone = [&](const PreparedReport &head, PreparedPage &&page) {
        if (byPage.styles.empty()) byPage.styles = head.styles;
        byPage.pages.push_back(std::move(page));
    };
    PreparedReport head = LayoutReport(tpl, data, opt);
    EXPECT_EQ(head.PageCount(), 0);
    ASSERT_EQ(int(byPage.pages.size()), whole.PageCount());
    bool marked = false;
    for (auto &p : byPage.pages) marked |= FillPageCount(p, int(byPage.pages.size()));
    EXPECT_TRUE(marked);
    byPage.name = head.name;
    byPage.page = head.page;
    byPage.outline = head.outline;
    EXPECT_EQ(byPage.styles, whole.styles);
    EXPECT_TRUE(byPage == whole);

    // the same through the background job, taken while it runs
    auto shared = std::make_shared<const ReportTemplate>(tpl);
    LayoutJob job(shared, data);
    PreparedReport taken;
    while (!job.Take(taken)) std::this_thread::yield();
    EXPECT_TRUE(taken == whole);

    // stopped after its first page, a layout hands over no more than it had begun
    std::atomic<bool> cancel{false};
    int pages = 0;
    LayoutOptions stop;
    stop.cancel = &cancel;
    stop.pageDone = [&](const PreparedReport &, PreparedPage &&) {
        ++pages;
        cancel = true;
    };
    LayoutReport(tpl, data, stop);
    EXPECT_EQ(pages, 1);
}
