// The outline of a report: headings recorded by the bands marked with `outline`, kept in saved
// prepared reports, and the preview's panel "Структура" that jumps to them.
#include "ReportTestSupport.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/preview/ReportPreview.h"
#include <QAction>
#include <QBuffer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Groups of departments, departments with their employees as detail rows; three levels of
// headings. The group header repeats on every page: a repetition is no new heading.
const char *OutlineXml = R"(<Report name="Структура">
  <Page orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <ReportTitle height="12" outline="Отчет о проверке">
    <Text name="MemoTitle" left="0" top="0" width="190" height="10" size="14">Отчет о проверке</Text>
  </ReportTitle>
  <PageHeader height="6"><Text name="MemoPageHeader" left="0" top="0" width="190" height="5">Страница [Page]</Text></PageHeader>
  <MasterData name="Deps" dataSet="frxDeps" height="6" outline="[frxDeps.NAME]">
    <Group condition="frxDeps.GRP">
      <Header height="7" repeatOnEveryPage="true" outline="Группа [frxDeps.GRP]">
        <Text name="MemoGroup" left="0" top="0" width="190" height="7" bold="true">Группа [frxDeps.GRP]</Text>
      </Header>
      <Footer height="6" outline="[frxDeps.FOOT]"><Text name="MemoGroupFooter" left="0" top="0" width="190" height="6">Итого</Text></Footer>
    </Group>
    <Text name="MemoDep" left="0" top="0" width="190" height="6">[frxDeps.NAME]</Text>
    <DetailData name="Emps" dataSet="frxEmps" masterField="DEP_ID" detailField="DEP_ID" height="5" outline="[frxEmps.FIO]">
      <Text name="MemoEmp" left="5" top="0" width="185" height="5">[frxEmps.FIO]</Text>
    </DetailData>
  </MasterData>
  <ReportSummary height="8" outline="Всего"><Text name="MemoTotal" left="0" top="0" width="190" height="8">Всего</Text></ReportSummary>
  <PageFooter height="8"><Text name="MemoPageNo" left="0" top="0" width="100" height="6">[Page] из [TotalPages]</Text></PageFooter>
</Report>)";

// 24 departments in 3 groups, 5 employees each: several pages. The footer of group 2 has an
// empty outline text and so no heading.
PreparedReport MakeOutlined()
{
    auto loaded = ParseReportTemplate(OutlineXml);
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.warnings.isEmpty()) << loaded.warnings.join("; ").toStdString();
    ReportDataSet data;
    auto *deps = data.AddTable("frxDeps", {"DEP_ID", "GRP", "NAME", "FOOT"});
    auto *emps = data.AddTable("frxEmps", {"DEP_ID", "FIO"});
    for (int d = 1; d <= 24; ++d) {
        const int g = (d - 1) / 8 + 1;
        deps->Append({Value(d), Value(g), Value(QStringLiteral("Отдел %1").arg(d)),
                      Value(g == 2 ? QString() : QStringLiteral("Итого по группе %1").arg(g))});
        for (int e = 1; e <= 5; ++e) emps->Append({Value(d), Value(QStringLiteral("Сотрудник %1-%2").arg(d).arg(e))});
    }
    PreparedReport rep = LayoutReport(loaded.tpl, data);
    EXPECT_TRUE(rep.warnings.isEmpty()) << rep.warnings.join("; ").toStdString();
    return rep;
}

// The text object of the page that a heading points at: the same text at the heading's height.
bool HeadingIsOnItsPage(const PreparedReport &rep, const OutlineEntry &e)
{
    if (e.page < 0 || e.page >= rep.PageCount()) return false;
    for (const auto &o : rep.pages[size_t(e.page)].objects)
        if (o.kind == PreparedObject::Kind::Text && o.text == e.text && std::abs(o.rect.top() - e.y) < 1e-6) return true;
    return false;
}

int IndexOf(const PreparedReport &rep, const QString &text)
{
    for (size_t i = 0; i < rep.outline.size(); ++i)
        if (rep.outline[i].text == text) return int(i);
    return -1;
}

