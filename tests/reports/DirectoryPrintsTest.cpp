/*
 * Runs the directory prints from data to finished output and checks the results. One test loops
 * over the `DataSetsOf` table on the demo database and checks each print's data sets, page
 * geometry, page numbering and outline, then checks the "tarif" summary's outline against its
 * department header rows. The `DirectoryPrintData` fixture fills an empty schema database in
 * `SetUp`, then checks data-set contents, the command-line tool's exit codes and that two runs
 * give the same output. A last test opens the preview window and drives its outline tree with the
 * mouse.
 */
#include "ReportTestSupport.h"
#include "db/Database.h"
#include "fixtures/SchemaDb.h"
#include "tools/ReportCommand.h"
#include "reports/ReportRegistry.h"
#include "reports/directory/DirectoryReports.h"
#include "reports/engine/PageRenderer.h"
#include "reports/engine/TemplateLoader.h"
#include "reports/engine/TextLayout.h"
#include "reports/preview/ReportPreview.h"
#include "schema/DemoData.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The report date for both demo-database tests, built from the `DemoFacts` constants so that the
// assignments and headings the demo data holds apply on that date.
const QDate ReferenceDate(DemoFacts::ReferenceYear, DemoFacts::ReferenceMonth, DemoFacts::ReferenceDay);

// The data set names each directory print hands to its template.
const std::map<QString, QStringList> DataSetsOf = {
    {"department", {"frxDSetDepReport"}},
    {"profession", {"frxDSetProfession"}},
    {"emplist-prof", {"frxDSetProfessionList", "frxDSetProfEmpsList"}},
    {"category", {"frxDSetCatReport"}},
    {"stagegroup", {"frxDSetStageRep"}},
    {"koefgrade", {"frxDSetGradeCoeff"}},
    {"commission", {"frxDSetComission"}},
    {"etks", {"frxDSetETKS"}},
    {"emplist-etks", {"frxDSetETKSEmpsList"}},
    {"emplist-level", {"frxDSetLevelEmpsList"}},
    {"emplist-cat", {"frxDSetCatEmpsList"}},
    {"emplist-pkg", {"frxDSetPLGEmpsList"}},
    {"stimulate", {"frxDSetStimulate"}},
    {"emplist-stim", {"frxDSetStimulate", "frxDSetStimEmpsList"}},
};

// The prints whose templates mark headings for the outline.
const QSet<QString> OutlinedPrints = {"profession", "emplist-prof", "stagegroup", "emplist-etks", "emplist-level",
                                      "emplist-cat", "emplist-pkg", "emplist-stim"};

// Every heading of the outline names a page and height where a text holding it is printed,
// and headings come in print order with their parents before them.
void ExpectOutlinePointsAtItsHeadings(const PreparedReport &rep)
{
    // For each outline entry, the page must be in range and the parent index must be below the
    // entry's own index, so top-level entries (parent -1) pass and parents precede children. A
    // text on that page must contain the heading and have its top between `y` and `y` + 6 mm, with
    // 1e-6 of slack below.
    for (size_t i = 0; i < rep.outline.size(); ++i) {
        const auto &e = rep.outline[i];
        SCOPED_TRACE(e.text.toStdString());
        ASSERT_TRUE(e.page >= 0 && e.page < rep.PageCount());
        EXPECT_LT(e.parent, int(i));
        bool found = false;
        for (const auto &o : rep.pages[size_t(e.page)].objects)
            found = found || (o.kind == PreparedObject::Kind::Text && o.text.contains(e.text) && o.rect.top() >= e.y - 1e-6
                              && o.rect.top() <= e.y + 6);
        EXPECT_TRUE(found) << "page " << e.page + 1 << " y " << e.y;
        // Entries must be in print order: an earlier page, or the same page at the same or a
        // smaller `y`.
        if (i > 0) {
            const auto &prev = rep.outline[i - 1];
            EXPECT_TRUE(prev.page < e.page || (prev.page == e.page && prev.y <= e.y));
        }
    }
}

