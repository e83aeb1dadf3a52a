// What the payroll fund reports print: the spreadsheets read back from their .xlsx files, the
// templates laid out, and the real console program on the demonstration hospital, whose totals
// are checked against "virmena-db pay".
#include "ReportTestSupport.h"
#include "fund/FondFixture.h"
#include "reports/ReportRegistry.h"
#include "reports/fund/FondReports.h"
#include "reports/xlsx/SheetWriter.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {
// Goes through the registered "fund" report, so the sheet and template tests use the data set that
// report builds; the increase is fixed at 10 % and department 0 means the whole organisation.
ReportDataSet FundData(FondFixture &f, int64_t department = 0)
{
    ReportParams p;
    p.organisationKey = f.org;
    p.fundYear = f.year;
    p.fundIncreasePercent = 10;
    p.department = department;
    return BuildReportData(*ReportRegistry::Instance().Find("fund"), f.db.Db(), p);
}

// The fund by post needs only the organisation and the date.
ReportDataSet ProffData(FondFixture &f, const QDate &date)
{
    ReportParams p;
    p.organisationKey = f.org;
    p.date = date;
    return BuildReportData(*ReportRegistry::Instance().Find("fund-prof"), f.db.Db(), p);
}

// VIRMENA_DB_TOOL names the console program that is run as a separate process.
ToolRun Tool(const QStringList &args) { return RunProgram(QStringLiteral(VIRMENA_DB_TOOL), args); }

// The sum of TotalPay over what "virmena-db pay" lists, and the keys of the assignments listed.
Money PayTotal(const ToolRun &pay, std::set<int64_t> *assignments = nullptr, const std::set<int64_t> *only = nullptr)
{
    // SkipEmptyParts drops the empty piece after the final newline, which would otherwise be read
    // as a data line.
    QStringList lines = pay.out.split('\n', Qt::SkipEmptyParts);
    const QStringList header = lines.takeFirst().split(',');
    const int total = header.indexOf("TotalPay"), emps = header.indexOf("EMPS_ID");
    Money sum;
    for (const QString &l : lines) {
        const QStringList cells = l.split(',');
        const QString key = cells.at(emps);
        // With a filter, vacancy lines (empty EMPS_ID) and assignments outside the set are
        // skipped.
        if (only && (key.isEmpty() || !only->count(key.toLongLong()))) continue;
        // Vacancy lines add to the sum but never to the key set.
        if (assignments && !key.isEmpty()) assignments->insert(key.toLongLong());
        sum += *Money::Parse(cells.at(total));
    }
    return sum;
}
} // namespace

