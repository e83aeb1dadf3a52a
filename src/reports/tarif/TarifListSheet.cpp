// The tarification list as a spreadsheet: title, two-line header, each row with its allowances
// beside the pay figures, running totals per qualification group, department subtotals with
// their allowance lists, the organisation's total with its breakdown and the commission.
#include "reports/engine/DisplayFormat.h"
#include "reports/tarif/TarifListLayout.h"
#include "reports/tarif/TarifReports.h"
#include "reports/tarif/TarifText.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/TariffSettings.h"
#include <stdexcept>

namespace {
using namespace SheetCode;

// Sheet columns are counted from 1. The list itself fills A to L; only the vertical centring of
// the organisation's total reaches to O.
enum Col { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O };

// Writes the whole list in one pass. m_line is the last sheet row written; every section first
// calls Next() and then writes on that row, so sections stack in call order. Group figures add up
// across data rows until CloseGroup writes and clears them. Write resets none of this state, so
// one instance writes one sheet.
class ListSheet {
public:
    // Keeps references only, so the data set and the sheet must outlive the writer. The money
    // format is fetched once.
    ListSheet(const ReportDataSet &data, SheetWriter &s) : m_data(data), m_s(s), m_money(MoneyDisplayFormat()) {}

    // Writes title and header on rows 1 to 4. It then turns each list row into a data row, a
    // department header or a subtotal, and ends with the organisation's total. Each row is made
    // current before walk.Next() is called, once per row in list order.
    void Write()
    {
        ReportDataSource *corporate = Require(TarifSet::Corporate);
        ReportDataSource *list = Require(TarifSet::List);
        // Title reads the corporate fields from this first row.
        corporate->SetRow(0);

        m_s.SetMargins(50, 10, 25, 25);
        m_s.SetOrientation(Landscape);
        m_s.SetBaseFontSize(8);
        const double widths[] = {10, 10, 7, 10, 20, 5, 10, 20, 5, 10, 10, 15};
        // The index is widths[c - 1] because columns start at 1.
        for (int c = A; c <= L; ++c) m_s.SetColumnWidth(c, widths[c - 1]);

        Title(*corporate);
        Header();
        // The two header rows repeat on every printed page.
        m_s.SetRepeatRows(3, 4);
        // Sections call Next() before writing, so the first list line lands on row 5, where the
        // side frame of OrganisationTotal starts.
        m_line = 4;

        TarifRowAllowances allowances(m_data);
        TarifListWalk walk(*list);
        for (int r = 0; r < list->RowCount(); ++r) {
            list->SetRow(r);
            const TarifListWalk::Step step = walk.Next();
            // A non-data row is a department header when DEP_SHAPKA is 1 and a subtotal otherwise.
            // Only data rows and subtotals close a running group.
            if (step.dataRow) DataRow(*list, step, allowances);
            else if (list->FieldValue(QStringLiteral("DEP_SHAPKA")).toInt64() == 1) DepartmentHeader(*list);
            else Subtotal(*list, step);
        }
        OrganisationTotal();
    }

private:
    ReportDataSource *Require(const char *name) const
    {
        ReportDataSource *s = m_data.Find(QString::fromLatin1(name));
        // A missing set throws invalid_argument naming it, which ends the whole sheet.
        if (!s) throw std::invalid_argument(std::string("no report data set ") + name);
        return s;
    }

    // Takes columns before rows, while SheetRange takes rows first: Rg(A, 2, L, 2) is row 2 from
    // column 1 to 12.
    SheetRange Rg(int c1, int r1, int c2, int r2) { return SheetRange(&m_s, r1, c1, r2, c2); }
    SheetRange Rg(int c1, int c2) { return Rg(c1, m_line, c2, m_line); }
    // Advances first and returns the new line, so a caller can keep that row.
    int Next() { return ++m_line; }

    // A numeric cell is written only when its value is not 0.
    void Num(int row, int col, const Value &v)
    {
        if (!v.isNull() && !IsZeroValue(v)) m_s.SetCell(row, col, v);
    }
    void MoneyCells(int c1, int c2) { Rg(c1, c2).NumberFormat(m_money); }

