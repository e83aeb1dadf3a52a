// What the tarification list and the card print: the spreadsheets read back from their .xlsx
// files, the card's figures, the template laid out, and the real console program end to end.
#include "ReportTestSupport.h"
#include "reports/ReportRegistry.h"
#include "reports/tarif/TarifReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariflists/TarifFixture.h"
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {
// Checks what the tarification list and card print, starting from the data the report registry
// builds for them. Each sheet test makes a TarifFixture, gets the "tarif" or "card" data through
// ReportRegistry and BuildReportData, writes it with WriteTarifListSheet or WriteTarifCardSheet
// into a SheetWriter, saves the .xlsx in a QTemporaryDir and reads it back as an XlsxSheet to
// check cells, merges, formulas and page setup. The template test lays the same data out with
// PrepareReport and searches the page texts. The command tests run the built program on a copy of
// the demonstration database and compare its outputs with the pay command. M dereferences the
// parse result, so it needs text that parses.
Money M(const char *s) { return *Money::Parse(s); }

// Builds the list's data set through the registry entry "tarif" at the fixture's report date; form
// 0 is the summary list, 1 to 4 a single form.
ReportDataSet ListData(TarifFixture &f, int form)
{
    ReportParams p;
    p.organisationKey = f.org;
    p.date = f.date;
    p.formNumber = form;
    return BuildReportData(*ReportRegistry::Instance().Find("tarif"), f.db.Db(), p);
}

// Builds the card's data set through the registry entry "card" for one assignment key; a key
// outside the organisation makes BuildReportData throw std::invalid_argument.
ReportDataSet CardData(TarifFixture &f, int64_t empsId)
{
    ReportParams p;
    p.organisationKey = f.org;
    p.date = f.date;
    p.empsId = empsId;
    return BuildReportData(*ReportRegistry::Instance().Find("card"), f.db.Db(), p);
}

QString Trimmed(const XlsxSheet &x, const QString &cell) { return x.Text(cell).trimmed(); }
// Runs the console program whose path the build passes in VIRMENA_DB_TOOL, capturing exit code,
// standard output and standard error.
ToolRun Tool(const QStringList &args) { return RunProgram(QStringLiteral(VIRMENA_DB_TOOL), args); }
} // namespace

