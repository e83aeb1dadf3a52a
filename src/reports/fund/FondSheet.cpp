// The spreadsheets of the payroll fund of a year (landscape, base font 8) and of the fund by
// post (portrait).
#include "reports/fund/FondReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/TariffSettings.h"
#include <stdexcept>

namespace {
using namespace SheetCode;
// Columns start at 1 so that A..K match the sheet's column letters, which Cell relies on.
enum Col { A = 1, B, C, D, E, F, G, H, I, J, K };

ReportDataSource &Require(const ReportDataSet &data, const char *name)
{
    ReportDataSource *s = data.Find(QString::fromLatin1(name));
    if (!s) throw std::invalid_argument(std::string("report data set missing: ") + name);
    return *s;
}

// Only single letters are built, so columns 1..26 map to A..Z; Cell(11, 4) gives "K4".
QString Cell(int column, int row)
{
    return QChar(QLatin1Char(char('A' + column - 1))) + QString::number(row);
}

// Rg(s, A, 2, J, 2) builds the range "A2:J2".
SheetRange Rg(SheetWriter &s, int c1, int r1, int c2, int r2)
{
    return s.Range(Cell(c1, r1) + QLatin1Char(':') + Cell(c2, r2));
}

// The percentage as the heading prints it: "10", "7.5".
QString PercentText(const Value &v)
{
    // A null percentage prints as "0"; the 'g' format with 15 digits drops trailing zeros.
    return QString::number(v.isNull() ? 0.0 : v.toDouble(), 'g', 15);
}
} // namespace

// Reads the heading values from the Other set and writes one sheet row per fund row from row 4 on,
// in the fund table's order. It uses the unsplit fund set, not the group, part and total sets.
void WriteFondSheet(const ReportDataSet &data, SheetWriter &s)
{
    // Require throws before anything is written, so a missing set leaves the sheet untouched.
    ReportDataSource &other = Require(data, FondSet::Other);
    ReportDataSource &fond = Require(data, FondSet::Fond);
    // Row 0 must be current before FieldValue reads DEP_DEF, CURR_YEAR and ADD_PERCENT.
    other.SetRow(0);
    const QString money = MoneyDisplayFormat();

    s.SetMargins(50, 10, 25, 25);
    s.SetOrientation(Landscape);
    s.SetColumnWidth(A, 30);
    s.SetColumnWidth(B, 9);
    for (int c = C; c <= K; ++c) s.SetColumnWidth(c, 10);
    s.SetBaseFontSize(8);

    s.SetCell(1, A, other.FieldValue(QStringLiteral("DEP_DEF")).toString());
    s.SetCell(2, A, QStringLiteral("Расчет фонда оплаты труда на ") + other.FieldValue(QStringLiteral("CURR_YEAR")).toString()
                        + QStringLiteral(" год"));
    // The title is merged over A..J only, leaving K outside it.
    Rg(s, A, 2, J, 2).Merge().HorizontalAlignment(AlignCenter);
    s.Rows(2).Bold();

    const QStringList titles = {QStringLiteral("Профессионально - квалификационная группа"),
                                QStringLiteral("Кол-во ставок"),
                                QStringLiteral("Месячный фонд"),
                                QStringLiteral("в т.ч. оплата на селе"),
                                QStringLiteral("Компенсационные выплаты"),
                                QStringLiteral("Стимулирующие выплаты"),
                                QStringLiteral("Выслуга лет"),
                                QStringLiteral("Итого Месячный фонд"),
                                QStringLiteral("Доплата до МРОТ"),
                                QStringLiteral("Годовой фонд"),
                                QStringLiteral("Годовой фонд X ") + PercentText(other.FieldValue(QStringLiteral("ADD_PERCENT")))
                                    + QStringLiteral(" %")};
    // A is 1, so titles[c - 1] puts the first title in column A.
    for (int c = A; c <= K; ++c) s.SetCell(3, c, titles[c - 1]);
    // Row 3, the column headings, repeats at the top of each printed page.
    s.SetRepeatRows(3, 3);
    Rg(s, A, 3, K, 3).Borders().WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);

    const int cNpp = fond.FieldIndex(QStringLiteral("NPP"));
    const int cDef = fond.FieldIndex(QStringLiteral("PKG_DEF"));
    // These eight columns fill B..I in this order: index i goes to column B + i.
    const int monthly[] = {fond.FieldIndex(QStringLiteral("QUANTRATE")),  fond.FieldIndex(QStringLiteral("FOND_MONTH")),
                           fond.FieldIndex(QStringLiteral("COUNTRY")),    fond.FieldIndex(QStringLiteral("BAD_COMP")),
                           fond.FieldIndex(QStringLiteral("BAD_STIM")),   fond.FieldIndex(QStringLiteral("STAGE")),
                           fond.FieldIndex(QStringLiteral("ITOGO_FOND")), fond.FieldIndex(QStringLiteral("ITOGO_MROT"))};
    const int cFond = fond.FieldIndex(QStringLiteral("ITOGO_FOND"));
    const int cPercent = fond.FieldIndex(QStringLiteral("ITOGO_FOND_PERCENT"));
    // Zero amounts leave the cell empty instead of printing 0.
    auto put = [&](int row, int col, const Money &m) {
        if (!m.IsZero()) s.SetCell(row, col, m);
    };
    int row = 3;
    for (int r = 0; r < fond.RowCount(); ++r) {
        fond.SetRow(r);
        ++row;
        // A group row draws a bottom border under the row before it, separating groups; for the
        // first group that row is the heading row 3.
        if (fond.FieldValue(cNpp).toInt64() == FondGroup) Rg(s, A, row - 1, K, row - 1).Border(BorderBottom);
        s.SetCell(row, A, fond.FieldValue(cDef).toString());
        Rg(s, A, row, A, row).WrapText();
        Rg(s, B, row, K, row).NumberFormat(money);
        // Null values are skipped, so they also leave the cell blank.
        for (int i = 0; i < 8; ++i) {
            const Value v = fond.FieldValue(monthly[i]);
            if (!v.isNull()) put(row, B + i, v.toMoney());
        }
        // the yearly amounts, without the minimum-wage top-up
        put(row, J, Money::FromRaw(fond.FieldValue(cFond).toMoney().Raw() * 12));
        // K is the increased monthly fund times 12 on the raw amount; a monthly 1000.50 gives
        // 12006.00.
        put(row, K, Money::FromRaw(fond.FieldValue(cPercent).toMoney().Raw() * 12));
    }
    // Left borders on every cell of the table make its columns; then the right and bottom edges.
    for (int c = A; c <= K; ++c) Rg(s, c, 4, c, row).Border(BorderLeft);
    Rg(s, K, 4, K, row).Border(BorderRight);
    Rg(s, A, row, K, row).Border(BorderBottom);
}

