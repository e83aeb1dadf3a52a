// The two indexation prints laid out from the window's lists through their templates: the rows
// as they stand (ticks, new salaries, the filter), and no template problem. With
// VIRMENA_SCREENSHOT_DIR set the pages are also written there as PDF.
#include "BulkFixture.h"
#include "bulk/core/ChangeRatePrint.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TemplateLoader.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

PreparedReport Lay(const IndexationRate &ix, IndexationRate::Page page)
{
    ReportDataSet data;
    ChangeRateReportData(ix, page, data);
    const TemplateLoadResult loaded = LoadReportTemplate(ReportTemplatePath(ChangeRateTemplate(page)));
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.warnings.isEmpty()) << loaded.warnings.join('\n').toStdString();
    PreparedReport r = LayoutReport(loaded.tpl, data);
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    const QString dir = qEnvironmentVariable("VIRMENA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        ExportReportToPdf(r, QDir(dir).filePath(ChangeRateTemplate(page) + ".pdf"));
    }
    return r;
}

QString AllText(const PreparedReport &r)
{
    QStringList all;
    for (int p = 0; p < r.PageCount(); ++p) all += r.PageTexts(p);
    return all.join('\n');
}

TEST(ChangeRatePrint, ShowsTheListsAsTheWindowHoldsThem)
{
    SchemaTempDb db;
    SmallOrg org(db.Db());
    Transaction read(db.Db(), Transaction::Kind::Read);
    IndexationRate ix(db.Db(), read, org.org);
    ix.Open();
    ix.MakeEmployeeList(org.wardA);
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Employees, 10.0, IndexationRate::Method::Percent, Money(), false));
    ASSERT_TRUE(ix.EmpList.Locate({{"EMPS_ID", Value(org.a1)}}));
    Ticks::SetCurrent(ix.EmpList, true);
    // a hidden row is not printed
    const int key = ix.EmpList.ColumnIndex("EMPS_ID");
    const int64_t hidden = org.a2;
    ix.EmpList.SetFilter([key, hidden](const RowView &r) { return r[key].toInt64() != hidden; });
    const PreparedReport emp = Lay(ix, IndexationRate::Page::Employees);
    ASSERT_GE(emp.PageCount(), 1);
    const QString text = AllText(emp);
    EXPECT_TRUE(text.contains(QStringLiteral("Иванова Анна Петровна")));
    EXPECT_TRUE(text.contains(QStringLiteral("13 580.24")));
    EXPECT_TRUE(text.contains(QStringLiteral("12 345.67")));
    EXPECT_FALSE(text.contains(QStringLiteral("Петрова")));
    // the tick mark: only the ticked row carries it (the column title is the other "V")
    int marks = 0;
    for (int p = 0; p < emp.PageCount(); ++p) marks += int(emp.PageTexts(p).count(QStringLiteral("V")));
    EXPECT_EQ(marks, 2);

    ix.MakeStaffList(org.wardA);
    ASSERT_FALSE(ix.Compute(IndexationRate::Page::Staff, 10.0, IndexationRate::Method::Percent, Money(), false));
    const PreparedReport staff = Lay(ix, IndexationRate::Page::Staff);
    const QString staffText = AllText(staff);
    EXPECT_TRUE(staffText.contains(QStringLiteral("Врач")));
    EXPECT_TRUE(staffText.contains(QStringLiteral("22 000.00")));  // 20000 + 10 %
    EXPECT_TRUE(staffText.contains(QStringLiteral("Терапия, палаты")));
}

}
