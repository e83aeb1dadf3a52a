// The six spreadsheets of the hand-made organisation, read back from their .xlsx files: the
// cells, merges, formats and formulas (with their computed values) the layouts fix.
#include "ReportTestSupport.h"
#include "reports/ReportRegistry.h"
#include "reports/staff/StaffReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "schema/DatabaseSchema.h"
#include "staffprints/StaffFixture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds the report data, lets the definition write its sheet, then saves it to an .xlsx named
// after the report and variant and parses it back. An org of 0 means the fixture's organisation.
XlsxSheet Sheet(StaffFixture &f, const char *report, const QString &variant, const QTemporaryDir &dir, int org = 0)
{
    ReportParams p;
    p.organisationKey = org ? org : f.org;
    p.date = f.date;
    p.variant = variant;
    const ReportDefinition *def = ReportRegistry::Instance().Find(QString::fromLatin1(report));
    EXPECT_NE(def, nullptr);
    const ReportDataSet data = BuildReportData(*def, f.db.Db(), p);
    SheetWriter s;
    def->sheet(data, p, s);
    return SaveAndReadXlsx(s, dir.filePath(QString::fromLatin1(report) + variant + ".xlsx"));
}

// A cell counts as empty only when it has neither text nor a formula.
bool Empty(const XlsxSheet &x, const QString &cell) { return x.Text(cell).isEmpty() && x.cells.value(cell).formula.isEmpty(); }

// Checks that each listed range is merged. Other merges are allowed.
void ExpectMerges(const XlsxSheet &x, const QStringList &merges)
{
    for (const QString &m : merges) EXPECT_TRUE(x.merges.contains(m)) << m.toStdString();
}
} // namespace