// Reads one field of every row as strings, in row order; a source with no rows gives an empty
// list.
QStringList Column(const ReportDataSource &s, const QString &field)
{
    QStringList out;
    // The cast is needed because `SetRow` moves the source's current row. That row is left at the
    // last row read.
    auto &src = const_cast<ReportDataSource &>(s);
    int f = src.FieldIndex(field);
    for (int r = 0; r < src.RowCount(); ++r) {
        src.SetRow(r);
        out << src.FieldValue(f).toString();
    }
    return out;
}

} // namespace

TEST(DirectoryPrints, EveryPrintOfTheDemoDatabaseLaysOutCleanly)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    // `front()` below needs at least one organisation.
    ASSERT_FALSE(db.Organisations().empty());
    ReportParams params;
    params.organisationKey = db.Organisations().front();
    params.date = ReferenceDate;
    FontMeasureCache fonts;
    // `std::map` iterates the prints in key order, not in the order written above.
    for (const auto &[name, sets] : DataSetsOf) {
        SCOPED_TRACE(name.toStdString());
        const ReportDefinition *def = ReportRegistry::Instance().Find(name);
        ASSERT_NE(def, nullptr);
        // The template file named by the definition must exist before any layout is tried.
        ASSERT_TRUE(QFileInfo::exists(ReportTemplatePath(def->templateName))) << def->templateName.toStdString();
        ReportDataSet data = BuildReportData(*def, db.Db(), params);
        for (const QString &s : sets) {
            ASSERT_NE(data.Find(s), nullptr) << s.toStdString();
            // Each data set the template reads must exist and have at least one row on the demo
            // data, or the layout checks below would prove little.
            EXPECT_GT(data.Find(s)->RowCount(), 0) << s.toStdString();
        }
        QStringList problems;
        PreparedReport rep = PrepareReport(*def, data, params, &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        ASSERT_GE(rep.PageCount(), 1);
        // The outline must be non-empty exactly for the prints listed in `OutlinedPrints`, and
        // empty for the rest.
        EXPECT_EQ(!rep.outline.empty(), OutlinedPrints.contains(name));
        ExpectOutlinePointsAtItsHeadings(rep);
        for (int p = 0; p < rep.PageCount(); ++p) {
            const auto &page = rep.pages[size_t(p)];
            for (size_t i = 0; i < page.objects.size(); ++i) {
                const auto &o = page.objects[i];
                // Every object must stay inside the bottom and right margins, with 1e-6 mm of
                // slack for rounding.
                EXPECT_LE(o.rect.bottom(), page.height - rep.page.marginBottom + 1e-6) << o.name.toStdString();
                EXPECT_LE(o.rect.right(), page.width - rep.page.marginRight + 1e-6) << o.name.toStdString();
                if (o.kind != PreparedObject::Kind::Text) continue;
                // every text fits its box (tables grow with their texts)
                const auto &style = rep.styles[o.style];
                const auto &fm = fonts.Get(style);
                // Re-breaks the text at the box width with the style's wrap setting and measures
                // it with the cached font metrics. The height of those lines may exceed the box
                // height by at most 0.01 mm.
                int lines = int(BreakTextLines(fm, o.text, o.rect.width(), style.wordWrap).size());
                EXPECT_LE(TextHeightMm(fm, lines), o.rect.height() + 0.01) << o.name.toStdString() << ": " << o.text.toStdString();
                // Each pair of texts on the page is compared once (j > i). Overlap counts only
                // when both sides exceed 0.01 mm, so boxes that merely share an edge pass.
                for (size_t j = i + 1; j < page.objects.size(); ++j) {
                    const auto &q = page.objects[j];
                    if (q.kind != PreparedObject::Kind::Text) continue;
                    QRectF overlap = o.rect.intersected(q.rect);
                    EXPECT_FALSE(overlap.width() > 0.01 && overlap.height() > 0.01) << o.name.toStdString() << " / " << q.name.toStdString();
                }
            }
            // Each page must carry its 1-based number and the total, e.g. "Страница 2 из 5" on the
            // second of five pages.
            EXPECT_TRUE(rep.PageTexts(p).contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(rep.PageCount())));
        }
        // For "profession", headings starting with "ПКГ" must be children whose parent is
        // top-level, and all other headings must be top-level. That makes exactly two levels, and
        // at least one group must occur.
        if (name == "profession") {
            // qualification groups nest under their lists
            int inner = 0;
            for (const auto &e : rep.outline) {
                const bool group = e.text.startsWith(QStringLiteral("ПКГ"));
                inner += group ? 1 : 0;
                EXPECT_EQ(e.parent >= 0, group) << e.text.toStdString();
                if (group) {
                    EXPECT_EQ(rep.outline[size_t(e.parent)].parent, -1);
                }
            }
            EXPECT_GT(inner, 0);
        }
    }

    // the summary tarification list: one heading per department header row, then the
    // organisation's total, the groups under their caption, the commission
    const ReportDefinition *tarif = ReportRegistry::Instance().Find("tarif");
    ASSERT_NE(tarif, nullptr);
    ReportParams tp = params;
    // The tarif print is built with form number 0 on a copy of the same parameters.
    tp.formNumber = 0;
    ReportDataSet data = BuildReportData(*tarif, db.Db(), tp);
    QStringList problems;
    PreparedReport rep = PrepareReport(*tarif, data, tp, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    ExpectOutlinePointsAtItsHeadings(rep);
    auto *rows = data.Find("frxDSetEmpsTarifList");
    ASSERT_NE(rows, nullptr);
    QStringList departments;
    // Header rows of departments are those with `DEP_ID` 0 and `DEP_SHAPKA` 1. Their `EMP_FNAME`,
    // with whitespace simplified, is the heading text expected in the outline.
    for (int r = 0; r < rows->RowCount(); ++r) {
        rows->SetRow(r);
        if (rows->FieldValue(rows->FieldIndex("DEP_ID")).toInt() == 0 && rows->FieldValue(rows->FieldIndex("DEP_SHAPKA")).toInt() == 1)
            departments << rows->FieldValue(rows->FieldIndex("EMP_FNAME")).toString().simplified();
    }
    // More than one department is needed, so that the order check below means something.
    ASSERT_GT(departments.size(), 1);
    QStringList top, underGroups;
    // Splits the outline into top-level texts and the children of the groups caption; children of
    // other entries are ignored.
    for (const auto &e : rep.outline) {
        if (e.parent < 0) top << e.text;
        else if (rep.outline[size_t(e.parent)].text == QStringLiteral("По профессиональным квалификационным группам")) underGroups << e.text;
    }
    const QStringList closing = {"Итого по организации", "По профессиональным квалификационным группам", "Тарификационная комиссия"};
    // The top level must be the departments in data-row order, followed by exactly the three
    // closing headings in this order.
    EXPECT_EQ(top, departments + closing);
    // There must be one group heading per row of the group totals data set.
    EXPECT_EQ(underGroups.size(), data.Find("frxDBDSetTarifList2Itog")->RowCount());
}