    void Title(const ReportDataSource &corp)
    {
        // Only forms 1 to 4 get the form number in A1; the summary form 0 leaves A1 empty.
        const int form = int(corp.FieldValue(QStringLiteral("RATL_ID")).toInt64());
        if (form >= 1 && form <= 4) m_s.SetCell(1, A, QStringLiteral("Форма № ") + QString::number(form));
        const QString title = QStringLiteral("Организационно-штатный список работников\n")
                              + corp.FieldValue(QStringLiteral("DEP_DEF")).toString() + QStringLiteral("\nпо состоянию на ")
                              + TarifDateText(corp.FieldValue(QStringLiteral("DATE_BEGIN")).toDate()) + QStringLiteral(" г. \n")
                              + corp.FieldValue(QStringLiteral("RATL_DEF")).toString();
        // The four newline-separated lines are merged over A2:L2 and wrapped, and the row height
        // of 65 gives them room.
        m_s.SetCell(2, A, title);
        Rg(A, 2, L, 2).Merge().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle).WrapText().FontSize(10).Bold();
        m_s.Rows(2).RowHeight(65);
    }

    void Header()
    {
        // Each caption goes into its top-left cell and is merged to (toCol, toRow). The allowance
        // captions span three columns of row 3 with their own row-4 captions below; the other
        // columns span rows 3 and 4.
        struct Caption { int col, row; const char *text; int toCol, toRow; };
        const Caption captions[] = {
            {A, 3, "Оклад в зависимости от квалификационного уровня по ПКГ", A, 4},
            {B, 3, "Оклад специалиста на селе", B, 4},
            {C, 3, "Объем работы по должности (о-основ., с-совм.)", C, 4},
            {D, 3, "Размер оклада, в зависимости от объема работы", D, 4},
            {E, 3, "Компенсационные выплаты за работу с вредными и (или) опасными условиями труда", G, 3},
            {H, 3, "Выплаты стимулирующего характера", J, 3},
            {K, 3, "Итого месячный фонд заработной платы", K, 4},
            {L, 3, "Дополнительные сведения", L, 4},
            {E, 4, "выплата", E, 4}, {F, 4, "%", F, 4}, {G, 4, "Сумма", G, 4},
            {H, 4, "выплата", H, 4}, {I, 4, "%", I, 4}, {J, 4, "Сумма", J, 4},
        };
        for (const Caption &c : captions) {
            m_s.SetCell(c.row, c.col, QString::fromUtf8(c.text));
            Rg(c.col, c.row, c.toCol, c.toRow).Merge();
        }
        Rg(A, 3, L, 4).Borders().WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
        m_s.Rows(3).RowHeight(60);
        m_s.Rows(4).RowHeight(15);
    }

    // Writes the running group as a caption line and a figures line: share in C, E_ITOG1 in D,
    // E_ITOG3 in G, E_ITOG4 plus E_SUM_STAGE in J, and E_ITOG8 in K. Then it clears the sums for
    // the next group.
    void CloseGroup()
    {
        Next();
        m_s.SetCell(m_line, A, QStringLiteral("Итого ") + m_groupDef);
        Rg(A, L).Italic().Bold();
        Next();
        MoneyCells(A, K);
        Num(m_line, C, m_groupShare);
        Num(m_line, D, m_group1);
        Num(m_line, G, m_group3);
        Num(m_line, J, m_group4);
        Num(m_line, K, m_group8);
        Rg(A, L).Italic().Bold();
        m_groupShare = 0;
        m_group1 = m_group3 = m_group4 = m_group8 = ::Money();
    }