// Form 3 of the hand-made organisation, line by line as the list is written.
TEST(TarifListSheet, LinesMergesGroupTotalsAndTheOrganisationTotal)
{
    TarifFixture f;
    const ReportDataSet data = ListData(f, 3);
    SheetWriter s;
    WriteTarifListSheet(data, s);
    QTemporaryDir dir;
    // Saving and reading back goes through the real .xlsx file, so the checks see the sheet as a
    // spreadsheet program would, not SheetWriter's memory.
    const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("form3.xlsx"));
    ASSERT_TRUE(x.ok) << x.error.toStdString();

    // title and header
    EXPECT_EQ(x.Text("A1"), QStringLiteral("Форма № 3"));
    EXPECT_EQ(x.Text("A2"), QStringLiteral("Организационно-штатный список работников\nТестовая больница\n"
                                           "по состоянию на 15.01.2026 г. \nФорма №3. Медицинский и фармацевтический персонал"));
    EXPECT_EQ(x.orientation, QStringLiteral("landscape"));
    // The left margin is read back in inches; times 72 gives points.
    EXPECT_DOUBLE_EQ(x.margins.value("left") * 72, 50);
    EXPECT_DOUBLE_EQ(x.rowHeights.value(2), 65);
    EXPECT_EQ(x.Text("A3"), QStringLiteral("Оклад в зависимости от квалификационного уровня по ПКГ"));
    EXPECT_EQ(x.Text("E3"), QStringLiteral("Компенсационные выплаты за работу с вредными и (или) опасными условиями труда"));
    EXPECT_EQ(x.Text("J4"), QStringLiteral("Сумма"));
    for (const char *m : {"A2:L2", "A3:A4", "C3:C4", "E3:G3", "H3:J3", "K3:K4", "L3:L4"})
        EXPECT_TRUE(x.merges.contains(QString::fromLatin1(m))) << m;
    EXPECT_EQ(x.Borders("F4"), 15u);

    // department 01 with sub-departments: its caption in A, filled yellow
    EXPECT_EQ(x.Text("A5"), QStringLiteral("01 Терапевтическое отделение"));
    EXPECT_FALSE(x.fillOfStyle[size_t(x.cells.value("A5").style)].isEmpty());
    EXPECT_DOUBLE_EQ(x.rowHeights.value(5), 18);

    // group caption, name line, pay line of a nurse on half a rate as a second job
    EXPECT_EQ(x.Text("B6"), QStringLiteral("Средний медперсонал"));
    EXPECT_EQ(x.Text("A7"), QStringLiteral("13    Орлова Вера Павловна"));
    EXPECT_EQ(Trimmed(x, "E7"), QStringLiteral("Медицинская сестра"));
    // A name line spans two merged ranges: personnel number and name over A to D, profession over
    // E to L.
    EXPECT_TRUE(x.merges.contains("A7:D7") && x.merges.contains("E7:L7"));
    EXPECT_TRUE(x.Bold("A7"));
    EXPECT_DOUBLE_EQ(x.Number("A8"), 2000);
    EXPECT_DOUBLE_EQ(x.Number("B8"), 2500);
    EXPECT_EQ(x.Text("C8"), QStringLiteral("0.5(С)"));
    EXPECT_DOUBLE_EQ(x.Number("D8"), 1250);
    // K8 equals D8: the top-up to the minimum wage is only named in the L8 text and adds nothing
    // to the total.
    EXPECT_DOUBLE_EQ(x.Number("K8"), 1250);
    EXPECT_EQ(x.Text("L8"), QStringLiteral("(доплата до МРОТ - 250.00) по договору"));
    EXPECT_EQ(x.NumberFormat("D8"), QStringLiteral("#,##0.00"));

    // two vacancies of one department and group: one "Вакансии" name line, then a continuation line
    EXPECT_EQ(x.Text("A9"), QStringLiteral("    Вакансии "));
    EXPECT_EQ(x.Text("C10"), QStringLiteral("2.5(О)"));
    EXPECT_EQ(x.Text("E10"), QStringLiteral("За работу с вредными и (или) опасными условиями труда"));
    // G10 is the prorated 1000 on 2.5 units, and J10 the position's 10 % of the 30000 that 2.5
    // units at 12000 give.
    EXPECT_DOUBLE_EQ(x.Number("G10"), 2500);
    EXPECT_EQ(x.Text("H10"), QStringLiteral("Выслуга лет"));
    EXPECT_DOUBLE_EQ(x.Number("I10"), 10);
    EXPECT_DOUBLE_EQ(x.Number("J10"), 3000);
    EXPECT_EQ(x.Text("A11"), QString());
    EXPECT_EQ(Trimmed(x, "E11"), QStringLiteral("Младшая медицинская сестра"));
    // The junior nurse vacancy's total: its pay line follows its continuation line in row 11.
    EXPECT_DOUBLE_EQ(x.Number("K12"), 9000);

    // the group closes when another group comes: its total line with the seniority in J
    EXPECT_EQ(x.Text("A13"), QStringLiteral("Итого Средний медперсонал"));
    EXPECT_DOUBLE_EQ(x.Number("C14"), 4);
    EXPECT_DOUBLE_EQ(x.Number("D14"), 40250);
    EXPECT_DOUBLE_EQ(x.Number("G14"), 2500);
    EXPECT_DOUBLE_EQ(x.Number("J14"), 3000);
    // K14 is the group's three rows added: 1250 of the nurse, 35500 of the nurse vacancy and 9000
    // of the junior nurse vacancy; D14 is likewise 1250 + 30000 + 9000.
    EXPECT_DOUBLE_EQ(x.Number("K14"), 45750);
    EXPECT_EQ(x.Text("B15"), QStringLiteral("Врачи"));

    // a block of two lines: two compensating allowances beside the seniority and a stimulating one
    EXPECT_EQ(x.Text("A16"), QStringLiteral("5    Петрова Анна Сергеевна"));
    EXPECT_EQ(x.Text("E16"), QStringLiteral("Врач-терапевт      Высшая 20.05.2024 терапия"));
    EXPECT_EQ(x.Text("E17"), QStringLiteral("За работу в ночное время"));
    EXPECT_DOUBLE_EQ(x.Number("G17"), 1000);
    EXPECT_DOUBLE_EQ(x.Number("F18"), 10);
    // F18 is the allowance's percentage and G18 the 10 % of her 20000.
    EXPECT_DOUBLE_EQ(x.Number("G18"), 2000);
    EXPECT_EQ(x.Text("H17"), QStringLiteral("Выслуга лет 10г 10м 14д "));
    EXPECT_DOUBLE_EQ(x.Number("J17"), 6000);
    EXPECT_EQ(x.Text("H18"), QStringLiteral("За интенсивность и высокие результаты работы"));
    EXPECT_DOUBLE_EQ(x.Number("J18"), 2000);
    // The columns with one value per post are merged over the block's lines, so the pay and the
    // note stand once beside several allowance lines.
    for (const char *m : {"A17:A18", "B17:B18", "C17:C18", "D17:D18", "K17:K18", "L17:L18"})
        EXPECT_TRUE(x.merges.contains(QString::fromLatin1(m))) << m;
    EXPECT_EQ(x.Borders("G18"), 15u);
    // her second post in the same department and group: a continuation line and its own pay line
    EXPECT_EQ(Trimmed(x, "E19"), QStringLiteral("Врач-кардиолог"));
    EXPECT_EQ(x.Text("A19"), QString());
    EXPECT_EQ(x.Text("C20"), QStringLiteral("0.25(С)"));
    EXPECT_DOUBLE_EQ(x.Number("J21"), 675);
    EXPECT_EQ(x.Text("A22"), QStringLiteral("3    Сидоров Олег Иванович"));
    // The amount stays as the row holds it, 10 % of 3333.33, while the sheet's number format shows
    // two decimals.
    EXPECT_NEAR(x.Number("G23"), 333.333, 1e-9);  // the amount of the row, not rounded

    // a sub-department without sub-departments: caption in B; the running group continues over it
    EXPECT_EQ(x.Text("B24"), QStringLiteral("01.1 Палата интенсивной терапии"));
    EXPECT_EQ(x.Text("A25"), QStringLiteral("Итого Врачи"));
    EXPECT_DOUBLE_EQ(x.Number("J26"), 10025);
    // The tolerance is tight because the figures keep fractions of a kopeck from the unrounded
    // allowance amounts.
    EXPECT_NEAR(x.Number("K26"), 41191.66, 1e-9);

    // a department subtotal closes the running group, then its figures and allowance sums
    EXPECT_EQ(x.Text("A30"), QStringLiteral("Итого Средний медперсонал"));
    EXPECT_EQ(x.Text("B32"), QStringLiteral("Итого по подразделению   01.1 Палата интенсивной терапии"));
    EXPECT_NEAR(x.Number("K33"), 3666.67, 1e-9);
    EXPECT_EQ(x.Borders("K33"), 15u);
    EXPECT_EQ(x.Text("E34"), QStringLiteral("Иные выплаты компенсационного характера"));
    EXPECT_NEAR(x.Number("J34"), 333.334, 1e-9);
    EXPECT_TRUE(x.merges.contains("E34:I34"));
    EXPECT_EQ(x.Text("B35"), QStringLiteral("Средний медперсонал"));
    EXPECT_EQ(x.Text("A37"), QStringLiteral("Итого по подразделению   01 Терапевтическое отделение"));
    // The department 01 subtotal covers its branch: the organisation's 8.75 units less the 1.5 of
    // department 02.
    EXPECT_DOUBLE_EQ(x.Number("C38"), 7.25);
    EXPECT_NEAR(x.Number("J41"), 666.667, 1e-9);
    EXPECT_EQ(x.Text("E42"), QStringLiteral("Выслуга лет"));
    // The seniority sum of department 01's branch: 6000 + 1350 + 3000, as the builder gives it.
    EXPECT_DOUBLE_EQ(x.Number("J42"), 10350);

    // the organisation total: formulas over the group block with their values
    EXPECT_EQ(x.Text("A73"), QStringLiteral("Итого по организации"));
    // The organisation total is a formula over the group block below it, and the cached value is
    // checked too, so both a recalculating and a non-recalculating reader see the same figure.
    EXPECT_EQ(x.cells.value("C73").formula, QStringLiteral("SUM(C81:C84)"));
    EXPECT_EQ(x.cells.value("K73").formula, QStringLiteral("SUM(K81:K84)"));
    // 8.75 is the two groups' 5 and 3.75 units.
    EXPECT_DOUBLE_EQ(x.Number("C73"), 8.75);
    EXPECT_NEAR(x.Number("K73"), 144608.33, 1e-6);
    // Column J of the total carries the groups' stimulating sums, seniority included: 3000 and
    // 20025.
    EXPECT_NEAR(x.Number("J73"), 3000 + 20025, 1e-6);
    EXPECT_EQ(x.Text("E74"), QStringLiteral("в том числе :"));
    EXPECT_EQ(x.Text("E78"), QStringLiteral("Выслуга лет"));
    // The organisation's seniority: 6000 + 1350 + 3000 + 7500 + 2500 = 20350.
    EXPECT_DOUBLE_EQ(x.Number("J78"), 20350);
    EXPECT_EQ(x.Text("B81"), QStringLiteral("Средний медперсонал"));
    // Each group takes a caption line and a figures line, so the two groups' figures stand in rows
    // 82 and 84 and together make the total's units.
    EXPECT_NEAR(x.Number("C82") + x.Number("C84"), x.Number("C73"), 1e-9);
    EXPECT_EQ(x.Borders("A84") & 8u, 8u);
    // and the commission's signature lines after an empty line
    EXPECT_EQ(x.Text("A85"), QString());
    EXPECT_EQ(x.Text("A86"), QStringLiteral("Председатель комиссии"));
    EXPECT_EQ(x.Text("J86"), QStringLiteral("Петров П.П."));
    EXPECT_EQ(x.Text("J87"), QStringLiteral("Иванов И.И."));
}

