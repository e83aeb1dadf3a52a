// The staff schedule in its three variants and the three occupancy and vacancy lists as
// spreadsheets: cell by cell as the layouts of these reports give them.
#include "reports/engine/DisplayFormat.h"
#include "reports/staff/StaffReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/TariffSettings.h"
#include <algorithm>
#include <stdexcept>

namespace {
using namespace SheetCode;

// Columns are counted from 1, so widths[c - 1] and captions[c - 1] index from column A.
enum Col { A = 1, B, C, D, E, F, G, H };

QString Fld(const char *name) { return QString::fromLatin1(name); }

ReportDataSource *Require(const ReportDataSet &data, const char *name)
{
    ReportDataSource *s = data.Find(QString::fromLatin1(name));
    // The error names the missing data set; each layout requires only the sets it reads.
    if (!s) throw std::invalid_argument(std::string("no report data set ") + name);
    return s;
}

// "=SUM(R[-n]C:R[-1]C)" over the n cells above; with nothing above to add, a plain 0 (the
// formula would then refer to its own cell).
void SumAbove(SheetWriter &s, int row, int col, int n)
{
    // Example: at row 10 with n = 3 this adds rows 7 to 9 of the same column.
    if (n > 0) s.SetFormulaR1C1(row, col, QStringLiteral("=SUM(R[-%1]C:R[-1]C)").arg(n));
    else s.SetCell(row, col, 0.0);
}

// ---- the staff schedule ----------------------------------------------------------------------

class StaffSheet {
public:
    StaffSheet(const ReportDataSet &data, StaffVariant variant, SheetWriter &s)
        : m_data(data), m_variant(variant), m_s(s), m_money(MoneyDisplayFormat())
    {
    }

    void Write()
    {
        m_s.SetMargins(50, 10, 25, 25);
        // the schedule is signed on paper: all its columns on one page across
        m_s.SetFitToPagesWide(1);
        switch (m_variant) {
        case StaffVariant::Normal: Normal(); break;
        case StaffVariant::Short: Short(); break;
        case StaffVariant::Full: Full(); break;
        }
    }

private:
    // The arguments come column first, and SheetRange takes them row first, so they are swapped
    // here.
    SheetRange Rg(int c1, int r1, int c2, int r2) { return SheetRange(&m_s, r1, c1, r2, c2); }

    // A numeric cell is written only when its value is not 0.
    void Num(int row, int col, const Value &v)
    {
        // A NULL or zero value leaves the cell blank; for example, a position without a third
        // level salary shows an empty cell.
        if (!v.isNull() && !IsZeroValue(v)) m_s.SetCell(row, col, v);
    }

    QString Heading()
    {
        ReportDataSource *corp = Require(m_data, StaffSet::Corporate);
        // Only the first row is read; with no row the heading is empty, but row 1 is still merged
        // and sized.
        if (corp->RowCount() == 0) return {};
        corp->SetRow(0);
        return corp->FieldValue(Fld("CORP_SHAPKASTAFF")).toString();
    }

    // Row 1: the heading text over the given columns. The text usually runs over several lines
    // (the head's approval, the name of the organisation), so it is wrapped and centred, and the
    // row, 50 points high, grows when more lines than that holds would be cut off.
    void HeadingRow(int lastCol)
    {
        const QString heading = Heading();
        m_s.SetCell(1, A, heading);
        Rg(A, 1, lastCol, 1).Merge().WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
        m_s.Rows(1).RowHeight(HeadingHeight(heading));
    }

    static double HeadingHeight(const QString &heading)
    {
        const double lines = double(heading.count(QLatin1Char('\n')) + 1);
        // Example: 3 lines give 43, so the row stays at 50; 5 lines give 69.
        return std::max(50.0, lines * 13.0 + 4);
    }