    // Closes and opens groups as the walk says, writes a name or continuation line, then the pay
    // line with the allowances beside it, and adds the row to the group sums.
    void DataRow(const ReportDataSource &row, const TarifListWalk::Step &step, const TarifRowAllowances &allowances)
    {
        if (step.closesGroup) CloseGroup();
        if (step.opensGroup) {
            m_groupDef = row.FieldValue(QStringLiteral("PKG_DEF_SHORT")).toString();
            Next();
            m_s.SetCell(m_line, B, m_groupDef);
            Rg(A, L).Bold().Italic().Underline();
        }
        // A continuation line carries only the profession in E. A name line merges the name over
        // A:D and the profession over E:L, with a bottom border on the line above and on itself.
        if (!step.nameLine) {
            Next();
            m_s.SetCell(m_line, E, TarifProfessionLineText(row, false));
            Rg(E, E).Italic();
        } else {
            Rg(A, L).Border(BorderBottom);
            Next();
            m_s.SetCell(m_line, A, TarifNameLineText(row));
            m_s.SetCell(m_line, E, TarifProfessionLineText(row, true));
            Rg(A, D).Merge();
            Rg(A, A).Bold();
            Rg(E, L).Merge().ShrinkToFit();
            Rg(E, E).Italic();
            Rg(A, L).Border(BorderBottom);
        }

        // pay keeps the pay line's row; the allowances start on it and the merges below span from
        // it.
        const int pay = Next();
        MoneyCells(A, K);
        Num(pay, A, row.FieldValue(QStringLiteral("EMPS_RATE")));
        Num(pay, B, row.FieldValue(QStringLiteral("EMPS_RATE_COUNTRY")));
        // The share is written as text, so it is right-aligned to line up with the figures.
        const QString share = TarifShareCellText(row);
        if (!share.isEmpty()) {
            m_s.SetCell(pay, C, share);
            Rg(C, C).HorizontalAlignment(AlignRight);
        }
        Num(pay, D, row.FieldValue(QStringLiteral("E_ITOG1")));
        Num(pay, K, row.FieldValue(QStringLiteral("E_ITOG8")));
        const QString text = row.FieldValue(QStringLiteral("EMPS_TEXT")).toString();
        if (!text.isEmpty()) m_s.SetCell(pay, L, text);

        allowances.Cells(row, m_comp, m_stim);
        // Writes one allowance per line from the pay line down: the name in nameCol, the percent
        // and sum in the next two columns. It returns the last line used, or pay - 1 for an empty
        // list.
        auto put = [&](const std::vector<TarifAllowanceCell> &cells, int nameCol) {
            int line = pay;
            for (const TarifAllowanceCell &c : cells) {
                if (!c.name.isEmpty()) m_s.SetCell(line, nameCol, c.name);
                Rg(nameCol, line, nameCol, line).FontSize(6).WrapText();
                Num(line, nameCol + 1, c.percent);
                Num(line, nameCol + 2, c.amount);
                ++line;
            }
            return line - 1;
        };
        // For pay = 20 with three compensating allowances and one stimulating, the calls return 22
        // and 20, so last = 22. With no allowances both return 19 and last stays 20.
        const int last = std::max({pay, put(m_comp, E), put(m_stim, H)});
        if (last > pay) {
            // Single-value columns are merged down over the allowance lines. MoneyCells covered
            // only the pay line, so the further lines get the money format here.
            for (int c : {A, B, C, D, K, L}) Rg(c, pay, c, last).Merge().VerticalAlignment(AlignTop);
            Rg(L, pay, L, last).WrapText();
            Rg(F, pay, G, last).NumberFormat(m_money);
            Rg(I, pay, J, last).NumberFormat(m_money);
        }
        Rg(A, pay, L, last).Borders();
        m_line = last;

        // The share sums the numeric EMPS_QUANTRATE, not the text shown in C.
        m_groupShare += row.FieldValue(QStringLiteral("EMPS_QUANTRATE")).toDouble();
        m_group1 += row.FieldValue(QStringLiteral("E_ITOG1")).toMoney();
        m_group3 += row.FieldValue(QStringLiteral("E_ITOG3")).toMoney();
        // J's group sum adds E_SUM_STAGE to E_ITOG4.
        m_group4 += row.FieldValue(QStringLiteral("E_ITOG4")).toMoney() + row.FieldValue(QStringLiteral("E_SUM_STAGE")).toMoney();
        m_group8 += row.FieldValue(QStringLiteral("E_ITOG8")).toMoney();
    }

    // Writes the caption in A, on yellow with blue italics, when DEP_CHILD is 1, and in B
    // otherwise, with a bottom border on the line above.
    void DepartmentHeader(const ReportDataSource &row)
    {
        Rg(A, L).Border(BorderBottom);
        Next();
        const QString caption = row.FieldValue(QStringLiteral("EMP_FNAME")).toString();
        if (row.FieldValue(QStringLiteral("DEP_CHILD")).toInt64() == 1) {
            m_s.SetCell(m_line, A, caption);
            Rg(A, L).InteriorColorIndex(ColorYellow).FontColorIndex(ColorBlue).Italic();
        } else {
            m_s.SetCell(m_line, B, caption);
        }
        Rg(A, L).Bold().Underline().FontSize(10).VerticalAlignment(AlignMiddle);
        m_s.Rows(m_line).RowHeight(18);
    }