// Walks the rows in print order and inserts heading rows for the list, the group and the level
// whenever they change, then one data row per record.
void WriteFondProffSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &corp = Require(data, FondSet::Corporate);
    ReportDataSource &rows = Require(data, FondSet::FondProff);
    // Row 0 must be current before DATE_BEGIN and DEP_DEF are read.
    corp.SetRow(0);
    const QString money = MoneyDisplayFormat();

    s.SetMargins(50, 10, 25, 25);
    s.SetOrientation(Portrait);
    const double widths[] = {8, 40, 18, 12, 6};
    for (int c = A; c <= E; ++c) s.SetColumnWidth(c, widths[c - 1]);

    // The title and the organisation share one cell, split by a newline; height 32 leaves room for
    // both lines.
    s.SetCell(1, A, FondProffTitle(corp.FieldValue(QStringLiteral("DATE_BEGIN")).toDate()) + QLatin1Char('\n')
                        + corp.FieldValue(QStringLiteral("DEP_DEF")).toString());
    s.Rows(1).RowHeight(32);
    Rg(s, A, 1, E, 1).Merge().HorizontalAlignment(AlignCenter).Bold();

    const char *titles[] = {"Код", "Наименование профессии", "Категория", "Фонд", "Численность"};
    for (int c = A; c <= E; ++c) s.SetCell(2, c, QString::fromUtf8(titles[c - 1]));
    s.SetRepeatRows(2, 2);
    Rg(s, A, 2, E, 2).WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);

    // f reads a field of whichever row SetRow last made current.
    auto f = [&](const char *name) { return rows.FieldValue(QString::fromLatin1(name)); };
    int row = 2;
    bool first = true;
    Value ratl, pkg;
    QString qual;
    for (int r = 0; r < rows.RowCount(); ++r) {
        rows.SetRow(r);
        // The checks cascade: a new list forces a new group and a new level, and first forces all
        // three headings for the first record. With the same RATL_ID and PKG_ID but another
        // QUAL_DEF, only a level heading is added before the data row.
        bool newList = first || Value::Compare(f("RATL_ID"), ratl) != 0;
        bool newGroup = newList || Value::Compare(f("PKG_ID"), pkg) != 0;
        bool newLevel = newGroup || f("QUAL_DEF").toString() != qual;
        // ratl, pkg and qual hold the last printed headings, against which the next record is
        // compared.
        first = false;
        if (newList) {
            ratl = f("RATL_ID");
            ++row;
            s.SetCell(row, A, QStringLiteral("Список № ") + ratl.toString() + QStringLiteral("  ") + f("RATL_DEF").toString());
            Rg(s, A, row, E, row).Merge().Bold().WrapText().VerticalAlignment(AlignMiddle).FontSize(12);
            s.Rows(row).RowHeight(32);
        }
        if (newGroup) {
            pkg = f("PKG_ID");
            ++row;
            s.SetCell(row, A, QStringLiteral("     ") + f("PKG_KOD").toString() + QStringLiteral("  ") + f("PKG_DEF").toString());
            Rg(s, A, row, E, row).Merge().Bold().WrapText();
            s.Rows(row).RowHeight(28);
        }
        if (newLevel) {
            qual = f("QUAL_DEF").toString();
            ++row;
            s.SetCell(row, A, QStringLiteral("          ") + qual);
            Rg(s, A, row, E, row).Merge().Bold();
            s.Rows(row).RowHeight(20);
        }
        ++row;
        // Otherwise A and B stay blank, so a profession's code and name appear once, above its
        // categories.
        if (f("PROF_SHOW").toInt64() == 1) {  // the first row of a profession under its level
            s.SetCell(row, A, f("PROF_COD"));
            s.SetCell(row, B, f("PROF_DEF").toString());
        }
        s.SetCell(row, C, f("QUAC_DEF").toString());
        const Value fond = f("ITOGO_FOND");
        // A null or zero fund leaves D blank, but the money format is still set on the cell.
        if (!fond.isNull() && !fond.toMoney().IsZero()) s.SetCell(row, D, fond.toMoney());
        Rg(s, D, row, D, row).NumberFormat(money);
        const Value count = f("ITOGO_EMPS");
        // A null or zero headcount also leaves the cell blank.
        if (!count.isNull() && count.toInt64() != 0) s.SetCell(row, E, count.toInt64());
    }
    // The borders cover the column headings through the last row; the title row 1 has none.
    Rg(s, A, 2, E, row).Borders();
}