    // "Всего по организации :" and the rates of the organisation by group, then their sum.
    // Returns the row of the sum.
    int OrganisationTotal(int row, int lastCol, bool full)
    {
        ReportDataSource *groups = Require(m_data, StaffSet::StatVsego);
        // In the full layout column A holds codes, so the caption and names move to B and the
        // amounts move to C.
        const int amountCol = full ? C : B;
        const int nameCol = full ? B : A;
        const int first = row;
        m_s.SetCell(row, nameCol, QStringLiteral("Всего по организации :"));
        if (full) {
            Rg(A, row, lastCol, row).Bold();
        } else {
            Rg(A, row, lastCol, row).Border(BorderTop).Bold();
            m_s.Cells(row, A).HorizontalAlignment(AlignRight).Border(BorderLeft);
            m_s.Cells(row, lastCol).Border(BorderRight);
        }
        for (int g = 0; g < groups->RowCount(); ++g) {
            groups->SetRow(g);
            ++row;
            m_s.SetCell(row, nameCol, groups->FieldValue(Fld("PKG_DEF_SHORT")).toString());
            const Value rates = groups->FieldValue(Fld("STF_VACANCY"));
            m_s.SetCell(row, amountCol, rates.isNull() ? Value(0.0) : rates);
            m_s.Cells(row, amountCol).NumberFormat(m_money);
            if (full) {
                Rg(A, row, lastCol, row).Italic();
            } else {
                Rg(A, row, lastCol, row).Bold();
                m_s.Cells(row, A).Border(BorderLeft);
                m_s.Cells(row, lastCol).Border(BorderRight);
            }
        }
        ++row;
        // the full variant adds up from its "Всего" line, the others over the group lines
        SumAbove(m_s, row, amountCol, full ? row - first : groups->RowCount());
        m_s.Cells(row, amountCol).NumberFormat(m_money);
        Rg(A, row, lastCol, row).Bold();
        // In the full layout the top border stops at column C, under the amounts.
        Rg(A, row, full ? C : lastCol, row).Border(BorderTop);
        return row;
    }

    void Commission(int row, int postCol, int nameCol)
    {
        ReportDataSource *c = Require(m_data, StaffSet::Commission);
        // One row per commission member, starting at the given row, in the order of the commission
        // table.
        for (int i = 0; i < c->RowCount(); ++i) {
            c->SetRow(i);
            m_s.SetCell(row, postCol, c->FieldValue(Fld("COM_POST")).toString());
            m_s.SetCell(row, nameCol, c->FieldValue(Fld("COM_FIO")).toString());
            ++row;
        }
    }

    // The landscape layout has the profession, the rates, five level salaries and the average
    // salary in columns A to H, under a two-row header.
    void Normal()
    {
        m_s.SetOrientation(Landscape);
        m_s.SetColumnWidth(A, 40);
        m_s.SetColumnWidth(B, 9);
        for (int c = C; c <= H; ++c) m_s.SetColumnWidth(c, 12);
        HeadingRow(H);

        m_s.SetCell(2, A, "Профессия");
        Rg(A, 2, A, 3).Merge();
        m_s.SetCell(2, B, "Кол-во\nставок");
        Rg(B, 2, B, 3).Merge();
        m_s.SetCell(2, C, "Оклад в соответствии с квалификационным уровнем");
        Rg(C, 2, G, 2).Merge();
        m_s.SetCell(2, H, "Средний оклад\nдля расчета\nвакансий");
        Rg(H, 2, H, 3).Merge();
        // Row 3 numbers the five levels under the merged caption in C to G.
        for (int l = 1; l <= 5; ++l) m_s.SetCell(3, C + l - 1, QString::number(l));
        m_s.SetRepeatRows(2, 3);
        Rg(A, 2, H, 3).Bold().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle).Borders();