TEST(StaffSheets, NormalVariant)
{
    StaffFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Sheet(f, "staff", "normal", dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.orientation, QStringLiteral("landscape"));
    // Margins are read in inches. Multiplying by 72 gives points: 50 on the left and 10 on the
    // right.
    EXPECT_DOUBLE_EQ(x.margins.value("left") * 72, 50);
    EXPECT_DOUBLE_EQ(x.margins.value("right") * 72, 10);
    EXPECT_DOUBLE_EQ(x.rowHeights.value(1), 50);
    EXPECT_NEAR(x.columnWidths.value(1), 40, 1);
    EXPECT_NEAR(x.columnWidths.value(8), 12, 1);
    ExpectMerges(x, {"A1:H1", "A2:A3", "B2:B3", "C2:G2", "H2:H3"});
    EXPECT_EQ(x.Text("A1"), f.heading);
    EXPECT_EQ(x.Text("B2"), QStringLiteral("Кол-во\nставок"));
    // printed correctly spelt
    EXPECT_EQ(x.Text("C2"), QStringLiteral("Оклад в соответствии с квалификационным уровнем"));
    EXPECT_EQ(x.Text("H2"), QStringLiteral("Средний оклад\nдля расчета\nвакансий"));
    // The level headings in C3 and G3 are 1 and 5, so joined they read "15".
    EXPECT_EQ(x.Text("C3") + x.Text("G3"), QStringLiteral("15"));
    EXPECT_TRUE(x.Bold("A2") && x.Bold("E3"));
    // Borders is a bitmask in which 15 means all four edges. Below, 5 covers left and top, and 2
    // is checked on a group row's last cell.
    EXPECT_EQ(x.Borders("H3"), 15u);

    // rows in print order from row 4, every kind written alike; zeros left empty
    EXPECT_EQ(x.Text("A4"), QStringLiteral("01 Терапевтическое отделение"));
    // Header rows leave the rates column empty, and zeros are not written.
    EXPECT_TRUE(Empty(x, "B4"));
    EXPECT_EQ(x.Text("A5"), QStringLiteral("Врач-терапевт"));
    EXPECT_EQ(x.Number("B5"), 1);
    EXPECT_EQ(x.Number("G5"), 24000.99);
    EXPECT_EQ(x.Number("H5"), 22000.2);
    EXPECT_EQ(x.Number("C6"), 12000.5);
    // The nurse's second level was given as 0, so D6 stays empty.
    EXPECT_TRUE(Empty(x, "D6"));
    EXPECT_EQ(x.Number("E6"), 13000.75);
    EXPECT_EQ(x.NumberFormat("C6"), QStringLiteral("#,##0.00"));
    // Rows follow staffRep from row 4, so its sixth row, the D11 total, lands on row 9.
    EXPECT_EQ(x.Text("A9"), QString(10, ' ') + "Итого : 01.1 Палата");
    EXPECT_EQ(x.Text("A11"), QString(5, ' ') + "Итого : 01 Терапевтическое отделение");
    EXPECT_EQ(x.Number("B11"), 4);
    // Row 25 is the last of the 22 staffRep rows written from row 4.
    EXPECT_EQ(x.Text("A25"), QString(5, ' ') + "Рабочие");
    EXPECT_EQ(x.Borders("A4"), 15u);
    EXPECT_EQ(x.Borders("H25"), 15u);

    // the organisation: caption, groups (bold, edges left and right), their sum
    EXPECT_EQ(x.Text("A26"), QStringLiteral("Всего по организации :"));
    EXPECT_EQ(x.Align("A26"), QStringLiteral("right"));
    EXPECT_TRUE(x.Bold("A26"));
    EXPECT_EQ(x.Borders("A26") & 5u, 5u);  // left and top
    EXPECT_EQ(x.Text("A27"), QStringLiteral("Средний медперсонал"));
    EXPECT_EQ(x.Number("B28"), 2.5);
    EXPECT_TRUE(x.Bold("B29"));
    EXPECT_EQ(x.Borders("H28") & 2u, 2u);
    // 3 + 2.5 + 1 = 6.5.
    EXPECT_EQ(x.cells.value("B30").formula, QStringLiteral("SUM(B27:B29)"));
    EXPECT_EQ(x.Number("B30"), 6.5);
    // Two blank rows come before the commission, which starts with the chairman.
    EXPECT_TRUE(Empty(x, "A31") && Empty(x, "A32"));
    EXPECT_EQ(x.Text("A33"), QStringLiteral("Председатель комиссии"));
    EXPECT_EQ(x.Text("D33"), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(x.Text("D34"), QStringLiteral("Петров П.П."));
}

TEST(StaffSheets, ShortVariant)
{
    StaffFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Sheet(f, "staff", "short", dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.orientation, QStringLiteral("portrait"));
    EXPECT_NEAR(x.columnWidths.value(1), 70, 1);
    EXPECT_NEAR(x.columnWidths.value(2), 20, 1);
    ExpectMerges(x, {"A1:B1"});
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Профессия"));
    EXPECT_EQ(x.Text("B2"), QStringLiteral("Кол-во\nставок"));
    EXPECT_TRUE(x.Bold("A3") && x.Bold("A8"));  // header and total rows
    EXPECT_FALSE(x.Bold("A4"));
    EXPECT_EQ(x.Align("A3"), QStringLiteral("center"));
    // With no group lines, the D1 total follows the D11 total directly. The 16 short rows start at
    // row 3 and so end at 18.
    EXPECT_EQ(x.Text("A8"), QString(10, ' ') + "Итого : 01.1 Палата");
    EXPECT_EQ(x.Text("A9"), QString(5, ' ') + "Итого : 01 Терапевтическое отделение");  // no group lines
    EXPECT_EQ(x.Number("B9"), 4);
    EXPECT_EQ(x.Text("A18"), QString(5, ' ') + "Итого : 04 Поликлиника");
    // The caption is on 19, the groups on 20–22 and the sum on 23.
    EXPECT_EQ(x.Text("A19"), QStringLiteral("Всего по организации :"));
    EXPECT_EQ(x.cells.value("B23").formula, QStringLiteral("SUM(B20:B22)"));
    EXPECT_EQ(x.Number("B23"), 6.5);
    EXPECT_EQ(x.Text("A26"), QStringLiteral("Председатель комиссии"));
    EXPECT_EQ(x.Text("B26"), QStringLiteral("Иванов И.И."));
    EXPECT_DOUBLE_EQ(x.rowHeights.value(1), 50);

    // a heading of more lines than 50 points hold is not cut off: its row grows
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        ExecSql(tr, "UPDATE CORPORATE SET CORP_SHAPKASTAFF = :H WHERE DEP_ID_INTERNAL = :O",
                {{"H", QStringLiteral("УТВЕРЖДАЮ\nГлавный врач\nГБУЗ\n____ Иванов И.И.\n«__» ____ 2026 г.\nМ.П.")}, {"O", f.org}});
        tr.Commit();
    }
    // Six lines at 13 points each plus 4 gives 82, which is more than the 50-point row height.
    EXPECT_DOUBLE_EQ(Sheet(f, "staff", "short", dir).rowHeights.value(1), 6 * 13 + 4);
}