TEST(TarifListSheet, EmptyListStillHasTitleTotalBreakdownAndCommission)
{
    TarifFixture f;
    SheetWriter s;
    WriteTarifListSheet(ListData(f, 2), s);
    QTemporaryDir dir;
    const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("form2.xlsx"));
    EXPECT_EQ(x.Text("A1"), QStringLiteral("Форма № 2"));
    // With no rows the organisation total follows the column header at once, in row 5.
    EXPECT_EQ(x.Text("A5"), QStringLiteral("Итого по организации"));
    EXPECT_DOUBLE_EQ(x.Number("K5"), 0);
    // The formula is written even over an empty group block, and its cached value is 0.
    EXPECT_FALSE(x.cells.value("K5").formula.isEmpty());
    EXPECT_EQ(x.Text("E6"), QStringLiteral("в том числе :"));
    EXPECT_EQ(x.Text("E7"), QStringLiteral("Выслуга лет"));
    EXPECT_EQ(x.Text("J7"), QStringLiteral("0"));  // the organisation's sums are written even when 0
    EXPECT_EQ(x.Text("A9"), QStringLiteral("Председатель комиссии"));

    // the summary list has no form line
    SheetWriter all;
    WriteTarifListSheet(ListData(f, 0), all);
    const XlsxSheet y = SaveAndReadXlsx(all, dir.filePath("svod.xlsx"));
    EXPECT_EQ(y.Text("A1"), QString());
    // The summary list names no form, so the title ends after the date with the text's closing "
    // г. \n".
    EXPECT_TRUE(y.Text("A2").endsWith(QStringLiteral(" г. \n")));
}