        ReportDataSource *rows = Require(m_data, StaffSet::Rows);
        int row = 3;
        // Header, position and total rows are all written the same way here; FLAG is not read in
        // this layout.
        for (int r = 0; r < rows->RowCount(); ++r) {
            rows->SetRow(r);
            ++row;
            m_s.SetCell(row, A, rows->FieldValue(Fld("PROF_DEF")).toString());
            Rg(B, row, H, row).NumberFormat(m_money);
            Num(row, B, rows->FieldValue(Fld("STF_VACANCY")));
            for (int l = 0; l < 5; ++l) Num(row, C + l, rows->FieldValue(QString::fromLatin1(LevelField(l))));
            Num(row, H, rows->FieldValue(Fld("STF_RATE_AVERAGE")));
        }
        // Borders are set only when at least one print row was written (row 4 or below).
        if (row >= 4) Rg(A, 4, H, row).Borders();
        const int last = OrganisationTotal(row + 1, H, false);
        Rg(A, 2, H, last).WrapText();
        m_s.Rows(3, last).AutoFit();
        // The commission starts two blank rows below the organisation total.
        Commission(last + 3, A, D);
    }

    // The portrait layout has two columns, the profession and the rates; FLAG sets which rows are
    // bold and centred.
    void Short()
    {
        m_s.SetOrientation(Portrait);
        m_s.SetColumnWidth(A, 70);
        m_s.SetColumnWidth(B, 20);
        HeadingRow(B);
        m_s.SetCell(2, A, "Профессия");
        m_s.SetCell(2, B, "Кол-во\nставок");
        m_s.SetRepeatRows(2, 2);
        Rg(A, 2, B, 2).Bold();
        m_s.Rows(2).HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
        Rg(A, 2, B, 3).Borders();

        ReportDataSource *rows = Require(m_data, StaffSet::Rows);
        int row = 2;
        for (int r = 0; r < rows->RowCount(); ++r) {
            rows->SetRow(r);
            ++row;
            const int flag = int(rows->FieldValue(Fld("FLAG")).toInt64());
            m_s.SetCell(row, A, rows->FieldValue(Fld("PROF_DEF")).toString());
            m_s.Cells(row, B).NumberFormat(m_money);
            Num(row, B, rows->FieldValue(Fld("STF_VACANCY")));
            if (flag == StaffHeaderRow || flag == StaffTotalRow) Rg(A, row, B, row).Bold();
            if (flag == StaffHeaderRow) m_s.Cells(row, A).HorizontalAlignment(AlignCenter);
        }
        // Row 3 onward holds the print rows; with none, only the header row was bordered.
        if (row >= 3) Rg(A, 3, B, row).Borders();
        const int last = OrganisationTotal(row + 1, B, false);
        Rg(A, 2, B, last).WrapText();
        m_s.Rows(3, last).AutoFit();
        Commission(last + 3, A, B);
    }

    void Full()
    {
        m_s.SetOrientation(Portrait);
        // The widths are for columns A to F: the code, the name, the rates, the salaries, the
        // average and the seniority percentage.
        const double widths[] = {8, 45, 10, 10, 10, 8};
        for (int c = A; c <= F; ++c) m_s.SetColumnWidth(c, widths[c - 1]);
        m_s.SetBaseFontSize(10);
        const QString heading = Heading();
        // The heading row gets the same height rule as HeadingRow, but over columns A to F.
        m_s.Rows(1).RowHeight(HeadingHeight(heading));
        Rg(A, 1, F, 1).Merge().WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
        m_s.SetCell(1, A, heading);

        m_s.SetCell(2, A, "Профессия");
        Rg(A, 2, B, 2).Merge();
        m_s.SetCell(2, C, "Кол-во\nставок");
        m_s.SetCell(2, D, "Оклад");
        m_s.SetCell(2, E, "Оклад\nдля расчета\nвакансий");
        m_s.SetCell(2, F, "% выслуга лет");
        m_s.SetRepeatRows(2, 2);
        Rg(A, 2, F, 2).Bold().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);

        ReportDataSource *rows = Require(m_data, StaffSet::FullRows);
        ReportDataSource *allowances = Require(m_data, StaffSet::Allowances);
        // the allowances of each position, in their order (by code)
        std::unordered_map<int64_t, std::vector<int>> allowancesOf;
        for (int a = 0; a < allowances->RowCount(); ++a) {
            allowances->SetRow(a);
            const Value stf = allowances->FieldValue(Fld("STF_ID"));
            if (!stf.isNull()) allowancesOf[stf.toInt64()].push_back(a);
        }