// Gives each test a fresh schema database holding two organisations (internal ids 1 and 2) and a
// report date of 15.03.2024. Only organisation 1 is reported on.
class DirectoryPrintData : public ::testing::Test {
protected:
    SchemaTempDb db{SchemaTempDb::Content::Schema};
    ReportParams params;

    void SetUp() override
    {
        params.organisationKey = 1;
        params.date = QDate(2024, 3, 15);
        // All inserts go through one write transaction, which is committed after the last
        // statement.
        Transaction tr(db.Db(), Transaction::Kind::Write);
        // Organisation 1's tree is Больница with children Терапия (code 02) and Хирургия (code
        // 01), and Палата under Терапия. All four of its employees hold profession 1, so Санитар
        // has none.
        const char *statements[] = {
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (1, 0, NULL, 'Больница', 1)",
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (2, 1, '02', 'Терапия', 1)",
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (3, 1, '01', 'Хирургия', 1)",
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (4, 2, NULL, 'Палата', 1)",
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (10, 0, NULL, 'Другая больница', 2)",
            "INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_ID_INTERNAL) VALUES (11, 10, NULL, 'Чужое отделение', 2)",
            "INSERT INTO PKG (PKG_ID, RATL_ID, PKG_KOD, PKG_DEF_FULL, PKG_DEF_SHORT) VALUES (1, 3, 20, 'Врачи', 'Врачи')",
            "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) VALUES (1, 1, 10, 'Врач', 'Врач-терапевт', 1)",
            "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) VALUES (2, 1, 20, 'Санитар', 'Санитар', 1)",
            "INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PKG_ID) VALUES (3, 2, 10, 'Чужой', 'Чужой врач', 1)",
            "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) VALUES (1, 1, 30, 'Открытая', 'А', 'А')",
            "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) VALUES (2, 1, 10, 'Уволенная', 'Б', 'Б')",
            "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) VALUES (3, 1, 20, 'Последний', 'В', 'В')",
            "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) VALUES (4, 1, 5, 'Будущий', 'Г', 'Г')",
            "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) VALUES (5, 2, 1, 'Чужой', 'Д', 'Д')",
            // open on both ends; dismissed the day before; dismissed on the day; admitted the day after; another organisation
            "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID) VALUES (1, 1, 4, 1)",
            "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_DADM, EMPS_DDISM) VALUES (2, 2, 3, 1, '2020-01-01', '2024-03-14')",
            "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_DADM, EMPS_DDISM) VALUES (3, 3, 3, 1, '2024-03-15', '2024-03-15')",
            "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID, EMPS_DADM) VALUES (4, 4, 3, 1, '2024-03-16')",
            "INSERT INTO EMPSTAF (EMPS_ID, EMP_ID, DEP_ID, PROF_ID) VALUES (5, 5, 11, 3)",
            // payments: the dismissed assignment twice of one kind, the open one once
            "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (1, 2, 2, 1, 10)",
            "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_SUM) VALUES (2, 2, 2, 1, 500)",
            "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (3, 1, 1, 1, 15)",
            "INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT) VALUES (4, 5, 5, 1, 15)",
        };
        for (const char *sql : statements) ExecSql(tr, QString::fromUtf8(sql));
        tr.Commit();
    }