QTreeWidgetItem *ItemOf(QTreeWidget *tree, int entry)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == entry) return *it;
    return nullptr;
}

} // namespace

TEST(ReportOutline, HeadingsNestAsTheBandsAndPointAtTheirPlace)
{
    const PreparedReport rep = MakeOutlined();
    ASSERT_GE(rep.PageCount(), 4);
    // title, 3 groups, 24 departments, 120 employees, 2 footers (group 2's is empty), summary
    ASSERT_EQ(rep.outline.size(), size_t(1 + 3 + 24 + 120 + 2 + 1));

    const OutlineEntry &title = rep.outline.front();
    EXPECT_EQ(title.text, "Отчет о проверке");
    EXPECT_EQ(title.parent, -1);
    EXPECT_EQ(title.page, 0);
    EXPECT_DOUBLE_EQ(title.y, 10);
    EXPECT_EQ(rep.outline.back().text, "Всего");
    EXPECT_EQ(rep.outline.back().parent, -1);
    EXPECT_EQ(rep.outline.back().page, rep.PageCount() - 1);

    int pagesWithGroups = 0, lastPage = -1;
    for (int g = 1; g <= 3; ++g) {
        const int gi = IndexOf(rep, QStringLiteral("Группа %1").arg(g));
        ASSERT_GE(gi, 0);
        EXPECT_EQ(rep.outline[size_t(gi)].parent, -1);
        if (rep.outline[size_t(gi)].page != lastPage) ++pagesWithGroups;
        lastPage = rep.outline[size_t(gi)].page;
        for (int d = (g - 1) * 8 + 1; d <= g * 8; ++d) {
            const int di = IndexOf(rep, QStringLiteral("Отдел %1").arg(d));
            ASSERT_GE(di, 0);
            EXPECT_EQ(rep.outline[size_t(di)].parent, gi) << d;
            for (int e = 1; e <= 5; ++e) {
                const int ei = IndexOf(rep, QStringLiteral("Сотрудник %1-%2").arg(d).arg(e));
                ASSERT_GE(ei, 0);
                EXPECT_EQ(rep.outline[size_t(ei)].parent, di);
            }
        }
        const int fi = IndexOf(rep, QStringLiteral("Итого по группе %1").arg(g));
        if (g == 2) {
            EXPECT_EQ(fi, -1);
        } else {
            ASSERT_GE(fi, 0);
            EXPECT_EQ(rep.outline[size_t(fi)].parent, gi);  // a footer is inside its group
        }
    }
    EXPECT_GT(pagesWithGroups, 1);
    // every heading names the page and height where its band was printed (the footers carry
    // their own text, not the band's, so only the bands that print their heading are checked)
    for (size_t i = 0; i < rep.outline.size(); ++i) {
        const auto &e = rep.outline[i];
        if (e.text.startsWith(QStringLiteral("Итого"))) continue;
        EXPECT_TRUE(HeadingIsOnItsPage(rep, e)) << i << " " << e.text.toStdString() << " p." << e.page << " y " << e.y;
        if (i > 0) {  // in print order
            const auto &prev = rep.outline[i - 1];
            EXPECT_TRUE(prev.page < e.page || (prev.page == e.page && prev.y <= e.y)) << e.text.toStdString();
        }
    }
    // the header of a group repeated on a new page is no heading: every group once
    int groups = 0;
    for (const auto &e : rep.outline) groups += e.text.startsWith(QStringLiteral("Группа")) ? 1 : 0;
    EXPECT_EQ(groups, 3);
    int repeated = 0;
    for (int p = 0; p < rep.PageCount(); ++p)
        for (const auto &t : rep.PageTexts(p)) repeated += t.startsWith(QStringLiteral("Группа")) ? 1 : 0;
    EXPECT_GT(repeated, 3);
}

