// The printed tarification lists of the demonstration organisations, page by page: an employee's
// lines never split over two pages, and a department's employees always start under a group
// caption, also when a sub-department follows its parent in the same group.
#include "fixtures/SchemaDb.h"
#include "reports/ReportRegistry.h"
#include "schema/DemoData.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

enum class Kind { Other, DepartmentHeading, GroupCaption, Name, More, Pay, Allowance };

// The printed lines of the list body by the template's object names (one object per line).
Kind KindOf(const PreparedObject &o)
{
    if (o.name == QLatin1String("MemoDepParent") || o.name == QLatin1String("MemoDepLeaf")) return Kind::DepartmentHeading;
    if (o.name == QLatin1String("MemoGroupCaptionText")) return Kind::GroupCaption;
    if (o.name == QLatin1String("MemoNameA")) return Kind::Name;
    if (o.name == QLatin1String("MemoMoreE")) return Kind::More;
    if (o.name == QLatin1String("MemoPayA")) return Kind::Pay;
    if (o.name == QLatin1String("MemoAllowE")) return Kind::Allowance;
    return Kind::Other;
}

struct PrintedLine {
    Kind kind;
    double y;
    QString text;
};

std::vector<PrintedLine> BodyLines(const PreparedPage &page)
{
    std::vector<PrintedLine> lines;
    for (const auto &o : page.objects) {
        const Kind k = KindOf(o);
        if (k == Kind::Other) continue;
        // a heading of a department without sub-departments is printed by its text object only
        if (k == Kind::DepartmentHeading && o.text.isEmpty()) continue;
        lines.push_back({k, o.rect.top(), o.text});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const PrintedLine &a, const PrintedLine &b) { return a.y < b.y - 0.01; });
    return lines;
}

} // namespace

TEST(TarifListPages, EmployeesAreNeverSplitAndDepartmentsStartUnderAGroupCaption)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    const ReportDefinition *def = ReportRegistry::Instance().Find(QStringLiteral("tarif"));
    ASSERT_NE(def, nullptr);
    int pagesSeen = 0, departmentsSeen = 0;
    for (int org : db.Organisations()) {
        for (int form = 0; form <= 4; ++form) {
            ReportParams params;
            params.organisationKey = org;
            params.date = QDate(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);
            params.formNumber = form;
            const ReportDataSet data = BuildReportData(*def, db.Db(), params);
            QStringList problems;
            const PreparedReport rep = PrepareReport(*def, data, params, &problems);
            EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
            for (int p = 0; p < rep.PageCount(); ++p) {
                SCOPED_TRACE(QStringLiteral("organisation %1, form %2, page %3").arg(org).arg(form).arg(p + 1).toStdString());
                const std::vector<PrintedLine> lines = BodyLines(rep.pages[size_t(p)]);
                ++pagesSeen;
                if (lines.empty()) continue;
                // the figures of an employee never start a page without the name above them...
                EXPECT_NE(lines.front().kind, Kind::Pay) << lines.front().text.toStdString();
                EXPECT_NE(lines.front().kind, Kind::Allowance) << lines.front().text.toStdString();
                // ...nor does a name (or a caption) end a page without them
                EXPECT_NE(lines.back().kind, Kind::Name) << lines.back().text.toStdString();
                EXPECT_NE(lines.back().kind, Kind::More) << lines.back().text.toStdString();
                EXPECT_NE(lines.back().kind, Kind::GroupCaption) << lines.back().text.toStdString();
                // after a department heading, its first employee comes under a group caption
                for (size_t i = 0; i + 1 < lines.size(); ++i) {
                    if (lines[i].kind != Kind::DepartmentHeading) continue;
                    const Kind next = lines[i + 1].kind;
                    if (next == Kind::DepartmentHeading) continue;  // a parent without rows of its own
                    ++departmentsSeen;
                    EXPECT_EQ(next, Kind::GroupCaption) << "after " << lines[i].text.toStdString();
                }
            }
        }
    }
    EXPECT_GT(pagesSeen, 20);
    EXPECT_GT(departmentsSeen, 20);
}