TEST(StaffSheets, FullVariantWithAllowanceLines)
{
    StaffFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Sheet(f, "staff", "full", dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.orientation, QStringLiteral("portrait"));
    EXPECT_NEAR(x.columnWidths.value(2), 45, 1);
    // The heading and each department header span all six columns, and each allowance line spans B
    // to D.
    ExpectMerges(x, {"A1:F1", "A2:B2", "A3:F3", "A6:F6", "B8:D8", "B9:D9"});
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Профессия"));
    EXPECT_EQ(x.Text("E2"), QStringLiteral("Оклад\nдля расчета\nвакансий"));
    EXPECT_EQ(x.Text("F2"), QStringLiteral("% выслуга лет"));
    EXPECT_EQ(x.Text("A3"), QStringLiteral("01 Терапевтическое отделение"));
    EXPECT_TRUE(x.Bold("A3"));
    // The full layout puts the profession code in column A, and A4 is the doctor.
    EXPECT_EQ(x.Number("A4"), 200);
    EXPECT_EQ(x.Text("D4"), QStringLiteral("20 000.00\n21 000.00\n22 000.00\n23 000.00\n24 000.99"));
    EXPECT_EQ(x.Align("D4"), QStringLiteral("right"));
    EXPECT_DOUBLE_EQ(x.rowHeights.value(4), 5 * 12.75 + 2);  // room for the five lines
    EXPECT_EQ(x.Text("D5"), QStringLiteral("12 000.50\n13 000.75"));
    EXPECT_EQ(x.Number("E5"), 12500.63);
    EXPECT_EQ(x.Number("F5"), 10);
    // the junior nurse with her two allowances by code
    EXPECT_EQ(x.Number("A7"), 310);
    EXPECT_EQ(x.Text("B8"), QStringLiteral("110 За работу с вредными и (или) опасными условиями труда"));
    // The percent allowance has no sum, so E8 stays empty and the percent goes to F8.
    EXPECT_TRUE(Empty(x, "E8"));
    EXPECT_EQ(x.Number("F8"), 12.5);
    EXPECT_TRUE(x.Italic("B8"));
    EXPECT_EQ(x.Text("B9"), QStringLiteral("130 За работу в ночное время"));
    EXPECT_EQ(x.Number("E9"), 1000);
    // totals: bold for the department, italic for a group
    EXPECT_EQ(x.Text("B10"), QString(10, ' ') + "Итого : 01.1 Палата");
    EXPECT_TRUE(x.Bold("B10"));
    EXPECT_TRUE(x.Italic("B11") && !x.Bold("B11"));
    // C12 is the D1 total of 4 rates. The rates sit in column C in this layout.
    EXPECT_EQ(x.Number("C12"), 4);
    EXPECT_EQ(x.Text("B26"), QString(5, ' ') + "Рабочие");
    EXPECT_EQ(x.Borders("F26"), 15u);
    // the organisation: the sum runs from the caption row to the last group
    EXPECT_EQ(x.Text("B27"), QStringLiteral("Всего по организации :"));
    EXPECT_EQ(x.Number("C29"), 2.5);
    EXPECT_TRUE(x.Italic("C29"));
    // 3 + 2.5 + 1 = 6.5; the caption row adds nothing.
    EXPECT_EQ(x.cells.value("C31").formula, QStringLiteral("SUM(C27:C30)"));
    EXPECT_EQ(x.Number("C31"), 6.5);
    EXPECT_EQ(x.Text("A34"), QStringLiteral("Председатель комиссии"));
    EXPECT_EQ(x.Text("D34"), QStringLiteral("Иванов И.И."));
}