TEST(ReportOutline, PageBandsIgnoreTheOutlineWithAWarning)
{
    auto loaded = ParseReportTemplate(R"(<Report><PageHeader height="5" outline="[Page]"/>
      <MasterData dataSet="frxRows" height="5"><Text left="0" top="0" width="50" height="5">[frxRows.A]</Text></MasterData></Report>)");
    ASSERT_TRUE(loaded.error.isEmpty());
    ASSERT_EQ(loaded.warnings.size(), 1);
    EXPECT_TRUE(loaded.warnings.front().contains("outline")) << loaded.warnings.front().toStdString();
    ReportDataSet data;
    data.AddTable("frxRows", {"A"})->Append({Value(1)});
    EXPECT_TRUE(LayoutReport(loaded.tpl, data).outline.empty());
}

TEST(ReportOutline, SavedAndOpenedWithThePagesOlderFilesOpenWithout)
{
    const PreparedReport rep = MakeOutlined();
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        ASSERT_TRUE(buf.open(QIODevice::WriteOnly));
        ASSERT_TRUE(rep.Save(&buf));
    }
    PreparedReport loaded;
    {
        QBuffer buf(&bytes);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        QString err;
        ASSERT_TRUE(loaded.Load(&buf, &err)) << err.toStdString();
    }
    EXPECT_TRUE(loaded.outline == rep.outline);
    EXPECT_TRUE(loaded == rep);

    // a file of the first version: the same pages, no outline after them
    PreparedReport plain = rep;
    plain.outline.clear();
    QByteArray old;
    {
        QBuffer buf(&old);
        ASSERT_TRUE(buf.open(QIODevice::WriteOnly));
        ASSERT_TRUE(plain.Save(&buf));
    }
    old.chop(4);     // the count of outline entries
    old[4] = 0;      // version 1, big-endian after the 4-byte mark
    old[5] = 1;
    PreparedReport fromOld;
    {
        QBuffer buf(&old);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        QString err;
        ASSERT_TRUE(fromOld.Load(&buf, &err)) << err.toStdString();
    }
    EXPECT_TRUE(fromOld.outline.empty());
    EXPECT_TRUE(fromOld == plain);

    // an entry pointing at a page that does not exist is a damaged file
    PreparedReport bad = rep;
    bad.outline.back().page = rep.PageCount();
    QByteArray badBytes;
    {
        QBuffer buf(&badBytes);
        ASSERT_TRUE(buf.open(QIODevice::WriteOnly));
        ASSERT_TRUE(bad.Save(&buf));
    }
    QBuffer buf(&badBytes);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    QString err;
    EXPECT_FALSE(loaded.Load(&buf, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(loaded == rep);
}

TEST(ReportPreview, OutlinePanelJumpsToTheHeading)
{
    const PreparedReport rep = MakeOutlined();
    ReportPreview preview(rep);
    preview.resize(1000, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.SetZoom(1.0);  // a page taller than the view, so that a heading can come to its top
    QTreeWidget *tree = preview.OutlineTree();
    ASSERT_TRUE(tree->isVisible());
    EXPECT_TRUE(preview.OutlineAction()->isEnabled());
    EXPECT_TRUE(preview.OutlineAction()->isChecked());
    EXPECT_EQ(preview.OutlineAction()->text(), "Структура");
    EXPECT_EQ(tree->headerItem()->text(0), "Структура");
    ASSERT_EQ(tree->topLevelItemCount(), 5);  // title, 3 groups, summary
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Группа 1");
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 8 + 1);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->childCount(), 5);

    // a click on a heading of a later page shows that page scrolled to it: a heading in the
    // middle of the page comes to the top of the view, one near the bottom into sight
    const QScrollArea *scroll = preview.findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    auto click = [&](int entry) {
        QTreeWidgetItem *item = ItemOf(tree, entry);
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
    int middle = -1, lowest = -1;
    for (size_t i = 0; i < rep.outline.size(); ++i) {
        const auto &e = rep.outline[i];
        if (e.page == 0) continue;
        if (middle < 0 && e.y > 120 && e.y < 160) middle = int(i);
        if (lowest < 0 || e.y > rep.outline[size_t(lowest)].y) lowest = int(i);
    }
    ASSERT_GE(middle, 0);
    ASSERT_GT(rep.outline[size_t(lowest)].y, 250);
    for (int entry : {middle, lowest}) {
        const OutlineEntry &e = rep.outline[size_t(entry)];
        SCOPED_TRACE(e.text.toStdString());
        preview.ShowPage(0);
        click(entry);
        EXPECT_EQ(preview.CurrentPage(), e.page);
        const int headingY = int(preview.PageView()->ToWidget(QPointF(0, e.y)).y());
        EXPECT_GT(preview.ScrollY(), 0);
        EXPECT_LE(preview.ScrollY(), headingY);
        EXPECT_LT(headingY + 20, preview.ScrollY() + scroll->viewport()->height());
        if (entry == middle) {
            EXPECT_LT(headingY - preview.ScrollY(), 50);  // at the top
        }
    }

    // an employee of the first page: back to page 1, nearly at the top
    const int ei = IndexOf(rep, "Сотрудник 1-1");
    ASSERT_EQ(rep.outline[size_t(ei)].page, 0);
    QTreeWidgetItem *emp = ItemOf(tree, ei);
    ASSERT_NE(emp, nullptr);
    tree->scrollToItem(emp);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(emp).center());
    EXPECT_EQ(preview.CurrentPage(), 0);

    // the tool button hides and shows the panel
    preview.OutlineAction()->trigger();
    EXPECT_FALSE(tree->isVisible());
    preview.OutlineAction()->trigger();
    EXPECT_TRUE(tree->isVisible());

    // a prepared report without headings, opened in the same window: no panel, button disabled
    PreparedReport plain = rep;
    plain.outline.clear();
    QTemporaryDir dir;
    ASSERT_TRUE(plain.SaveToFile(dir.filePath("plain.vrp")));
    ASSERT_TRUE(preview.OpenPrepared(dir.filePath("plain.vrp")));
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(preview.OutlineAction()->isEnabled());
    // and the outlined one again brings it back
    ASSERT_TRUE(rep.SaveToFile(dir.filePath("outlined.vrp")));
    ASSERT_TRUE(preview.OpenPrepared(dir.filePath("outlined.vrp")));
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->topLevelItemCount(), 5);
}