// The fund of the hand-made organisation, cell by cell as the layout gives it.
TEST(FondSheet, CellsFormatsAndBorders)
{
    FondFixture f;
    const ReportDataSet data = FundData(f);
    SheetWriter s;
    WriteFondSheet(data, s);
    QTemporaryDir dir;
    // Saving to .xlsx and reading the file back checks what is really written, not just the
    // writer's memory.
    const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("fund.xlsx"));
    ASSERT_TRUE(x.ok) << x.error.toStdString();

    EXPECT_EQ(x.orientation, QStringLiteral("landscape"));
    // Margins are read in inches; × 72 gives points.
    EXPECT_DOUBLE_EQ(x.margins.value("left") * 72, 50);
    EXPECT_DOUBLE_EQ(x.margins.value("right") * 72, 10);
    EXPECT_EQ(x.Text("A1"), f.orgName);
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Расчет фонда оплаты труда на 2027 год"));
    EXPECT_TRUE(x.merges.contains("A2:J2"));
    EXPECT_TRUE(x.boldOfStyle.at(size_t(x.cells.value("A2").style)));
    EXPECT_EQ(x.Text("A3"), QStringLiteral("Профессионально - квалификационная группа"));
    EXPECT_EQ(x.Text("I3"), QStringLiteral("Доплата до МРОТ"));
    EXPECT_EQ(x.Text("K3"), QStringLiteral("Годовой фонд X 10 %"));
    // 15 is all four border bits; left 1, right 2 and bottom 8 are named further down.
    EXPECT_EQ(x.Borders("F3"), 15u);

    // group 20: part-time only; zeros stay empty
    EXPECT_EQ(x.Text("A4"), QStringLiteral("Служащие"));
    EXPECT_DOUBLE_EQ(x.Number("B4"), 0.5);
    EXPECT_DOUBLE_EQ(x.Number("C4"), 6250);
    EXPECT_DOUBLE_EQ(x.Number("D4"), 2500);
    // A zero compensating sum and an empty top-up both print as empty cells.
    EXPECT_TRUE(x.Text("E4").isEmpty());
    EXPECT_TRUE(x.Text("I4").isEmpty());
    // The yearly amounts are twelve months: 6250 × 12 = 75000 and 6875 × 12 = 82500.
    EXPECT_DOUBLE_EQ(x.Number("J4"), 75000);
    EXPECT_DOUBLE_EQ(x.Number("K4"), 82500);
    EXPECT_EQ(x.Text("A5"), QString::fromUtf8(FondText::PartTime));
    EXPECT_EQ(x.NumberFormat("C4"), QString::fromLatin1(SheetMoneyFormat()));
    EXPECT_EQ(x.Text("A9"), QString::fromUtf8(FondText::Vacancies));
    // group 50: the top-up, and the yearly amounts without it
    EXPECT_EQ(x.Text("A12"), QStringLiteral("Рабочие"));
    EXPECT_DOUBLE_EQ(x.Number("H12"), 1234.56);
    // J and K leave the top-up out: 1234.56 × 12 = 14814.72 and 1358.02 × 12 = 16296.24.
    EXPECT_DOUBLE_EQ(x.Number("I12"), 1765.44);
    EXPECT_DOUBLE_EQ(x.Number("J12"), 14814.72);
    EXPECT_DOUBLE_EQ(x.Number("K12"), 16296.24);
    EXPECT_EQ(x.Text("A14"), QString::fromUtf8(FondText::Total));
    EXPECT_DOUBLE_EQ(x.Number("H14"), 116984.56);
    // 128683.02 × 12 = 1544196.24.
    EXPECT_DOUBLE_EQ(x.Number("K14"), 1544196.24);
    EXPECT_TRUE(x.Text("A15").isEmpty());

    // a line under each group (above the next group row), columns drawn by left borders, the
    // right and bottom edges of the table
    const unsigned left = 1, right = 2, bottom = 8;
    EXPECT_EQ(x.Borders("E5"), left | bottom);  // the last row of group 20
    EXPECT_EQ(x.Borders("E7"), left);           // main posts of group 30: no line below
    EXPECT_EQ(x.Borders("K7"), left | right);
    EXPECT_EQ(x.Borders("E14"), left | bottom);
    EXPECT_EQ(x.Borders("K14"), left | right | bottom);
}

// With a department: its name in the heading; the total of the branch.
TEST(FondSheet, DepartmentHeading)
{
    FondFixture f;
    SheetWriter s;
    WriteFondSheet(FundData(f, f.d2), s);
    // Cell(1, 1) is A1. Group 20 fills rows 4 and 5 and group 50 rows 6 and 7, so d2's total falls
    // on row 8.
    EXPECT_EQ(s.Cell(1, 1)->text, f.orgName + QStringLiteral(" (02 Хозяйственная служба)"));
    EXPECT_EQ(s.Cell(8, 1)->text, QString::fromUtf8(FondText::Total));  // 20, 20/3, 50, 50/2, total
}