TEST(StaffSheets, EmployeeList)
{
    StaffFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Sheet(f, "staff-employees", {}, dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_EQ(x.orientation, QStringLiteral("portrait"));
    EXPECT_NEAR(x.columnWidths.value(1), 70, 1);
    EXPECT_EQ(x.Align("A1"), QStringLiteral("left"));
    EXPECT_FALSE(x.Text("A1").isEmpty());  // the date
    ExpectMerges(x, {"A2:B2", "A4:B4", "A12:B12", "A16:B16", "A20:B20"});
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Список сотрудников, занимающих должности в соответствии со штатным расписанием"));
    EXPECT_EQ(x.Text("A3"), QStringLiteral("Подразделение/Должность/ФИО"));
    EXPECT_EQ(x.Text("B3"), QStringLiteral("Объем работы по должности"));
    EXPECT_EQ(x.Text("A4"), QStringLiteral("01 Терапевтическое отделение"));
    EXPECT_TRUE(x.Bold("A4"));
    // A position line is four blanks, the code, two blanks and the name.
    EXPECT_EQ(x.Text("A5"), QStringLiteral("    200  Врач-терапевт"));
    EXPECT_TRUE(x.Italic("A5") && x.Bold("B5"));
    // the dismissed holder's post: one empty employee row with 0
    EXPECT_TRUE(x.Text("A6").trimmed().isEmpty());
    EXPECT_EQ(x.Text("B6"), QStringLiteral("0"));
    EXPECT_EQ(x.Text("A7"), QStringLiteral("Итого занято :"));
    EXPECT_EQ(x.Align("A7"), QStringLiteral("right"));
    // Each post's occupied total sums its own employee rows. For the single empty row this is
    // SUM(B6:B6) = 0.
    EXPECT_EQ(x.cells.value("B7").formula, QStringLiteral("SUM(B6:B6)"));
    // B8 is the nurse post row with its 2 approved rates.
    EXPECT_EQ(x.Number("B8"), 2);
    // Holder lines are indented by 16 blanks before the tab number and full name. The half holder
    // comes first, as in the list builder.
    EXPECT_EQ(x.Text("A9"), QString(16, ' ') + "4 Половинкина Анна Ивановна");
    EXPECT_EQ(x.Number("B10"), 1);
    // 0.5 + 1 = 1.5.
    EXPECT_EQ(x.cells.value("B11").formula, QStringLiteral("SUM(B9:B10)"));
    EXPECT_EQ(x.Number("B11"), 1.5);
    EXPECT_TRUE(x.Bold("B11"));
    EXPECT_EQ(x.Text("A16"), QStringLiteral("02.1 Операционный блок"));
    EXPECT_EQ(x.Number("B17"), 1.5);
    // The last post is the unheld D4 cleaner, whose total covers its one empty row.
    EXPECT_EQ(x.cells.value("B23").formula, QStringLiteral("SUM(B22:B22)"));
    EXPECT_EQ(x.Borders("A3"), 15u);
    EXPECT_EQ(x.Borders("B23"), 15u);
    // Nothing is written below the last total.
    EXPECT_TRUE(Empty(x, "A24"));
}

TEST(StaffSheets, VacancyLists)
{
    StaffFixture f;
    QTemporaryDir dir;
    const XlsxSheet x = Sheet(f, "vacancies-staff", {}, dir);
    ASSERT_TRUE(x.ok) << x.error.toStdString();
    EXPECT_NEAR(x.columnWidths.value(2), 55, 1);
    ExpectMerges(x, {"A2:E2", "A4:E4", "A7:E7", "A9:E9", "A11:E11"});
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Список вакансий в соответствии со штатным расписанием"));
    EXPECT_EQ(x.Text("C3") + "/" + x.Text("D3") + "/" + x.Text("E3"), QStringLiteral("По штатному/Занято/Вакантно"));
    EXPECT_EQ(x.Text("A6"), QStringLiteral("300"));
    // Type "s" means the code is stored as a string, not a number.
    EXPECT_EQ(x.cells.value("A6").type, QStringLiteral("s"));  // the code as text
    EXPECT_EQ(x.Number("C6"), 2);
    EXPECT_EQ(x.Number("D6"), 1.5);
    // Vacant is a live formula over the row rather than a written value.
    EXPECT_EQ(x.cells.value("E6").formula, QStringLiteral("C6-D6"));
    EXPECT_EQ(x.Number("E6"), 0.5);
    EXPECT_EQ(x.Text("D5"), QStringLiteral("0"));  // written even when zero
    EXPECT_EQ(x.Text("B13"), QStringLiteral("Итого"));
    // The range includes department header rows, which hold no numbers. The sum is therefore 1 + 2
    // + 1 + 1.5 + 1 = 6.5.
    EXPECT_EQ(x.cells.value("C13").formula, QStringLiteral("SUM(C4:C12)"));
    EXPECT_EQ(x.Number("C13"), 6.5);
    EXPECT_EQ(x.Number("D13"), 2.5);
    // 6.5 − 2.5 = 4.
    EXPECT_EQ(x.Number("E13"), 4);
    EXPECT_EQ(x.Borders("E13"), 15u);

    const XlsxSheet p = Sheet(f, "vacancies-prof", {}, dir);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.Text("A2"), QStringLiteral("Список вакансий по профессиям"));
    EXPECT_EQ(p.Text("A4"), QStringLiteral("200"));  // no department rows
    EXPECT_EQ(p.Text("B8"), QStringLiteral("Уборщик служебных помещений"));
    EXPECT_EQ(p.Number("E8"), -0.5);  // held in another department over the approved rate
    // Rows 4–8 are 200, 210, 300, 310 and 500: 1 + 0.5 + 0.5 + 1 − 0.5 = 2.5.
    EXPECT_EQ(p.cells.value("E9").formula, QStringLiteral("SUM(E4:E8)"));
    EXPECT_EQ(p.Number("E9"), 2.5);
    // With no department headers, only one merge remains.
    EXPECT_EQ(p.merges.size(), 1);
}

