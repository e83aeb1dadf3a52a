// What the four lists write: the spreadsheets read back from their .xlsx files, the templates laid
// out, and the console program giving the same sheets as the window's print commands.
#include "ReportTestSupport.h"
#include "db/Database.h"
#include "personnel/CardIndexData.h"
#include "reports/ReportRegistry.h"
#include "reports/seniority/SeniorityReports.h"
#include "reports/seniority/print/SeniorityPrint.h"
#include "reports/xlsx/SheetWriter.h"
#include "seniority/SeniorityFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The report date defaults to the fixture's 15.01.2026. Callers override the date fields for the
// period list.
ReportParams Params(const SeniorityFixture &f)
{
    ReportParams p;
    p.organisationKey = f.org;
    p.date = f.date;
    return p;
}

// Runs a registered report by name with no parent window and reads the resulting spreadsheet back
// for checks.
XlsxSheet Written(const char *report, const ReportParams &p, Database &db, const QTemporaryDir &dir)
{
    // Output goes into the temporary directory, which is removed when the test ends.
    SeniorityPrintOptions o{true, dir.path(), false};
    return ReadXlsx(RunSeniorityReport(nullptr, db, QString::fromLatin1(report), p, o));
}

// Column A from row `from` down to the last written row.
QStringList ColumnA(const XlsxSheet &x, int from)
{
    // Collects cells until the first row with no A cell. A gap inside the data would cut the list
    // short.
    QStringList out;
    for (int r = from; x.cells.contains(QStringLiteral("A%1").arg(r)); ++r) out << x.Text(QStringLiteral("A%1").arg(r));
    return out;
}

// The console program's path comes from the VIRMENA_DB_TOOL macro.
ToolRun Tool(const QStringList &args) { return RunProgram(QStringLiteral(VIRMENA_DB_TOOL), args); }
} // namespace