TEST(ReportPreview, TheHighlightFollowsThePageShownAfterAFind)
{
    const PreparedReport rep = MakeOutlined();
    ReportPreview preview(rep);
    preview.resize(1000, 700);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // found on a later page: the heading it stands under, nested in its group
    for (const char *what : {"Сотрудник 11-4", "Сотрудник 20-2", "Сотрудник 2-5"}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(preview.FindNext(QString::fromUtf8(what)));
        const int entry = IndexOf(rep, QString::fromUtf8(what));
        ASSERT_GE(entry, 0);
        EXPECT_EQ(preview.CurrentPage(), rep.outline[size_t(entry)].page);
        EXPECT_EQ(preview.CurrentOutlineEntry(), entry);
        QTreeWidgetItem *item = preview.OutlineTree()->currentItem();
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->parent(), nullptr);
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) EXPECT_TRUE(p->isExpanded());
    }
    // a text under no heading of its own (the page header): the heading in force at that place
    ASSERT_TRUE(preview.FindNext(QStringLiteral("Страница 3")));
    const int page = preview.CurrentPage();
    ASSERT_EQ(page, 2);
    const int shown = preview.CurrentOutlineEntry();
    ASSERT_GE(shown, 0);
    EXPECT_LT(rep.outline[size_t(shown)].page, page);
    for (size_t i = size_t(shown) + 1; i < rep.outline.size(); ++i) EXPECT_GE(rep.outline[i].page, page);
    // turning the pages moves it too: to the first heading of the page shown
    preview.ShowPage(1);
    const int first = preview.CurrentOutlineEntry();
    ASSERT_GE(first, 0);
    EXPECT_EQ(rep.outline[size_t(first)].page, 1);
    EXPECT_TRUE(first == 0 || rep.outline[size_t(first) - 1].page < 1);
}