TEST(TarifCard, FiguresAndSheet)
{
    TarifFixture f;
    {
        // a woman's card: her profession's female name, the increase alone, the minimum-wage note
        const ReportDataSet d = CardData(f, f.e6);
        ReportDataSource *card = d.Find(TarifSet::Card);
        ASSERT_EQ(card->RowCount(), 1);
        card->SetRow(0);
        EXPECT_EQ(card->FieldValue("PROF_DEF_FULL").toString(), QStringLiteral("Медицинская сестра"));
        // The card shows only the rural increase: 2500 less the 2000 rate gives 500, while the
        // list prints the increased rate.
        EXPECT_EQ(card->FieldValue("EMPS_RATE_COUNTRY").toMoney(), M("500"));
        EXPECT_EQ(card->FieldValue("E_ITOG8").toMoney(), M("1250"));
        EXPECT_EQ(card->FieldValue("EMPS_TEXT").toString(), QStringLiteral("(доплата до МРОТ - 250.00) по договору"));
        EXPECT_EQ(d.Find(TarifSet::CardAllowances)->RowCount(), 0);

        // without allowances there is no allowance block: the monthly pay two rows after the seniority
        SheetWriter s;
        WriteTarifCardSheet(d, s);
        QTemporaryDir dir;
        const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("card6.xlsx"));
        EXPECT_EQ(x.Text("A19"), QStringLiteral("Месячный фонд заработной платы :"));
        // With no allowance rows the sheet places the monthly pay line right after the seniority
        // rows.
        EXPECT_DOUBLE_EQ(x.Number("F19"), 1250);
        EXPECT_EQ(x.Text("D17"), QString());  // no seniority percentage
        EXPECT_EQ(x.Text("D10"), QStringLiteral("300 Медицинская сестра (Совместитель)"));
        EXPECT_DOUBLE_EQ(x.Number("H13"), 500);
        EXPECT_EQ(x.orientation, QStringLiteral("portrait"));
    }
    {
        const ReportDataSet d = CardData(f, f.a1);
        SheetWriter s;
        WriteTarifCardSheet(d, s);
        QTemporaryDir dir;
        const XlsxSheet x = SaveAndReadXlsx(s, dir.filePath("card1.xlsx"));
        EXPECT_EQ(x.Text("A1"), f.orgName);
        EXPECT_EQ(x.Text("A3"), QStringLiteral("Тарификационная карточка"));
        EXPECT_TRUE(x.merges.contains("A3:J3"));
        EXPECT_EQ(x.Text("A4"), QStringLiteral("по состоянию на 15.01.2026"));
        EXPECT_DOUBLE_EQ(x.Number("B6"), 5);
        EXPECT_EQ(x.Text("D6"), QStringLiteral("Петрова Анна Сергеевна"));
        // The date is stored as a spreadsheet serial number, the days counted from 30.12.1899.
        EXPECT_DOUBLE_EQ(x.Number("D8"), double(QDate(1899, 12, 30).daysTo(QDate(2015, 3, 1))));
        EXPECT_EQ(x.Text("D9"), QStringLiteral("Терапевтическое отделение"));
        EXPECT_EQ(x.Text("D10"), QStringLiteral("200 Врач-терапевт (Основная)"));
        EXPECT_EQ(x.Text("D12"), QStringLiteral("Высшая 20.05.2024 г.    терапия"));
        EXPECT_DOUBLE_EQ(x.Number("B13"), 20000);
        EXPECT_DOUBLE_EQ(x.Number("E14"), 1);
        EXPECT_DOUBLE_EQ(x.Number("H16"), 20000);
        // The seniority is printed as text: the percentage, then its sum as TarifMoneyText groups
        // thousands with a space.
        EXPECT_EQ(x.Text("D17"), QStringLiteral("30.00% (6 000.00)"));
        // compensating allowances first, by code; the "Итого" column and its total
        EXPECT_EQ(x.Text("A19"), QStringLiteral("Выплаты компенсационного и стимулирующего характера"));
        EXPECT_EQ(x.Text("J20"), QStringLiteral("Итого"));
        EXPECT_DOUBLE_EQ(x.Number("A21"), 110);
        EXPECT_DOUBLE_EQ(x.Number("H21"), 10);
        EXPECT_DOUBLE_EQ(x.Number("J21"), 2000);
        EXPECT_DOUBLE_EQ(x.Number("I22"), 1000);
        EXPECT_EQ(x.Text("B23"), QStringLiteral("За интенсивность и высокие результаты работы"));
        EXPECT_EQ(x.Text("I24"), QStringLiteral("Всего :"));
        // The "Всего" cell sums the "Итого" column of the three allowance rows: 2000 + 1000 + 2000
        // = 5000.
        EXPECT_EQ(x.cells.value("J24").formula, QStringLiteral("SUM(J21:J23)"));
        EXPECT_DOUBLE_EQ(x.Number("J24"), 5000);
        EXPECT_EQ(x.Text("A26"), QStringLiteral("Месячный фонд заработной платы :"));
        // Monthly pay 31000 = rate 20000 + allowances 5000 + seniority 6000.
        EXPECT_DOUBLE_EQ(x.Number("F26"), 31000);
        EXPECT_EQ(x.Text("A28"), QStringLiteral("Дополнительные сведения :"));
        // signed by the commission as the list is: after one empty line, a line per member by COM_KOD
        EXPECT_TRUE(x.Text("A29").isEmpty());
        EXPECT_EQ(x.Text("A30"), QStringLiteral("Председатель комиссии"));
        EXPECT_EQ(x.Text("H30"), QStringLiteral("Петров П.П."));
        EXPECT_EQ(x.Text("A31"), QStringLiteral("Член комиссии"));
        EXPECT_EQ(x.Text("H31"), QStringLiteral("Иванов И.И."));
        EXPECT_TRUE(x.Text("A32").isEmpty());
    }
    {
        // a prorated 1000.00 on a half rate: 1000.00 in the card's column, 500.00 in the monthly pay
        const ReportDataSet d = CardData(f, f.e4);
        ReportDataSource *al = d.Find(TarifSet::CardAllowances);
        ASSERT_EQ(al->RowCount(), 2);
        al->SetRow(0);
        // The card's column shows the allowance's full 1000, while E_ITOG3 takes it prorated to
        // 500 and adds the other 1000.
        EXPECT_DOUBLE_EQ(al->FieldValue("STIM_AMOUNT").toDouble(), 1000);
        ReportDataSource *card = d.Find(TarifSet::Card);
        card->SetRow(0);
        EXPECT_EQ(card->FieldValue("E_ITOG3").toMoney(), M("1500"));
        EXPECT_EQ(card->FieldValue("E_ITOG8").toMoney(), M("16500"));
    }
    // an assignment of another organisation (or none) is refused with a message
    EXPECT_THROW(CardData(f, 999999), std::invalid_argument);
}