TEST(StaffSheets, EmptyOrganisationGivesHeadingsAndZeroTotals)
{
    StaffFixture f;
    int org = 0;
    {
        Transaction tr(f.db.Db(), Transaction::Kind::Write);
        org = CreateOrganisation(tr, "Пустая", "Пустая");
        tr.Commit();
    }
    QTemporaryDir dir;
    const XlsxSheet v = Sheet(f, "vacancies-staff", {}, dir, org);
    EXPECT_EQ(v.Text("B4"), QStringLiteral("Итого"));
    EXPECT_EQ(v.Number("C4"), 0);
    EXPECT_TRUE(v.cells.value("C4").formula.isEmpty());  // no formula over nothing (its own cell)
    const XlsxSheet s = Sheet(f, "staff", "normal", dir, org);
    EXPECT_EQ(s.Text("A4"), QStringLiteral("Всего по организации :"));
    // B5, just below the caption, holds 0.
    EXPECT_EQ(s.Number("B5"), 0);
    const XlsxSheet e = Sheet(f, "staff-employees", {}, dir, org);
    EXPECT_EQ(e.Text("A3"), QStringLiteral("Подразделение/Должность/ФИО"));
    // Nothing follows the column heading.
    EXPECT_TRUE(Empty(e, "A4"));
}