// Title, header, a "Список" line only for the lists that have rows, the rows, the borders.
TEST(SeniorityOutput, SeniorityListSheet)
{
    SeniorityFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Written("seniority", Params(f), f.db.Db(), dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.Text("A1"), "Стажевая больница");
    EXPECT_EQ(x.Text("A2"), "Выслуга лет по состоянию на 15.01.2026 г.");
    EXPECT_TRUE(x.merges.contains("A2:F2"));
    EXPECT_TRUE(x.Bold("A2"));
    EXPECT_EQ((QStringList{x.Text("A3"), x.Text("B3"), x.Text("C3"), x.Text("D3"), x.Text("E3"), x.Text("F3")}),
              (QStringList{"Таб. N", "ФИО", "Подразделение", "Должность", "Выслуга лет", "Спец.Выслуга лет"}));
    // Row 4 holds "Список 1" and rows 5-6 its two rows. "Список 3" is on row 7 and rows 8-17 hold
    // its ten rows, so F17 is the last bordered cell.
    EXPECT_EQ(ColumnA(x, 4), (QStringList{"Список 1", "1", "8", "Список 3", "1", "2", "3", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_TRUE(x.merges.contains("A4:F4"));
    EXPECT_TRUE(x.merges.contains("A7:F7"));
    EXPECT_TRUE(x.Bold("A7"));
    EXPECT_EQ(x.Text("B5"), "Антонова Анна Ивановна");
    // Row 5 is Антонова's head physician post: ordinary seniority from 01.03.2015.
    EXPECT_EQ(x.Text("E5"), "10г 10м 14д ");
    EXPECT_EQ(x.Text("F5"), "");            // the head physician's post pays no special seniority
    EXPECT_EQ(x.Text("F8"), "6г 0м 14д ");  // her second post does
    // Row 10 is the third row of list 3, Васильева, whose seniority starts on the report date.
    EXPECT_EQ(x.Text("E10"), "");           // zero seniority on the date
    EXPECT_EQ(x.Borders("A3"), 15u);
    EXPECT_EQ(x.Borders("F17"), 15u);
    EXPECT_NEAR(x.columnWidths.value(2), 21, 1);
}

TEST(SeniorityOutput, NextGroupSheet)
{
    SeniorityFixture f;
    QTemporaryDir dir;
    ReportParams p = Params(f);
    // The period list takes its start from date and its end from dateEnd.
    p.date = f.periodBegin;
    p.dateEnd = f.periodEnd;
    const XlsxSheet x = Written("next-group", p, f.db.Db(), dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.Text("A1"), "Список работников, перешедших в следующую стажевую группу\nза период с 01.01.2026 по 31.12.2026");
    EXPECT_TRUE(x.merges.contains("A1:F1"));
    // The two-line title needs a taller first row.
    EXPECT_EQ(x.rowHeights.value(1), 32);
    EXPECT_EQ(x.Text("D2"), "Стажевая группа");
    // Rows 3-5 hold Егоров twice (ordinary, special) and Лебедева. F5 is therefore the last data
    // cell.
    EXPECT_EQ(ColumnA(x, 3), (QStringList{"6", "6", "11"}));
    EXPECT_EQ(x.Text("B3"), "Егоров Егор Егорович");
    EXPECT_EQ(x.NumberFormat("C3").contains("yy"), true);
    // The date cell holds a spreadsheet day serial counted from 30.12.1899. For 01.06.2023 that
    // count is what the cell text parses to.
    EXPECT_EQ(x.Text("C3").toInt(), QDate(1899, 12, 30).daysTo(QDate(2023, 6, 1)));
    EXPECT_EQ(x.Text("D3"), "3 - 4");
    // The text format "@" keeps "3 - 4" from being read as a number or a date.
    EXPECT_EQ(x.NumberFormat("D3"), "@");
    EXPECT_EQ(x.Text("D4"), "5 - 99");
    EXPECT_EQ((QStringList{x.Text("E3"), x.Text("E4")}), (QStringList{"Обычный", "Специальный"}));
    EXPECT_EQ(x.Text("F4").toDouble(), 25);
    EXPECT_EQ(x.NumberFormat("F4"), "#,##0.00");
    EXPECT_EQ(x.Borders("F5"), 15u);
}

// The top node against a department; the misspelt title mended; "(О)"/"(С)" alone without an
// admission date.
TEST(SeniorityOutput, EmpByPostSheet)
{
    SeniorityFixture f;
    QTemporaryDir dir;
    const XlsxSheet all = Written("emp-by-post", Params(f), f.db.Db(), dir);
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    EXPECT_EQ(all.Text("A1"), "Стажевая больница");
    EXPECT_EQ(all.Text("A2"), "Список сотрудников по состоянию на 15.01.2026");
    EXPECT_TRUE(all.merges.contains("A2:E2"));
    EXPECT_EQ(all.Text("F3"), "Дата приема на работу");
    // Twelve current posts fill rows 4-15. Григорьев's post starts after the report date and is
    // missing, and F15 is the last bordered cell.
    EXPECT_EQ(ColumnA(all, 4).size(), 12);
    // Row 4 is Антонова's main job and row 5 her second job. The mark after the date tells the two
    // apart.
    EXPECT_EQ(all.Text("F4"), "01.01.2010(О)");
    EXPECT_EQ(all.Text("F5"), "01.01.2010(С)");
    // The fifth row is Дмитриева, whose post has no admission date, so only the mark is written.
    EXPECT_EQ(all.Text("A8"), "5");
    EXPECT_EQ(all.Text("F8"), "(С)");
    EXPECT_EQ(all.Borders("F15"), 15u);

    ReportParams p = Params(f);
    // The heading gets the department text from departmentText in brackets after the organisation
    // name.
    p.department = f.d11;
    p.departmentText = "01.1 Палата интенсивной терапии";
    const XlsxSheet ward = Written("emp-by-post", p, f.db.Db(), dir);
    EXPECT_EQ(ward.Text("A1"), "Стажевая больница (01.1 Палата интенсивной терапии)");
    EXPECT_EQ(ColumnA(ward, 4), (QStringList{"1", "5"}));  // Григорьев comes on 01.02.2026
}

// Exactly the rows the grid's table shows, in its order: a department's own rows (a post admitted
// after the date too), narrowed by a filter; an employee without a post has no kind of job.
TEST(SeniorityOutput, EmpFilterSheet)
{
    SeniorityFixture f;
    {
        Transaction w(f.db.Db(), Transaction::Kind::Write);
        // Tab 50 gets no EMPSTAF row. It shows up only when the whole organisation is selected.
        ExecSql(w, "INSERT INTO EMPLIST (EMP_ID, DEP_ID_INTERNAL, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME) "
                   "VALUES (GEN_ID(GEN_EMPLIST, 1), :ORG, 50, 'Безпостов', 'Иван', 'Иванович')", {{"ORG", f.org}});
        w.Commit();
    }
    Transaction read(f.db.Db(), Transaction::Kind::Read), write(f.db.Db(), Transaction::Kind::Write);
    // The card index reads through the read transaction. Its grid table is what the filter list
    // prints.
    CardIndexData card(read, write, f.org);
    card.Open();
    // The grid shows the ward's own rows, including Григорьев's post admitted after the report
    // date. Hence tabs 1, 4 and 5, which the post list would not give.
    card.SelectDepartment(f.d11);
    QTemporaryDir dir;
    SeniorityPrintOptions o{true, dir.path(), false};
    const XlsxSheet x = ReadXlsx(RunEmpFilterList(nullptr, card.DSetEmpList.Table(), f.date, f.orgName, o));
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.Text("A1"), "Стажевая больница");
    EXPECT_TRUE(x.merges.contains("A1:I1"));
    EXPECT_EQ(x.Text("I2"), "Доля ставки");
    EXPECT_EQ(ColumnA(x, 3), (QStringList{"1", "4", "5"}));
    // Row 3 is Антонова's second job, so her profession is followed by "(Совместитель)".
    EXPECT_EQ(x.Text("C3"), "Врач-терапевт (Совместитель)");
    EXPECT_EQ(x.Text("C4"), "Врач-терапевт (Основная)");
    EXPECT_EQ(x.Text("H4").toDouble(), 20000);
    EXPECT_EQ(x.NumberFormat("H4"), "#,##0.00");
    EXPECT_EQ(x.Text("I4").toDouble(), 1);
    EXPECT_EQ(x.Borders("I5"), 15u);

    // a filter on the grid's table: the nurses only
    const int prof = card.DSetEmpList.Table().RequireColumn("PROF_DEF");
    // Table() is const here, so the cast is needed to set a row filter. The filter list then
    // prints only the rows the filter lets through.
    const_cast<MemTable &>(card.DSetEmpList.Table()).SetFilter([prof](const RowView &r) {
        return r[prof].toString() == QStringLiteral("Медицинская сестра");
    });
    const XlsxSheet nurses = ReadXlsx(RunEmpFilterList(nullptr, card.DSetEmpList.Table(), f.date, f.orgName, o));
    EXPECT_EQ(ColumnA(nurses, 3), QStringList{"5"});

    card.SelectDepartment(f.root);  // the organisation: the employee without a post too
    const XlsxSheet everyone = ReadXlsx(RunEmpFilterList(nullptr, card.DSetEmpList.Table(), f.date, f.orgName, o));
    int row = 3;
    while (everyone.Text(QStringLiteral("A%1").arg(row)) != "50" && row < 40) ++row;
    EXPECT_EQ(everyone.Text(QStringLiteral("B%1").arg(row)), "Безпостов Иван Иванович");
    EXPECT_EQ(everyone.Text(QStringLiteral("C%1").arg(row)), "");
}

// The templates lay out every list without problems, and the console program writes the same
// sheets as the window's commands.
TEST(SeniorityOutput, TemplatesAndTheConsoleProgram)
{
    SeniorityFixture f;
    QTemporaryDir dir;
    ReportParams next = Params(f);
    next.date = f.periodBegin;
    next.dateEnd = f.periodEnd;
    ReportParams ward = Params(f);
    ward.department = f.d1;
    // Each entry is a report name, its parameters and a phrase that must appear on the laid-out
    // first page.
    for (const auto &[name, params, text] : {std::tuple{"seniority", Params(f), "Выслуга лет по состоянию на 15.01.2026 г."},
                                             std::tuple{"next-group", next, "за период с 01.01.2026 по 31.12.2026"},
                                             std::tuple{"emp-by-post", ward, "Список сотрудников по состоянию на 15.01.2026"}}) {
        const ReportDefinition *def = ReportRegistry::Instance().Find(name);
        ASSERT_NE(def, nullptr) << name;
        QStringList problems;
        // Builds the data sources for the definition and lays them out with the template. Layout
        // problems are collected into problems, not thrown.
        const PreparedReport rep = PrepareReport(*def, BuildReportData(*def, f.db.Db(), params), params, &problems);
        EXPECT_TRUE(problems.isEmpty()) << name << ": " << problems.join("; ").toStdString();
        ASSERT_GE(rep.PageCount(), 1);
        EXPECT_TRUE(rep.PageTexts(0).join('\n').contains(QString::fromUtf8(text))) << name;
    }
    {
        ReportDataSet data;
        Transaction read(f.db.Db(), Transaction::Kind::Read), write(f.db.Db(), Transaction::Kind::Write);
        CardIndexData card(read, write, f.org);
        card.Open();
        card.SelectDepartment(f.d11);
        // The filter list has no registry entry. Its sources come from the grid's table and go
        // through an ad hoc definition with the EmpList template.
        AddEmpFilterSources(BuildEmpFilterList(card.DSetEmpList.Table(), f.date, f.orgName), data);
        ReportDefinition def{"filter", "Список по фильтру", SeniorityTemplate::EmpList, {}, {}};
        QStringList problems;
        const PreparedReport rep = PrepareReport(def, data, Params(f), &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
        ASSERT_GE(rep.PageCount(), 1);
        EXPECT_TRUE(rep.PageTexts(0).join('\n').contains("Врач-терапевт (Совместитель)"));
    }

    const XlsxSheet seniority = Written("seniority", Params(f), f.db.Db(), dir);
    const XlsxSheet nextSheet = Written("next-group", next, f.db.Db(), dir);
    const XlsxSheet wardSheet = Written("emp-by-post", ward, f.db.Db(), dir);
    // The test's handle on the database is detached before the console program opens the same
    // file.
    f.db.Db().Detach();
    const QString db = f.db.FilePath(), org = QString::number(f.org);
    // Reports each cell of a whose text differs in b. Cells that exist only in b are caught by the
    // count check.
    auto sameCells = [](const XlsxSheet &a, const XlsxSheet &b) {
        QStringList diff;
        for (auto it = a.cells.begin(); it != a.cells.end(); ++it)
            if (b.Text(it.key()) != it.value().value) diff << it.key();
        if (a.cells.size() != b.cells.size()) diff << "count";
        return diff;
    };
    const QString s1 = dir.filePath("s.xlsx"), s2 = dir.filePath("n.xlsx"), s3 = dir.filePath("e.xlsx");
    // ISO dates on the command line.
    ToolRun r = Tool({"report", "seniority", db, "--org", org, "--date", "2026-01-15", "--xlsx", s1});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sameCells(seniority, ReadXlsx(s1)), QStringList{});
    r = Tool({"report", "next-group", db, "--org", org, "--from", "2026-01-01", "--to", "2026-12-31", "--xlsx", s2});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sameCells(nextSheet, ReadXlsx(s2)), QStringList{});
    r = Tool({"report", "emp-by-post", db, "--org", org, "--date", "2026-01-15", "--dep", QString::number(f.d1), "--xlsx", s3});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(sameCells(wardSheet, ReadXlsx(s3)), QStringList{});
    EXPECT_EQ(ReadXlsx(s3).Text("A1"), "Стажевая больница (01 Терапевтическое отделение)");

    const QString pdf = dir.filePath("n.pdf");
    // Dates written dd.MM.yyyy are accepted as well.
    r = Tool({"report", "next-group", db, "--org", org, "--from", "01.01.2026", "--to", "31.12.2026", "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains("Егоров Егор Егорович"));

    // A period without --to is refused with exit code 2 and the option usage text.
    r = Tool({"report", "next-group", db, "--org", org, "--from", "2026-01-01", "--pdf", pdf});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--from ДАТА --to ДАТА"));
    // An unknown department key gives exit code 1 and names the key.
    r = Tool({"report", "emp-by-post", db, "--org", org, "--dep", "999999", "--pdf", pdf});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("нет подразделения с ключом 999999"));
}