        int row = 2;
        for (int r = 0; r < rows->RowCount(); ++r) {
            rows->SetRow(r);
            ++row;
            const int flag = int(rows->FieldValue(Fld("FLAG")).toInt64());
            if (flag == StaffHeaderRow) {
                Rg(A, row, F, row).Merge().HorizontalAlignment(AlignCenter).Bold();
                // The alignment also covers the row above, which is the previous department's last
                // line or the header row.
                Rg(A, row - 1, F, row).VerticalAlignment(AlignMiddle);
                m_s.SetCell(row, A, rows->FieldValue(Fld("PROF_DEF")).toString());
            } else if (flag == StaffPositionRow) {
                Num(row, A, rows->FieldValue(Fld("PROF_COD")));
                m_s.SetCell(row, B, rows->FieldValue(Fld("PROF_DEF")).toString());
                Rg(C, row, F, row).NumberFormat(m_money);
                Num(row, C, rows->FieldValue(Fld("STF_VACANCY")));
                const QString levels = rows->FieldValue(Fld("STF_RATES_TEXT")).toString();
                if (!levels.isEmpty()) m_s.SetCell(row, D, levels);
                // Example: "12 000.00\n15 000.00" counts 2 lines, so the row is recorded and gets
                // its height set later.
                if (const int lines = int(levels.count(QLatin1Char('\n'))) + 1; lines > 1) m_multiLine.push_back({row, lines});
                m_s.Cells(row, D).HorizontalAlignment(AlignRight);
                Num(row, E, rows->FieldValue(Fld("STF_RATE_AVERAGE")));
                Num(row, F, rows->FieldValue(Fld("STF_PERCENT_STAG")));
                auto own = allowancesOf.find(rows->FieldValue(Fld("STF_ID")).toInt64());
                if (own == allowancesOf.end()) continue;
                // The allowance rows follow their position directly, each taking a sheet row of
                // its own: code and name merged over B to D, the sum in E and the percentage in F.
                for (int a : own->second) {
                    allowances->SetRow(a);
                    ++row;
                    Rg(A, row, F, row).Italic().FontSize(8);
                    Rg(B, row, D, row).Merge();
                    m_s.SetCell(row, B, (allowances->FieldValue(Fld("Stim_Cod")).toString() + QLatin1Char(' ') +
                                         allowances->FieldValue(Fld("Stim_Name")).toString()));
                    Rg(E, row, F, row).NumberFormat(m_money);
                    Num(row, E, allowances->FieldValue(Fld("STIM_SUM")));
                    Num(row, F, allowances->FieldValue(Fld("STIM_PERCENT")));
                }
            } else {
                m_s.SetCell(row, B, rows->FieldValue(Fld("PROF_DEF")).toString());
                m_s.Cells(row, C).NumberFormat(m_money);
                Num(row, C, rows->FieldValue(Fld("STF_VACANCY")));
                if (rows->FieldValue(Fld("PKG_KOD")).toInt64() < 0) Rg(A, row, F, row).Bold();
                else Rg(A, row, F, row).Italic();
            }
        }
        // Borders run from the header through the last row written, allowance rows included.
        Rg(A, 2, F, row).Borders();
        const int last = OrganisationTotal(row + 1, F, true);
        Rg(A, 2, H, last).WrapText();
        m_s.Rows(3, last).AutoFit();
        // a spreadsheet program does not always grow a row for the line breaks of a cell it
        // opens: the rows with several level salaries get the height of their lines
        for (const auto &[r, lines] : m_multiLine) m_s.Rows(r).RowHeight(lines * 12.75 + 2);
        Commission(last + 3, A, D);
    }

    // Each pair holds a sheet row and its number of salary lines.
    std::vector<std::pair<int, int>> m_multiLine;  // rows of the full variant with several salary lines

    static const char *LevelField(int level)
    {
        static const char *const fields[] = {"STF_RATE_BEGIN", "STF_RATE_BEGIN2", "STF_RATE_BEGIN3", "STF_RATE_BEGIN4",
                                             "STF_RATE_END"};
        // The level counts from 0; the fields are the five level salaries in order.
        return fields[level];
    }

    const ReportDataSet &m_data;
    StaffVariant m_variant;
    SheetWriter &m_s;
    QString m_money;
};