TEST(TarifListTemplate, EveryRowKindIsPrinted)
{
    TarifFixture f;
    const ReportDataSet data = ListData(f, 3);
    QStringList problems;
    // Problems the template meets while laying out are collected in the list rather than thrown,
    // so an empty list means every field it names was found.
    const PreparedReport rep = PrepareReport(*ReportRegistry::Instance().Find("tarif"), data, ReportParams{}, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    ASSERT_GE(rep.PageCount(), 1);
    EXPECT_EQ(rep.page.orientation, PageOrientation::Landscape);
    QStringList texts;
    // Texts of all pages are gathered, so a check does not depend on where a page breaks.
    for (int p = 0; p < rep.PageCount(); ++p) texts += rep.PageTexts(p);
    for (const QString &t : {QStringLiteral("Форма № 3"), QStringLiteral("01 Терапевтическое отделение"),
                             QStringLiteral("Средний медперсонал"), QStringLiteral("13    Орлова Вера Павловна"),
                             QStringLiteral("    Вакансии "), QStringLiteral("Итого по подразделению   01 Терапевтическое отделение"),
                             QStringLiteral("Итого по организации"), QStringLiteral("в том числе :"),
                             QStringLiteral("Иные выплаты компенсационного характера"), QStringLiteral("666.67"),
                             QStringLiteral("144 608.33"), QStringLiteral("Петров П.П."), QStringLiteral("Выслуга лет 10г 10м 14д ")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // one name line for the two vacancies, and one for Петрова's two posts
    EXPECT_EQ(texts.count(QStringLiteral("    Вакансии ")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("5    Петрова Анна Сергеевна")), 1);

    const PreparedReport card = PrepareReport(*ReportRegistry::Instance().Find("card"), CardData(f, f.a1), ReportParams{}, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    ASSERT_EQ(card.PageCount(), 1);
    const QStringList cardTexts = card.PageTexts(0);
    EXPECT_TRUE(cardTexts.contains(QStringLiteral("Тарификационная карточка")));
    EXPECT_TRUE(cardTexts.contains(QStringLiteral("31 000.00")));
    // the card ends, as the list does, with the commission's signatures in COM_KOD order
    const int title = int(cardTexts.indexOf(QStringLiteral("Тарификационная комиссия:")));
    ASSERT_GE(title, 0);
    EXPECT_GT(title, cardTexts.indexOf(QStringLiteral("Месячный фонд заработной платы:")));
    const QStringList signatures = cardTexts.mid(title);
    const QStringList order = {QStringLiteral("Председатель комиссии"), QStringLiteral("Петров П.П."),
                               QStringLiteral("Член комиссии"), QStringLiteral("Иванов И.И.")};
    qsizetype at = 0;
    for (const QString &t : order) {
        // The search starts at the previous match; a missing text gives -1 and fails the check.
        const qsizetype i = signatures.indexOf(t, at);
        EXPECT_GE(i, at) << t.toStdString();
        at = i;
    }
}

// The real program: the organisation's total of the summary list equals the sum of TotalPay over
// what "virmena-db pay --vacancies" lists for the same date; the outputs are made, mistakes refused.
TEST(TarifCommand, SummaryTotalEqualsThePayCommandAndOutputsAreWritten)
{
    QTemporaryDir dir;
    QString path;
    int org = 0;
    {
        SchemaTempDb db(SchemaTempDb::Content::Demo);
        org = db.Organisations().at(0);
        // The copy is made inside the block, so the temporary database is gone before the program
        // opens the copied file, which lives in the directory to the end of the test.
        db.Db().Detach();
        path = dir.filePath("demo.fdb");
        ASSERT_TRUE(QFile::copy(db.FilePath(), path));
    }
    const QString orgText = QString::number(org);
    const ToolRun pay = Tool({"pay", path, "--org", orgText, "--date", "2026-01-01", "--vacancies"});
    ASSERT_EQ(pay.exitCode, 0) << pay.err.toStdString();
    QStringList lines = pay.out.split('\n', Qt::SkipEmptyParts);
    // The first line of the pay output is the CSV header; the TotalPay column is found by name and
    // every other line is summed in that column.
    const int column = lines.takeFirst().split(',').indexOf("TotalPay");
    ASSERT_GE(column, 0);
    Money sum;
    for (const QString &l : lines) sum += *Money::Parse(l.split(',').at(column));
    // More than 100 lines shows the demonstration data produced a real pay run, not an empty one.
    ASSERT_GT(lines.size(), 100);

    const QString xlsx = dir.filePath("svod.xlsx");
    const ToolRun sheet = Tool({"report", "tarif", path, "--org", orgText, "--date", "2026-01-01", "--form", "0", "--xlsx", xlsx});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    const XlsxSheet x = ReadXlsx(xlsx);
    QString totalRow;
    for (auto it = x.cells.begin(); it != x.cells.end(); ++it)
        if (it.value().value == QStringLiteral("Итого по организации")) totalRow = it.key().mid(1);
    ASSERT_FALSE(totalRow.isEmpty());
    EXPECT_FALSE(x.cells.value("K" + totalRow).formula.isEmpty());
    // The cell holds a double while the sum is Money with fractions of a kopeck, so equality is
    // checked within a margin below the fourth decimal.
    EXPECT_NEAR(x.Number("K" + totalRow), sum.ToDouble(), 0.00005);

    const QString pdf = dir.filePath("form3.pdf");
    const ToolRun list = Tool({"report", "tarif", path, "--org", orgText, "--date", "2026-01-01", "--form", "3", "--pdf", pdf});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The PDF's text is extracted with pdftotext to see that the list was actually rendered.
    EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains(QStringLiteral("Итого по организации")));

    const QString cardPdf = dir.filePath("card.pdf");
    const ToolRun card = Tool({"report", "card", path, "--org", orgText, "--date", "2026-01-01", "--emps-id", "1", "--pdf", cardPdf});
    EXPECT_EQ(card.exitCode, 0) << card.err.toStdString();
    EXPECT_TRUE(RunTool("pdftotext", {cardPdf, "-"}).contains(QStringLiteral("Тарификационная карточка")));

    const ToolRun badForm = Tool({"report", "tarif", path, "--form", "7", "--pdf", pdf});
    // The form number is checked before the organisation, so a call without --org still fails on
    // the form with the usage exit code 2.
    EXPECT_EQ(badForm.exitCode, 2);  // a usage error, like every other
    EXPECT_TRUE(badForm.err.contains(QStringLiteral("неверный номер формы")));
    const ToolRun noCard = Tool({"report", "card", path, "--pdf", cardPdf});
    // A card without --emps-id is refused with exit code 1 and a message on standard error.
    EXPECT_EQ(noCard.exitCode, 1);
    EXPECT_TRUE(noCard.err.contains(QStringLiteral("Не указано назначение")));
}

// Every sheet the program writes prints one page wide, and a list repeats its column header at
// the top of each printed page (the card, a one-page form, has none).
TEST(ReportSheets, EverySheetFitsThePageWidthAndAListRepeatsItsHeader)
{
    SchemaTempDb db(SchemaTempDb::Content::Demo);
    const int org = db.Organisations().at(0);
    int64_t emps = 0;
    {
        Transaction tr(db.Db(), Transaction::Kind::Read);
        // The smallest assignment key of the organisation gives the card a valid empsId; the other
        // reports ignore it.
        emps = QueryValue(tr, QStringLiteral("SELECT MIN(S.EMPS_ID) FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
                                             "WHERE E.DEP_ID_INTERNAL = :ORG"),
                          {{QStringLiteral("ORG"), org}})
                   .toInt64();
    }
    ASSERT_GT(emps, 0);
    QTemporaryDir dir;
    int sheets = 0;
    for (const ReportDefinition *def : ReportRegistry::Instance().All()) {
        if (!def->sheet) continue;
        // The staff report is written in each of its three variants; every other report once with
        // an empty variant.
        const QStringList variants = def->name == "staff" ? QStringList{"normal", "short", "full"} : QStringList{QString()};
        for (const QString &variant : variants) {
            SCOPED_TRACE((def->name + " " + variant).toStdString());
            ReportParams p;
            p.organisationKey = org;
            p.date = QDate(2026, 1, 1);
            p.dateEnd = QDate(2026, 12, 31);
            p.empsId = emps;
            p.fundYear = 2026;
            p.variant = variant;
            const ReportDataSet data = BuildReportData(*def, db.Db(), p);
            SheetWriter sheet;
            def->sheet(data, p, sheet);
            // The variant is in the file name, so the staff variants do not overwrite one another.
            const QString path = dir.filePath(QStringLiteral("%1%2.xlsx").arg(def->name, variant));
            QString err;
            ASSERT_TRUE(sheet.Save(path, &err)) << err.toStdString();
            ++sheets;
            const QString xml = QString::fromUtf8(ReadZipEntry(path, "xl/worksheets/sheet1.xml"));
            // fitToPage turns on fitting; fitToHeight 0 lets the pages run on in height while the
            // width is fitted.
            EXPECT_TRUE(xml.contains(QStringLiteral("<pageSetUpPr fitToPage=\"1\"/>"))) << xml.left(300).toStdString();
            const QRegularExpression setup(QStringLiteral("<pageSetup [^>]*fitToHeight=\"0\""));
            EXPECT_TRUE(setup.match(xml).hasMatch());
            // fitToWidth must be absent, which spreadsheet programs read as 1, or start with 1.
            EXPECT_FALSE(QRegularExpression(QStringLiteral("<pageSetup [^>]*fitToWidth=\"[02-9]")).match(xml).hasMatch());

            const QString book = QString::fromUtf8(ReadZipEntry(path, "xl/workbook.xml"));
            // The repeated rows come from the workbook's Print_Titles name for the first sheet, as
            // a range of row numbers.
            const QRegularExpressionMatch titles =
                QRegularExpression(QStringLiteral("_xlnm.Print_Titles\" localSheetId=\"0\">[^<]*!\\$(\\d+):\\$(\\d+)<")).match(book);
            if (def->name == "card") {
                EXPECT_FALSE(titles.hasMatch());
                continue;
            }
            ASSERT_TRUE(titles.hasMatch()) << book.right(400).toStdString();
            // the rows repeated are the column header: captions above the first data row
            const XlsxSheet x = ReadXlsx(path);
            const int first = titles.captured(1).toInt(), last = titles.captured(2).toInt();
            EXPECT_GE(first, 2);
            // The title rows are one or two rows of captions below the title, not the title itself
            // or data.
            EXPECT_LE(last - first, 1);
            EXPECT_FALSE(x.Text(QStringLiteral("A%1").arg(first)).isEmpty());
            // The first repeated row holds text in A, not a number, so it is a caption rather than
            // a data row.
            EXPECT_NE(x.cells.value(QStringLiteral("A%1").arg(first)).type, QStringLiteral("n"));
        }
    }
    // At least twelve sheets are written, so a registry that lost most of its sheet reports fails
    // here.
    EXPECT_GE(sheets, 12);
}