    // Looks up a print by name and builds its data with the fixture's parameters.
    ReportDataSet Build(const char *name)
    {
        const ReportDefinition *def = ReportRegistry::Instance().Find(name);
        EXPECT_NE(def, nullptr);
        return BuildReportData(*def, db.Db(), params);
    }
};

TEST_F(DirectoryPrintData, DepartmentTreeInTreeOrderWithLevels)
{
    ReportDataSet data = Build("department");
    const auto *t = data.Find("frxDSetDepReport");
    ASSERT_NE(t, nullptr);
    // siblings by code: "01" Хирургия before "02" Терапия; the other organisation is absent
    EXPECT_EQ(Column(*t, "DEP_DEF_FULL"), (QStringList{"Больница", "Хирургия", "Терапия", "Палата"}));
    // As the expected values show, in this data set `DEP_ID` carries the depth (0 for the root)
    // and `DEP_PARENT` is 1 for rows that have children.
    EXPECT_EQ(Column(*t, "DEP_ID"), (QStringList{"0", "1", "1", "2"}));
    EXPECT_EQ(Column(*t, "DEP_PARENT"), (QStringList{"1", "0", "1", "0"}));
}

TEST_F(DirectoryPrintData, EmployeeListsTakeAssignmentsCurrentOnTheDate)
{
    ReportDataSet data = Build("emplist-prof");
    const auto *profs = data.Find("frxDSetProfessionList");
    const auto *emps = data.Find("frxDSetProfEmpsList");
    ASSERT_TRUE(profs && emps);
    // Only organisation 1's professions appear, in code order 10 then 20, even though Санитар has
    // no current employee.
    EXPECT_EQ(Column(*profs, "PROF_DEF_FULL"), (QStringList{"Врач-терапевт", "Санитар"}));
    EXPECT_EQ(Column(*profs, "PKG_DEF"), (QStringList{"Врачи", "Врачи"}));
    // dismissed on the day counts, the day before does not; admitted the day after does not
    EXPECT_EQ(Column(*emps, "EMP_FNAME"), (QStringList{"Последний", "Открытая"}));
    EXPECT_EQ(Column(*emps, "DEP_DEF"), (QStringList{"Хирургия", "Палата"}));

    // the profession without employees prints alone
    QStringList problems;
    PreparedReport rep = PrepareReport(*ReportRegistry::Instance().Find("emplist-prof"), data, params, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    // The whole list must fit on one page for the text-order checks to hold.
    ASSERT_EQ(rep.PageCount(), 1);
    QStringList texts = rep.PageTexts(0);
    // Profession headings print as code then full name, e.g. "10 Врач-терапевт".
    int doctor = int(texts.indexOf("10 Врач-терапевт")), orderly = int(texts.indexOf("20 Санитар"));
    ASSERT_GE(doctor, 0);
    ASSERT_GT(orderly, doctor);
    // The employee of Хирургия must appear between the two headings, and no employee may follow
    // the Санитар heading.
    EXPECT_TRUE(texts.mid(doctor, orderly - doctor).contains("Последний В В"));
    EXPECT_FALSE(texts.mid(orderly).contains("Открытая А А"));
    // The date is printed as dd.MM.yyyy.
    EXPECT_TRUE(texts.contains("по состоянию на 15.03.2024"));
}

TEST_F(DirectoryPrintData, PaymentListHasEndedAssignmentsOncePerAssignment)
{
    ReportDataSet data = Build("emplist-stim");
    const auto *emps = data.Find("frxDSetStimEmpsList");
    ASSERT_NE(emps, nullptr);
    // The payment list keeps the assignment dismissed on 14.03, which the employee lists drop. Its
    // two payments of kind 1 yield one row, and organisation 2's payment is left out.
    EXPECT_EQ(Column(*emps, "EMP_FNAME"), (QStringList{"Уволенная", "Открытая"}));
    EXPECT_EQ(Column(*emps, "STIM_ID"), (QStringList{"1", "1"}));
    // `SetUp` inserts none of these 11 rows.
    EXPECT_EQ(data.Find("frxDSetStimulate")->RowCount(), 11);
}

TEST_F(DirectoryPrintData, ReportCommandWritesThePdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("department.pdf");
    const QString dbPath = db.FilePath();
    db.Db().Detach();  // the command attaches on its own
    // Exit code 0 means the PDF was written. pdftotext with "-" prints the extracted text to
    // standard output, where the title, a nested department and the absence of the other
    // organisation's department are checked.
    EXPECT_EQ(RunReportCommand({"department", dbPath, "--org", "1", "--date", "15.03.2024", "--pdf", pdf}), 0);
    QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("Структура подразделений"));
    EXPECT_TRUE(text.contains("Палата"));
    EXPECT_FALSE(text.contains("Чужое отделение"));

    // wrong use is refused with a message and a code; nothing half-done is reported as done
    EXPECT_EQ(RunReportCommand({"department", dbPath}), 2);
    EXPECT_EQ(RunReportCommand({"department", dbPath, "--pdf", pdf, "--xlsx", pdf + ".xlsx"}), 2);
    EXPECT_EQ(RunReportCommand({"nosuchreport", dbPath, "--pdf", pdf}), 2);
    EXPECT_EQ(RunReportCommand({"department", dbPath, "--xlsx", dir.filePath("d.xlsx")}), 2);  // no sheet form
    // Exit code 1 is given when the input is well formed but cannot be served: an organisation key
    // not in the database, or a database file that does not exist.
    EXPECT_EQ(RunReportCommand({"department", dbPath, "--org", "7", "--pdf", pdf}), 1);
    EXPECT_EQ(RunReportCommand({"department", dbPath, "--date", "31.02.2024", "--pdf", pdf}), 2);
    EXPECT_EQ(RunReportCommand({"department", dir.filePath("missing.fdb"), "--pdf", pdf}), 1);
    // Listing the prints needs no database and succeeds.
    EXPECT_EQ(RunReportCommand({"--list"}), 0);
}