// ---- the lists ---------------------------------------------------------------------------------

class ListSheet {
public:
    ListSheet(const ReportDataSet &data, StaffListKind kind, SheetWriter &s)
        : m_data(data), m_kind(kind), m_s(s), m_money(MoneyDisplayFormat())
    {
    }

    void Write()
    {
        ReportDataSource *heading = Require(m_data, StaffSet::ListHeading);
        // The date falls back to today when the heading table has no row.
        QDate date = QDate::currentDate();
        if (heading->RowCount() > 0) {
            heading->SetRow(0);
            date = heading->FieldValue(Fld("DATE_BEGIN")).toDate();
        }
        m_s.SetMargins(50, 10, 25, 25);
        m_s.SetOrientation(Portrait);
        m_s.SetFitToPagesWide(1);
        m_s.SetCell(1, A, date);
        m_s.Cells(1, A).HorizontalAlignment(AlignLeft);
        // m_list must be set before Employees or Vacancies runs, because Text reads its current
        // row.
        m_list = Require(m_data, StaffSet::List);
        if (m_kind == StaffListKind::Employees) Employees();
        else Vacancies();
    }

private:
    SheetRange Rg(int c1, int r1, int c2, int r2) { return SheetRange(&m_s, r1, c1, r2, c2); }

    void Title(int lastCol)
    {
        m_s.SetCell(2, A, StaffListTitle(m_kind));
        Rg(A, 2, lastCol, 2).Merge().Bold().WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
        // a merged cell does not grow with its text: room for two lines
        m_s.Rows(2).RowHeight(32);
    }

    // Reads the current row of m_list, as positioned by the last SetRow.
    QString Text(const char *field) const { return m_list->FieldValue(Fld(field)).toString(); }

    // Rows are grouped as they come: consecutive rows with the same DEP_ID form one department,
    // and consecutive rows with the same PROF_ID form one position inside it. A department that
    // comes again later gets a second heading.
    void Employees()
    {
        m_s.SetColumnWidth(A, 70);
        m_s.SetColumnWidth(B, 10);
        Title(B);
        m_s.SetCell(3, A, "Подразделение/Должность/ФИО");
        m_s.SetRepeatRows(3, 3);
        m_s.SetCell(3, B, "Объем работы по должности");
        Rg(A, 3, B, 3).WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);

