// The employee's tarification card as a spreadsheet (portrait, the sheet's default font).
#include "reports/engine/DisplayFormat.h"
#include "reports/tarif/TarifReports.h"
#include "reports/tarif/TarifText.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/TariffSettings.h"
#include <stdexcept>

namespace {
using namespace SheetCode;
// Columns are numbered from 1, so column c reads its width from widths[c - 1].
enum Col { A = 1, B, C, D, E, F, G, H, I, J };

// Lays out one card from the report data set, top to bottom. The corporate row gives the heading,
// and the card row fills the fixed block up to sheet row 17. The optional allowance set adds a
// table below that, and the optional commission set adds signature lines at the end. `last`
// carries the row where the allowance block ended, so the pay and signature rows shift down with
// it.
class CardSheet {
public:
    CardSheet(const ReportDataSet &data, SheetWriter &s) : m_data(data), m_s(s), m_money(MoneyDisplayFormat()) {}

    void Write()
    {
        ReportDataSource *corp = m_data.Find(QString::fromLatin1(TarifSet::Corporate));
        ReportDataSource *card = m_data.Find(QString::fromLatin1(TarifSet::Card));
        // Both sources must exist and the card must have a row. Otherwise nothing is written and
        // the caller gets std::invalid_argument.
        if (!corp || !card || card->RowCount() == 0) throw std::invalid_argument("no card row to write");
        corp->SetRow(0);
        card->SetRow(0);
        // Reads a field of the card's current row, which stays row 0 throughout.
        auto f = [&](const char *name) { return card->FieldValue(QString::fromLatin1(name)); };

        m_s.SetMargins(50, 10, 25, 25);
        m_s.SetOrientation(Portrait);
        // One width per column A to J, in order.
        const double widths[] = {6, 6, 6, 10, 10, 6, 8, 10, 13, 13};
        for (int c = A; c <= J; ++c) m_s.SetColumnWidth(c, widths[c - 1]);

        m_s.SetCell(1, A, corp->FieldValue(QStringLiteral("DEP_DEF")).toString());
        m_s.SetCell(3, A, QStringLiteral("Тарификационная карточка"));
        // Rg takes column, row, column, row and hands SheetRange the row-first order it expects.
        Rg(A, 3, J, 3).Merge().HorizontalAlignment(AlignCenter).Bold();
        m_s.SetCell(4, A, QStringLiteral("по состоянию на ") + TarifDateText(corp->FieldValue(QStringLiteral("DATE_BEGIN")).toDate()));
        Rg(A, 4, J, 4).Merge().HorizontalAlignment(AlignCenter);

        m_s.SetCell(6, A, QStringLiteral("Таб. N"));
        m_s.SetCell(6, B, f("EMP_TAB"));
        Rg(B, 6, B, 6).Bold().HorizontalAlignment(AlignCenter).Underline();
        m_s.SetCell(6, C, QStringLiteral("ФИО"));
        m_s.SetCell(6, D, f("EMP_FNAME").toString() + QLatin1Char(' ') + f("EMP_NNAME").toString() + QLatin1Char(' ')
                              + f("EMP_SNAME").toString());
        Rg(D, 6, D, 6).Bold().Underline();

        Label(8, "Дата начала стажа :", C);
        if (!f("EMP_DSTAGE").isNull()) m_s.SetCell(8, D, f("EMP_DSTAGE").toDate());
        Rg(D, 8, D, 8).HorizontalAlignment(AlignCenter).Underline();
        m_s.SetCell(8, F, QStringLiteral("Дата начала спец.стажа :"));
        if (!f("EMP_DSPECSTAG").isNull()) m_s.SetCell(8, I, f("EMP_DSPECSTAG").toDate());
        Rg(I, 8, I, 8).HorizontalAlignment(AlignCenter).Underline();

        Label(9, "Подразделение :", C);
        m_s.SetCell(9, D, f("DEP_DEF").toString());
        Rg(D, 9, D, 9).Underline();

        Label(10, "Должность :", C);
        m_s.SetCell(10, D, f("PROF_COD").toString() + QLatin1Char(' ') + f("PROF_DEF_FULL").toString()
                               + (f("EMPS_BASIC").toInt64() == 1 ? QStringLiteral(" (Совместитель)") : QStringLiteral(" (Основная)")));
        Rg(D, 10, D, 10).Underline();

        Label(11, "Квалификационный уровень :", D);
        m_s.SetCell(11, E, f("QUAL_DEF").toString());
        Rg(E, 11, E, 11).Underline();

        Label(12, "Категория :", B);
        m_s.SetCell(12, D, f("EMPS_TCAT").toString());
        // The category text is merged across D to J and wrapped so that long text fits the 40-high
        // row set below.
        Rg(D, 12, J, 12).Merge().WrapText();
        Rg(D, 12, D, 12).Underline();
        Rg(A, 12, J, 12).VerticalAlignment(AlignTop);
        m_s.Rows(12).RowHeight(40);

        m_s.SetCell(13, A, QStringLiteral("Оклад :"));
        // The salary is written even when it is zero; the other amounts of the card are left blank
        // when zero or null.
        Num(13, B, f("EMPS_RATE"), true);
        Rg(B, 13, C, 13).Merge().NumberFormat(m_money).HorizontalAlignment(AlignCenter).Underline();
        m_s.SetCell(13, D, QStringLiteral("Повышение за работу на селе :"));
        Rg(D, 13, F, 13).Merge();
        Num(13, H, f("EMPS_RATE_COUNTRY"));
        Rg(H, 13, H, 13).NumberFormat(m_money).HorizontalAlignment(AlignCenter).Underline();

        Label(14, "Объем работы по должности :", D);
        Num(14, E, f("EMPS_QUANTRATE"));
        Rg(E, 14, E, 14).NumberFormat(m_money).HorizontalAlignment(AlignCenter).Underline();

        Label(16, "Итого размер оклада в зависимости от объема работ :", G);
        Num(16, H, f("E_ITOG1"));
        Rg(H, 16, H, 16).NumberFormat(m_money).HorizontalAlignment(AlignCenter).Underline();
        Rg(A, 16, J, 16).Bold();

        Label(17, "Надбавка за выслугу лет :", C);
        const double percent = f("E_PERCENT_STAGE").toDouble();
        // The seniority line is filled only for a non-zero percent. For example, 15 prints as
        // "15.00% (" followed by the money text of E_SUM_STAGE and ")".
        if (percent != 0)
            m_s.SetCell(17, D, QString::number(percent, 'f', 2) + QStringLiteral("% (")
                                   + MoneyDisplayText(f("E_SUM_STAGE").toMoney()) + QLatin1Char(')'));
        Rg(D, 17, D, 17).Underline();

        // Without allowances this stays 17, so the monthly pay lands on row 19.
        int last = 17;
        ReportDataSource *al = m_data.Find(QString::fromLatin1(TarifSet::CardAllowances));
        if (al && al->RowCount() > 0) {
            const int n = al->RowCount();
            // With n allowances the title is on row 19, the header on 20, the allowances on rows
            // 21 to 20 + n and the total on 21 + n. For example, n = 3 puts the total on 24 and
            // the pay on 26.
            const int title = last + 2, header = title + 1;
            m_s.SetCell(title, A, QStringLiteral("Выплаты компенсационного и стимулирующего характера"));
            Rg(A, title, J, title).Merge().HorizontalAlignment(AlignCenter).Bold();
            m_s.SetCell(header, A, QStringLiteral("Код"));
            m_s.SetCell(header, B, QStringLiteral("Наименование"));
            Rg(B, header, G, header).Merge();
            m_s.SetCell(header, H, QStringLiteral("%"));
            m_s.SetCell(header, I, QStringLiteral("Сумма"));
            m_s.SetCell(header, J, QStringLiteral("Итого"));
            Rg(A, header, J, header).HorizontalAlignment(AlignCenter);
            for (int r = 0; r < n; ++r) {
                al->SetRow(r);
                const int line = header + 1 + r;
                m_s.SetCell(line, A, al->FieldValue(QStringLiteral("STIM_COD")));
                m_s.SetCell(line, B, al->FieldValue(QStringLiteral("STIM_NAME")).toString());
                Rg(B, line, G, line).Merge();
                Num(line, H, al->FieldValue(QStringLiteral("STIM_PERCENT")));
                Num(line, I, al->FieldValue(QStringLiteral("STIM_SUM")));
                // The amount is always written, zero included, so that every allowance line has a
                // cell in the column J sum.
                m_s.SetCell(line, J, al->FieldValue(QStringLiteral("STIM_AMOUNT")).toDouble());
                Rg(H, line, J, line).NumberFormat(m_money);
            }
            const int lastAllowance = header + n;
            Rg(B, header, G, lastAllowance).WrapText();
            Rg(A, header, J, lastAllowance).Borders();
            last = lastAllowance + 1;
            m_s.SetCell(last, I, QStringLiteral("Всего :"));
            // The relative range covers the n rows straight above in the same column. For example,
            // for n = 3 on row 24 it sums J21 to J23.
            m_s.SetFormulaR1C1(last, J, QStringLiteral("=SUM(R[-%1]C:R[-1]C)").arg(n));
            Rg(J, last, J, last).NumberFormat(m_money);
            Rg(A, last, J, last).Bold();
        }

        // One empty row separates the pay line from whatever came before it.
        const int pay = last + 2;
        m_s.SetCell(pay, A, QStringLiteral("Месячный фонд заработной платы :"));
        m_s.SetCell(pay, F, f("E_ITOG8"));
        Rg(F, pay, G, pay).Merge().NumberFormat(m_money).Underline();
        Rg(A, pay, J, pay).Bold();

        const int info = pay + 2;
        m_s.SetCell(info, A, QStringLiteral("Дополнительные сведения :"));
        m_s.SetCell(info, E, f("EMPS_TEXT").toString());
        Rg(E, info, J, info).Merge().WrapText();
        Rg(E, info, E, info).Underline();
        Rg(A, info, J, info).VerticalAlignment(AlignTop);
        m_s.Rows(info).RowHeight(40);

        // signed by the commission, as the list is: one empty line, then a line per member
        int line = info + 1;
        // Without a commission set the card simply ends after the additional information row.
        if (ReportDataSource *com = m_data.Find(QString::fromLatin1(TarifSet::Commission))) {
            for (int r = 0; r < com->RowCount(); ++r) {
                com->SetRow(r);
                // The line is advanced before each write, so the first member lands on info + 2
                // and one row stays empty.
                ++line;
                m_s.SetCell(line, A, com->FieldValue(QStringLiteral("COM_POST")).toString());
                m_s.SetCell(line, H, com->FieldValue(QStringLiteral("COM_FIO")).toString());
            }
        }
    }

private:
    // Callers write column before row here; SheetRange itself takes row first.
    SheetRange Rg(int c1, int r1, int c2, int r2) { return SheetRange(&m_s, r1, c1, r2, c2); }
    void Label(int row, const char *text, int toCol)
    {
        m_s.SetCell(row, A, QString::fromUtf8(text));
        Rg(A, row, toCol, row).Merge().ShrinkToFit();  // a label longer than its cells stays readable
    }
    // A null value is never written. A zero is written only when evenZero is set.
    void Num(int row, int col, const Value &v, bool evenZero = false)
    {
        if (!v.isNull() && (evenZero || !IsZeroValue(v))) m_s.SetCell(row, col, v);
    }

    const ReportDataSet &m_data;
    SheetWriter &m_s;
    const QString m_money;
};
} // namespace

// Entry point for writing the card sheet. It propagates the std::invalid_argument that Write
// throws when the card row is missing.
void WriteTarifCardSheet(const ReportDataSet &data, SheetWriter &sheet)
{
    CardSheet(data, sheet).Write();
}