// The fund by post on 1 February, row by row.
TEST(FondProffSheet, ListGroupLevelAndProfessionRows)
{
    FondFixture f;
    SheetWriter s;
    WriteFondProffSheet(ProffData(f, QDate(2027, 2, 1)), s);
    QTemporaryDir dir;
    const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("prof.xlsx"));
    ASSERT_TRUE(x.ok) << x.error.toStdString();

    EXPECT_EQ(x.orientation, QStringLiteral("portrait"));
    // the title is spelt right
    EXPECT_EQ(x.Text("A1"), QStringLiteral("Сведения о фонде оплаты труда по состоянию на 01.02.2027 г.\nТестовая больница"));
    EXPECT_TRUE(x.merges.contains("A1:E1"));
    EXPECT_DOUBLE_EQ(x.rowHeights.value(1), 32);
    EXPECT_EQ(x.Text("B2"), QStringLiteral("Наименование профессии"));
    EXPECT_EQ(x.Text("E2"), QStringLiteral("Численность"));

    // A row with no level prints ten blanks, and a level's name is indented by the same ten
    // blanks.
    const QString blanks10 = QString(10, QLatin1Char(' '));
    const std::vector<std::pair<const char *, QString>> texts = {
        {"A3", QStringLiteral("Список № 2  Форма №2. Специалисты и служащие")},
        {"A4", QStringLiteral("     20  Служащие")},
        {"A5", blanks10},
        {"B6", QStringLiteral("Делопроизводитель")},
        {"A7", QStringLiteral("Список № 3  Форма №3. Медицинский и фармацевтический персонал")},
        {"A8", QStringLiteral("     30  Средний медперсонал")},
        {"A9", blanks10},
        {"B10", QStringLiteral("Младшая медицинская сестра")},
        {"A11", blanks10 + QStringLiteral("Уровень 1")},
        {"B12", QStringLiteral("Медицинская сестра")},
        {"C12", QStringLiteral("Первая")},
        {"C13", QStringLiteral("Высшая")},
        {"A14", QStringLiteral("     40  Врачи")},
        {"A17", QStringLiteral("Список № 4  Форма №4. Рабочие")},
        {"B20", QStringLiteral("Рабочий")},
    };
    for (const auto &[cell, text] : texts) EXPECT_EQ(x.Text(cell), text) << cell;
    EXPECT_DOUBLE_EQ(x.Number("A12"), 300);
    // The second category row of the same profession has PROF_SHOW 0, so its code and name stay
    // empty.
    EXPECT_TRUE(x.Text("A13").isEmpty());  // the same profession: code and name once
    EXPECT_TRUE(x.Text("B13").isEmpty());
    EXPECT_DOUBLE_EQ(x.Number("D12"), 5000);
    EXPECT_DOUBLE_EQ(x.Number("D13"), 15000);
    // Both of the nurse's posts count, so one employee gives 2.
    EXPECT_DOUBLE_EQ(x.Number("E13"), 2);
    EXPECT_DOUBLE_EQ(x.Number("D16"), 75000);
    // The doctors of d1 and d11 share one row: 25000 + 30000 + 20000 = 75000 for 3 posts.
    EXPECT_DOUBLE_EQ(x.Number("E16"), 3);
    EXPECT_DOUBLE_EQ(x.Number("D20"), 1234.56);
    EXPECT_TRUE(x.Text("A21").isEmpty());
    for (const char *m : {"A3:E3", "A4:E4", "A5:E5", "A17:E17"}) EXPECT_TRUE(x.merges.contains(m)) << m;
    EXPECT_DOUBLE_EQ(x.rowHeights.value(3), 32);
    EXPECT_DOUBLE_EQ(x.rowHeights.value(4), 28);
    EXPECT_DOUBLE_EQ(x.rowHeights.value(5), 20);
    EXPECT_EQ(x.Borders("C13"), 15u);
    EXPECT_EQ(x.Borders("E20"), 15u);
    EXPECT_EQ(x.NumberFormat("D13"), QString::fromLatin1(SheetMoneyFormat()));
}