    // Closes the running group, then writes the department's caption and figures on two lines,
    // followed by its allowance sums; all of them are yellow when DEP_CHILD is 1.
    void Subtotal(const ReportDataSource &row, const TarifListWalk::Step &step)
    {
        if (step.closesGroup) CloseGroup();
        const bool parent = row.FieldValue(QStringLiteral("DEP_CHILD")).toInt64() == 1;
        Next();
        const QString caption = row.FieldValue(QStringLiteral("EMP_FNAME")).toString();
        if (parent) {
            m_s.SetCell(m_line, A, caption);
            Rg(A, L).InteriorColorIndex(ColorYellow).Italic();
        } else {
            m_s.SetCell(m_line, B, caption);
        }
        Rg(A, L).Bold().FontSize(10);

        Next();
        Rg(A, L).Bold().FontSize(10);
        if (parent) Rg(A, L).InteriorColorIndex(ColorYellow).Italic();
        MoneyCells(A, K);
        Num(m_line, C, row.FieldValue(QStringLiteral("EMPS_QUANTRATE")));
        Num(m_line, D, row.FieldValue(QStringLiteral("E_ITOG1")));
        Num(m_line, G, row.FieldValue(QStringLiteral("E_ITOG3")));
        // Unlike CloseGroup, J shows E_ITOG4 without E_SUM_STAGE.
        Num(m_line, J, row.FieldValue(QStringLiteral("E_ITOG4")));
        Num(m_line, K, row.FieldValue(QStringLiteral("E_ITOG8")));
        Rg(A, L).VerticalAlignment(AlignMiddle).Borders();
        Rg(C, K).ShrinkToFit();  // bold figures in a bigger font must not turn into "###"

        const Value dep = row.FieldValue(QStringLiteral("DEP_ID_ITOG"));
        // Without a department key (null or 0), no allowance lines follow.
        if (dep.isNull() || dep.toInt64() == 0) return;
        for (const char *set : {TarifSet::CompensateDep, TarifSet::StimulateDep}) {
            // Both DepartmentSums calls return the same cached map, whose node in m_depSums does
            // not move, so comparing with end() is valid.
            auto it = DepartmentSums(set).find(dep.toInt64());
            if (it == DepartmentSums(set).end()) continue;
            for (const auto &[name, sum] : it->second) {
                Next();
                if (parent) Rg(A, L).InteriorColorIndex(ColorYellow);
                Rg(E, I).Merge().Italic();
                m_s.SetCell(m_line, E, name);
                Num(m_line, J, sum);
                Rg(J, J).NumberFormat(m_money);
                Rg(E, J).Border(BorderBottom);
            }
        }
    }

    // The allowance sums of a department table by department, in table order.
    const std::unordered_map<int64_t, std::vector<std::pair<QString, Value>>> &DepartmentSums(const char *set)
    {
        // Each set is built once on first use. A set missing from the data leaves an empty map
        // that still counts as built.
        auto &cache = m_depSums[set];
        if (cache.built) return cache.rows;
        cache.built = true;
        if (ReportDataSource *s = m_data.Find(QString::fromLatin1(set))) {
            const int dep = s->FieldIndex(QStringLiteral("DEP_ID")), name = s->FieldIndex(QStringLiteral("STIM_NAME")),
                      sum = s->FieldIndex(QStringLiteral("STIM_SUM"));
            for (int r = 0; r < s->RowCount(); ++r) {
                s->SetRow(r);
                // Rows are grouped by DEP_ID; emplace_back keeps table order within a department.
                cache.rows[s->FieldValue(dep).toInt64()].emplace_back(s->FieldValue(name).toString(), s->FieldValue(sum));
            }
        }
        return cache.rows;
    }