        int row = 3;
        Value dep, prof;
        int employees = 0;
        bool open = false;
        // Closes the open position with "Итого занято :" summing its employee lines. Example:
        // three employees on rows 6 to 8 give a total on row 9 that adds rows 6 to 8.
        auto closePosition = [&] {
            if (!open) return;
            ++row;
            m_s.SetCell(row, A, "Итого занято :");
            m_s.Cells(row, A).HorizontalAlignment(AlignRight);
            SumAbove(m_s, row, B, employees);
            m_s.Cells(row, B).Bold();
            open = false;
        };
        for (int r = 0; r < m_list->RowCount(); ++r) {
            m_list->SetRow(r);
            const Value d = m_list->FieldValue(Fld("DEP_ID")), p = m_list->FieldValue(Fld("PROF_ID"));
            // The first row always opens a department, whatever the initial NULL dep would compare
            // as.
            const bool newDepartment = r == 0 || !(d == dep);
            if (newDepartment) {
                closePosition();
                ++row;
                m_s.SetCell(row, A, Text("DEP_DEF"));
                Rg(A, row, B, row).Merge().Bold().WrapText();
                dep = d;
            }
            // A new department always opens a new position, even when PROF_ID equals the previous
            // row's.
            if (newDepartment || !(p == prof)) {
                closePosition();
                ++row;
                m_s.SetCell(row, A, QStringLiteral("    ") + Text("PROF_COD") + QStringLiteral("  ") + Text("PROF_DEF_FULL"));
                const Value units = m_list->FieldValue(Fld("STF_VACANCY"));
                // The position line shows the rates by the schedule; NULL is shown as 0.
                m_s.SetCell(row, B, units.isNull() ? Value(0.0) : units);
                Rg(A, row, B, row).Italic();
                m_s.Cells(row, B).Bold();
                prof = p;
                open = true;
                employees = 0;
            }
            ++row;
            ++employees;
            m_s.SetCell(row, A, QString(16, QLatin1Char(' ')) + Text("EMP_TAB") + QLatin1Char(' ') + Text("EMP_FNAME") +
                                    QLatin1Char(' ') + Text("EMP_NNAME") + QLatin1Char(' ') + Text("EMP_SNAME"));
            const Value held = m_list->FieldValue(Fld("EMPS_QUANTRATE"));
            m_s.SetCell(row, B, held.isNull() ? Value(0.0) : held);
        }
        // The last position is still open after the loop and gets its total here.
        closePosition();
        Rg(A, 3, B, row).Borders();
    }

    // Five columns: code, name, rates by the schedule, rates held, and vacant as a formula.
    // Example: 2.5 by the schedule and 3 held give -0.5.
    void Vacancies()
    {
        m_s.SetColumnWidth(A, 10);
        m_s.SetColumnWidth(B, 55);
        for (int c = C; c <= E; ++c) m_s.SetColumnWidth(c, 9);
        Title(E);
        const char *captions[] = {"Код", "Наименование", "По штатному", "Занято", "Вакантно"};
        for (int c = A; c <= E; ++c) m_s.SetCell(3, c, captions[c - 1]);
        m_s.SetRepeatRows(3, 3);
        Rg(A, 3, E, 3).Bold();

        // Only the by-staff list has department headings; the by-profession list is one flat run
        // of professions.
        const bool departments = m_kind == StaffListKind::VacanciesByStaff;
        int row = 3;
        Value dep;
        for (int r = 0; r < m_list->RowCount(); ++r) {
            m_list->SetRow(r);
            const Value d = m_list->FieldValue(Fld("DEP_ID"));
            if (departments && (r == 0 || !(d == dep))) {
                ++row;
                m_s.SetCell(row, A, Text("DEP_DEF"));
                Rg(A, row, E, row).Merge().Bold();
                dep = d;
            }
            ++row;
            m_s.SetCell(row, A, Text("PROF_COD"));
            m_s.SetCell(row, B, Text("PROF_DEF_FULL"));
            Rg(C, row, E, row).NumberFormat(m_money);
            for (auto [col, field] : {std::pair{C, "STF_VACANCY"}, std::pair{D, "EMPS_QUANTRATE"}}) {
                const Value v = m_list->FieldValue(Fld(field));
                m_s.SetCell(row, col, v.isNull() ? Value(0.0) : v);
            }
            m_s.SetFormulaR1C1(row, E, QStringLiteral("=RC[-2]-RC[-1]"));
        }
        ++row;
        m_s.SetCell(row, B, "Итого");
        // row - 4 counts every row from 4 up to the row above, department headings included; these
        // have nothing in C to E. Example: three rows on 4 to 6 give a total on row 7 that sums 3
        // rows.
        for (int c = C; c <= E; ++c) SumAbove(m_s, row, c, row - 4);
        Rg(C, row, E, row).NumberFormat(m_money);
        Rg(A, row, E, row).Bold();
        Rg(A, 3, E, row).Borders();
    }

    const ReportDataSet &m_data;
    StaffListKind m_kind;
    SheetWriter &m_s;
    QString m_money;
    ReportDataSource *m_list = nullptr;
};

} // namespace

void WriteStaffSheet(const ReportDataSet &data, StaffVariant variant, SheetWriter &sheet)
{
    // A one-use writer object; all its state lives only for this call.
    StaffSheet(data, variant, sheet).Write();
}

void WriteStaffListSheet(const ReportDataSet &data, StaffListKind kind, SheetWriter &sheet)
{
    // A one-use writer object, as for the schedule.
    ListSheet(data, kind, sheet).Write();
}