TEST_F(DirectoryPrintData, TwoRunsGiveTheSameOutput)
{
    const ReportDefinition *def = ReportRegistry::Instance().Find("emplist-prof");
    ASSERT_NE(def, nullptr);
    // Each run builds its own data set in its own scope, so the second layout reuses nothing from
    // the first.
    PreparedReport first, second;
    {
        ReportDataSet data = BuildReportData(*def, db.Db(), params);
        first = PrepareReport(*def, data, params);
    }
    {
        ReportDataSet data = BuildReportData(*def, db.Db(), params);
        second = PrepareReport(*def, data, params);
    }
    EXPECT_TRUE(first == second);
    QTemporaryDir dir;
    ASSERT_TRUE(ExportReportToPdf(first, dir.filePath("1.pdf")));
    ASSERT_TRUE(ExportReportToPdf(second, dir.filePath("2.pdf")));
    QString a = RunTool("pdftotext", {"-layout", dir.filePath("1.pdf"), "-"});
    // The non-empty check keeps two empty extractions from passing the equality check.
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, RunTool("pdftotext", {"-layout", dir.filePath("2.pdf"), "-"}));
}

// The preview of a grouped print on the demonstration data with its outline open: a click on a
// heading of a later page shows it. The window is saved as a picture when
// VIRMENA_SCREENSHOT_DIR names a folder.
TEST(DirectoryPrints, PreviewOfTheDemoDatabaseWithItsOutline)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    ReportParams params;
    params.organisationKey = db.Organisations().front();
    params.date = ReferenceDate;
    const ReportDefinition *def = ReportRegistry::Instance().Find("emplist-pkg");
    ASSERT_NE(def, nullptr);
    ReportDataSet data = BuildReportData(*def, db.Db(), params);
    PreparedReport rep = PrepareReport(*def, data, params);
    // At least two headings are needed so that one can lie past the first page.
    ASSERT_GT(rep.outline.size(), 1u);
    ReportPreview preview(rep);
    preview.resize(1100, 760);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QTreeWidget *tree = preview.OutlineTree();
    ASSERT_TRUE(tree->isVisible());
    // The tree is flat: one top-level item per outline entry.
    ASSERT_EQ(tree->topLevelItemCount(), int(rep.outline.size()));  // one level: the groups
    // the last heading that is not on the first page
    int target = -1;
    // Keeps the first index whose page is past the first; if there is none, the last heading is
    // used.
    for (size_t i = 0; i < rep.outline.size(); ++i)
        if (rep.outline[i].page > 0 && target < 0) target = int(i);
    if (target < 0) target = int(rep.outline.size()) - 1;
    QTreeWidgetItem *item = tree->topLevelItem(target);
    // Scrolling first makes the item's visual rectangle valid and visible, so the click lands on
    // it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    // The click must move the preview to the heading's page.
    EXPECT_EQ(preview.CurrentPage(), rep.outline[size_t(target)].page);
    // Pending paint events are handled so the grabbed picture shows the new page.
    QApplication::processEvents();
    const QImage image = preview.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("VIRMENA_SCREENSHOT_DIR");
    // The picture is saved only when the variable is set, and `mkpath` creates the folder if
    // needed.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath("preview-outline-emplist-pkg.png"));
    }
}