    // Writes the total line, the breakdown of the allowance sums, and the group totals that the
    // total line sums by formula. Then it adds the side frame and the commission and sets the
    // print area.
    void OrganisationTotal()
    {
        const int total = Next();
        m_s.SetCell(total, A, QStringLiteral("Итого по организации"));
        MoneyCells(A, L);
        Rg(A, L).Bold().Italic().Underline().FontSize(10);
        m_s.Rows(total).RowHeight(25);
        // The centring covers the total line and the line after it.
        Rg(A, total, O, total + 1).VerticalAlignment(AlignMiddle);

        Next();
        m_s.SetCell(m_line, E, QStringLiteral("в том числе :"));
        for (const char *set : {TarifSet::CompensateItog, TarifSet::StimulateItog}) {
            ReportDataSource *s = m_data.Find(QString::fromLatin1(set));
            if (!s) continue;
            const int name = s->FieldIndex(QStringLiteral("STIM_NAME")), sum = s->FieldIndex(QStringLiteral("STIM_SUM"));
            for (int r = 0; r < s->RowCount(); ++r) {
                s->SetRow(r);
                Next();
                m_s.SetCell(m_line, E, s->FieldValue(name).toString());
                // the organisation's sums are written even when 0
                const Value v = s->FieldValue(sum);
                // A null sum is written as 0.
                m_s.SetCell(m_line, J, v.isNull() ? Value(0.0) : v);
                Rg(J, J).NumberFormat(m_money);
                Rg(E, J).Border(BorderBottom);
            }
        }

        const int first = m_line + 1;
        if (ReportDataSource *groups = m_data.Find(QString::fromLatin1(TarifSet::GroupTotals))) {
            for (int r = 0; r < groups->RowCount(); ++r) {
                groups->SetRow(r);
                Next();
                m_s.SetCell(m_line, B, groups->FieldValue(QStringLiteral("PKG_DEF_SHORT")).toString());
                Rg(A, L).Bold().Italic().FontSize(10);
                Next();
                MoneyCells(A, K);
                Num(m_line, C, groups->FieldValue(QStringLiteral("EMPS_QUANTRATE")));
                Num(m_line, D, groups->FieldValue(QStringLiteral("E_ITOG1")));
                Num(m_line, G, groups->FieldValue(QStringLiteral("E_ITOG3")));
                Num(m_line, J, groups->FieldValue(QStringLiteral("E_ITOG4")));
                Num(m_line, K, groups->FieldValue(QStringLiteral("E_ITOG8")));
                Rg(A, L).Bold().Italic().Underline().FontSize(10);
                Rg(C, K).ShrinkToFit();
            }
        }
        // An empty block sums the empty line that follows it, so the total shows 0.
        const int last = std::max(first, m_line);
        // Offsets count from the total line. With the total on row 100, the breakdown on 101 to
        // 104 and two groups on 105 to 108, the formula is =SUM(R[5]C:R[8]C). Caption lines are
        // empty in these columns.
        const QString formula = QStringLiteral("=SUM(R[%1]C:R[%2]C)").arg(first - total).arg(last - total);
        for (int c : {C, D, G, J, K}) m_s.SetFormulaR1C1(total, c, formula);
        // the organisation's figures are large and printed in a bigger font: they must not turn into "###"
        Rg(C, total, K, total).ShrinkToFit();

        // The frame runs from row 5, the first line below the header, to the last line written.
        Rg(A, 5, A, m_line).Border(BorderLeft);
        Rg(L, 5, L, m_line).Border(BorderRight).WrapText();
        Rg(A, L).Border(BorderBottom);

        // Next() leaves one blank line before the commission lines, with the post in A and the
        // name in J.
        const int frameEnd = m_line;
        Next();
        if (ReportDataSource *com = m_data.Find(QString::fromLatin1(TarifSet::Commission))) {
            for (int r = 0; r < com->RowCount(); ++r) {
                com->SetRow(r);
                Next();
                m_s.SetCell(m_line, A, com->FieldValue(QStringLiteral("COM_POST")).toString());
                m_s.SetCell(m_line, J, com->FieldValue(QStringLiteral("COM_FIO")).toString());
            }
        }
        // the list's twelve columns; the vertical centring of the total reaches beyond them
        m_s.SetPrintArea(1, A, std::max(m_line, frameEnd), L);
    }

    const ReportDataSet &m_data;
    SheetWriter &m_s;
    const QString m_money;
    int m_line = 0;
    QString m_groupDef;
    double m_groupShare = 0;
    ::Money m_group1, m_group3, m_group4, m_group8;
    std::vector<TarifAllowanceCell> m_comp, m_stim;
    // built tells an empty map that has been computed from one that has not been computed yet.
    struct SumCache {
        bool built = false;
        std::unordered_map<int64_t, std::vector<std::pair<QString, Value>>> rows;
    };
    std::map<std::string, SumCache> m_depSums;
};
} // namespace

// Each call uses a fresh ListSheet. An exception from a missing required set passes to the caller.
void WriteTarifListSheet(const ReportDataSet &data, SheetWriter &sheet)
{
    ListSheet(data, sheet).Write();
}