// The templates laid out: headings, the groups with their sub-rows and the total.
TEST(FondTemplates, FondAndFondProffPrint)
{
    FondFixture f;
    const ReportDataSet fund = FundData(f, f.d1);
    ReportParams p;
    QStringList problems;
    // The fund of d1, so its total is 109 500.00 and the heading names the department.
    const PreparedReport rep = PrepareReport(*ReportRegistry::Instance().Find("fund"), fund, p, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    ASSERT_EQ(rep.PageCount(), 1);
    const QString text = rep.PageTexts(0).join('\n');
    for (const QString &s : {QStringLiteral("Расчет фонда оплаты труда на 2027 год"),
                             QStringLiteral("Тестовая больница (01 Терапевтическое отделение)"), QStringLiteral("Врачи"),
                             QStringLiteral("в том числе основные"), QStringLiteral("вакансии"), QStringLiteral("Итого :"),
                             QStringLiteral("109 500.00"), QStringLiteral("1 445 400.00")})  // 120450 x 12
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();

    const ReportDataSet prof = ProffData(f, QDate(2027, 2, 1));
    problems.clear();
    const PreparedReport rep2 = PrepareReport(*ReportRegistry::Instance().Find("fund-prof"), prof, p, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    const QString text2 = rep2.PageTexts(0).join('\n');
    for (const QString &s : {QStringLiteral("Сведения о фонде оплаты труда по состоянию на 01.02.2027 г."),
                             QStringLiteral("Список № 3"), QStringLiteral("Уровень 1"), QStringLiteral("Врач-терапевт"),
                             QStringLiteral("111 484.56")})
        EXPECT_TRUE(text2.contains(s)) << s.toStdString() << "\n" << text2.toStdString();
    // The misspelt form of the title word must not appear in the printed text.
    EXPECT_FALSE(text2.contains(QStringLiteral("оплаы")));
}

// The real program on the demonstration hospital: the fund's monthly total is the pay of
// everything "virmena-db pay --vacancies" lists for 1 January (up to the kopeck rounding of
// each vacancy's sum as it is added), and the fund by post is the pay of the assignments of
// lists 1 to 4; the outputs are written and mistakes refused.
TEST(FondCommand, TotalsEqualThePayCommandAndOutputsAreWritten)
{
    QTemporaryDir dir;
    QString path;
    int org = 0;
    {
        SchemaTempDb db(SchemaTempDb::Content::Demo);
        org = db.Organisations().at(0);
        // The database is detached before the copy, and the copy lives in dir, which outlives this
        // block, so the tool runs below open a file this test no longer holds.
        db.Db().Detach();
        path = dir.filePath("demo.fdb");
        ASSERT_TRUE(QFile::copy(db.FilePath(), path));
    }
    const QString orgText = QString::number(org);
    // With --vacancies, "pay" also lists the vacant units, which the fund's monthly total
    // includes.
    const ToolRun pay = Tool({"pay", path, "--org", orgText, "--date", "2027-01-01", "--vacancies"});
    ASSERT_EQ(pay.exitCode, 0) << pay.err.toStdString();
    const Money payTotal = PayTotal(pay);
    int vacancies = 0;  // lines without an assignment
    // A vacancy line starts with a comma; the header never does.
    for (const QString &l : pay.out.split('\n', Qt::SkipEmptyParts)) vacancies += l.startsWith(QLatin1Char(','));

    const QString xlsx = dir.filePath("fund.xlsx");
    const ToolRun sheet = Tool({"report", "fund", path, "--org", orgText, "--year", "2027", "--xlsx", xlsx});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    const XlsxSheet x = ReadXlsx(xlsx);
    QString totalRow;
    for (auto it = x.cells.begin(); it != x.cells.end(); ++it)
        if (it.value().value == QString::fromUtf8(FondText::Total)) totalRow = it.key().mid(1);
    ASSERT_FALSE(totalRow.isEmpty());
    EXPECT_EQ(x.Text("K3"), QStringLiteral("Годовой фонд X 10 %"));
    // Each vacancy's sum is rounded to kopecks as it is added, so up to 0.005 per vacancy is
    // allowed, plus 1e-6 for double arithmetic.
    EXPECT_NEAR(x.Number("H" + totalRow), payTotal.ToDouble(), 0.005 * vacancies + 1e-6);
    // Keeps the comparison from passing on two zero totals.
    EXPECT_GT(payTotal.ToDouble(), 100000);

    const QString pdf = dir.filePath("fund.pdf");
    const ToolRun print = Tool({"report", "fund", path, "--org", orgText, "--year", "2027", "--percent", "7.5", "--pdf", pdf});
    ASSERT_EQ(print.exitCode, 0) << print.err.toStdString();
    // -layout keeps the printed lines whole, so the heading and "7.5 %" can be found as strings.
    const QString pdfText = RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Расчет фонда оплаты труда на 2027 год")));
    EXPECT_TRUE(pdfText.contains(QStringLiteral("7.5 %")));

    // the fund by post: the assignments of lists 1 to 4 on the date
    std::set<int64_t> listed;
    {
        Database db;
        db.Attach(SchemaTempDb::LocalParams(path));
        Transaction tr(db, Transaction::Kind::Read);
        // Takes the keys of lists 1 to 4 without a date; the February "pay" run below decides
        // which of them are current.
        Statement st(tr, "SELECT S.EMPS_ID FROM EMPSTAF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                         "JOIN PKG K ON K.PKG_ID = P.PKG_ID WHERE K.RATL_ID BETWEEN 1 AND 4");
        st.Open();
        while (st.Fetch()) listed.insert(st.Get(0).toInt64());
    }
    const ToolRun payFeb = Tool({"pay", path, "--org", orgText, "--date", "2027-02-01"});
    ASSERT_EQ(payFeb.exitCode, 0) << payFeb.err.toStdString();
    // Only listed assignments count, and vacancy lines are skipped by the filter.
    const Money profTotal = PayTotal(payFeb, nullptr, &listed);
    const QString profXlsx = dir.filePath("prof.xlsx");
    const ToolRun prof = Tool({"report", "fund-prof", path, "--org", orgText, "--date", "2027-02-01", "--xlsx", profXlsx});
    ASSERT_EQ(prof.exitCode, 0) << prof.err.toStdString();
    const XlsxSheet px = ReadXlsx(profXlsx);
    double sum = 0;
    int rows = 0;
    for (auto it = px.cells.begin(); it != px.cells.end(); ++it)
        if (it.key().startsWith('D') && it.key().mid(1).toInt() > 2) {
            sum += it.value().value.toDouble();
            ++rows;
        }
    EXPECT_GT(rows, 10);
    EXPECT_NEAR(sum, profTotal.ToDouble(), 1e-6);
    const QString profPdf = dir.filePath("prof.pdf");
    ASSERT_EQ(Tool({"report", "fund-prof", path, "--org", orgText, "--date", "2027-02-01", "--pdf", profPdf}).exitCode, 0);
    EXPECT_TRUE(RunTool("pdftotext", {profPdf, "-"}).contains(QStringLiteral("Сведения о фонде оплаты труда по состоянию на")));

    const ToolRun badYear = Tool({"report", "fund", path, "--year", "2101", "--pdf", pdf});
    // Without --org the year check still fails first with its message; a missing --year, below, is
    // also a usage error.
    EXPECT_EQ(badYear.exitCode, 2);  // a usage error, as every wrong argument
    EXPECT_TRUE(badYear.err.contains(QStringLiteral("неверный год"))) << badYear.err.toStdString();
    EXPECT_EQ(Tool({"report", "fund", path, "--pdf", pdf}).exitCode, 2);
    const ToolRun badDep = Tool({"report", "fund", path, "--org", orgText, "--year", "2027", "--dep", "999999", "--pdf", pdf});
    // An unknown department is not a usage error: it exits with 1, and its message names the
    // department.
    EXPECT_EQ(badDep.exitCode, 1);
    EXPECT_TRUE(badDep.err.contains(QStringLiteral("Подразделение"))) << badDep.err.toStdString();
}
