// The spreadsheets of the seniority list, the next seniority group list and the two employee
// lists, cell by cell as the personnel office knows them.
#include "reports/seniority/SeniorityReports.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/TariffRows.h"
#include "tariff/TariffSettings.h"
#include <algorithm>
#include <stdexcept>

namespace {
using namespace SheetCode;

// Columns are numbered from 1, so A is the first column of the sheet; Widths, Header and FitRows
// all count from A.
enum Col { A = 1, B, C, D, E, F, G, H, I };

// Looks a named data source up in the set. A missing source throws std::invalid_argument with its
// name, so a writer given the wrong set fails before it writes any cell.
ReportDataSource &Require(const ReportDataSet &data, const char *name)
{
    ReportDataSource *s = data.Find(QString::fromLatin1(name));
    if (!s) throw std::invalid_argument(std::string("no report data set ") + name);
    return *s;
}

Value Field(const ReportDataSource &s, const char *name) { return s.FieldValue(QString::fromLatin1(name)); }

// A null value gives an empty string, so a missing date leaves a blank in the heading text.
QString DateText(const Value &v) { return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy")); }

// Joins EMP_FNAME, EMP_NNAME and EMP_SNAME with single spaces in that order; an empty part still
// keeps its separating space.
QString FullName(const ReportDataSource &s)
{
    return Field(s, "EMP_FNAME").toString() + QLatin1Char(' ') + Field(s, "EMP_NNAME").toString() + QLatin1Char(' ')
           + Field(s, "EMP_SNAME").toString();
}

// Takes columns before rows and passes them to SheetRange in the order r1, c1, r2, c2, so Rg(s, A,
// 2, F, 2) covers cells A2 to F2.
SheetRange Rg(SheetWriter &s, int c1, int r1, int c2, int r2) { return SheetRange(&s, r1, c1, r2, c2); }

// Sets the widths of consecutive columns starting at A. Each sheet repeats the same list in its
// FitRows call, and the two lists must agree for the row heights to match the columns.
void Widths(SheetWriter &s, std::initializer_list<double> widths)
{
    int c = A;
    for (double w : widths) s.SetColumnWidth(c++, w);
}

// Lines a wrapped text takes in a column of `width` characters of the default font, words
// kept whole.
int WrappedLines(const QString &text, double width, double fontSize)
{
    // characters of the sheet's font per unit of column width (the unit is a digit of the
    // 11 pt default font; Cyrillic letters are a little wider than digits)
    const int perLine = std::max(1, int(width * 1.3 * 10.0 / fontSize));
    // Example: width 21 at font 8 gives perLine = int(21 × 1.3 × 10 / 8) = 34 characters. Each
    // paragraph split on a newline starts a new line of its own.
    int lines = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        int used = 0;
        ++lines;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // need is the length the current line would have with this word added after a space;
            // the first word on a line needs no space.
            const int need = used == 0 ? int(word.size()) : used + 1 + int(word.size());
            // A word that does not fit moves to a new line. If the line is still empty, the word
            // stays where it is and the loop below breaks it.
            if (used > 0 && need > perLine) {
                ++lines;
                used = int(word.size());
            } else {
                used = need;
            }
            // Example: a 40-character word in a 34-character line leaves used = 40, so one more
            // line is counted and used drops to 6.
            while (used > perLine) {  // a word longer than the column breaks inside
                ++lines;
                used -= perLine;
            }
        }
    }
    // At least one line is always returned.
    return std::max(1, lines);
}

// Rows of wrapped text get the height their tallest cell needs: a spreadsheet program does not
// grow the rows of a file it opens, and the texts would run into the next rows.
void FitRows(SheetWriter &s, int first, int last, std::initializer_list<double> widths, double fontSize)
{
    // Only text cells are measured. A row whose tallest text needs one line keeps its default
    // height.
    for (int r = first; r <= last; ++r) {
        int lines = 1;
        int c = A;
        for (double w : widths) {
            const SheetCell *cell = s.Cell(r, c++);
            if (cell && cell->kind == SheetCell::Kind::Text) lines = std::max(lines, WrappedLines(cell->text, w, fontSize));
        }
        // The height is lines × (1.25 × font size + 0.5), plus 2. For font 8 and three lines this
        // gives 3 × 10.5 + 2 = 33.5.
        if (lines > 1) s.SetRowHeight(r, lines * (fontSize * 1.25 + 0.5) + 2);
    }
}

// Writes the captions from column A to the right. The captions are UTF-8 literals, so they go
// through fromUtf8, while field names go through fromLatin1.
void Header(SheetWriter &s, int row, std::initializer_list<const char *> captions)
{
    int c = A;
    for (const char *t : captions) s.SetCell(row, c++, QString::fromUtf8(t));
}
} // namespace

// Writes the seniority list in this order: the organisation name, a centred title with the date, a
// header row repeated on each printed page, then the rows, with a merged bold caption row before
// each RATL_ID group.
void WriteSeniorityListSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &corp = Require(data, SenioritySet::Corporate);
    ReportDataSource &list = Require(data, SenioritySet::Stage);
    // Moves the corporate source to its first row so that Field reads the heading values from that
    // row.
    corp.SetRow(0);
    s.SetMargins(50, 10, 25, 25);
    Widths(s, {7, 21, 21, 21, 10, 10});
    s.SetBaseFontSize(8);
    s.SetCell(1, A, Field(corp, "DEP_DEF").toString());
    s.SetCell(2, A, QStringLiteral("Выслуга лет по состоянию на ") + DateText(Field(corp, "DATE_BEGIN")) + QStringLiteral(" г."));
    Rg(s, A, 2, F, 2).Merge().HorizontalAlignment(AlignCenter).Bold();
    s.SetRepeatRows(3, 3);
    Header(s, 3, {"Таб. N", "ФИО", "Подразделение", "Должность", "Выслуга лет", "Спец.Выслуга лет"});
    Rg(s, A, 3, F, 3).WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
    int line = 3;
    // A group caption is written only where RATL_ID changes between consecutive rows, so the order
    // of the data decides the grouping. Because previous starts at 0, a first row whose RATL_ID is
    // 0 gets no caption.
    int64_t previous = 0;
    for (int r = 0; r < list.RowCount(); ++r) {
        list.SetRow(r);
        const int64_t ratl = Field(list, "RATL_ID").toInt64();
        if (ratl != previous) {
            ++line;
            s.SetCell(line, A, QStringLiteral("Список ") + QString::number(ratl));
            Rg(s, A, line, F, line).Merge().Bold();
            previous = ratl;
        }
        ++line;
        // The personnel number is written as the field's Value rather than converted to text.
        s.SetCell(line, A, Field(list, "EMP_TAB"));
        s.SetCell(line, B, FullName(list));
        s.SetCell(line, C, Field(list, "DEP_DEF").toString());
        s.SetCell(line, D, Field(list, "PROF_DEF").toString());
        s.SetCell(line, E, Field(list, "STAGE_TEXT").toString());
        s.SetCell(line, F, Field(list, "SPECSTAGE_TEXT").toString());
        Rg(s, E, line, F, line).HorizontalAlignment(AlignCenter);
    }
    // Borders and wrapping cover the header, every group row and every data row. With an empty
    // list, line stays 3 and only the header is framed.
    Rg(s, A, 3, F, line).Borders(LineContinuous).WrapText();
    // Row heights are fitted only after all cells are written, because FitRows reads the cells
    // back. The widths and font size repeat the ones set above.
    FitRows(s, 3, line, {7, 21, 21, 21, 10, 10}, 8);
    s.SetFitToPagesWide(1);
}

// Writes the next group list: one bold, wrapped title giving the period from DATE_BEGIN to
// DATE_END, a repeated header on row 2, then one row per employee.
void WriteNextGroupSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &corp = Require(data, SenioritySet::Corporate);
    ReportDataSource &list = Require(data, SenioritySet::NextStage);
    corp.SetRow(0);
    s.SetMargins(50, 10, 25, 25);
    Widths(s, {10, 30, 10, 9, 12, 9});
    s.SetCell(1, A, QStringLiteral("Список работников, перешедших в следующую стажевую группу\nза период с ")
                        + DateText(Field(corp, "DATE_BEGIN")) + QStringLiteral(" по ") + DateText(Field(corp, "DATE_END")));
    // Row 1 gets a fixed height to hold the two lines of the title; FitRows does not cover it.
    s.Rows(1).RowHeight(32);
    // wrapped, so that the line break shows
    Rg(s, A, 1, F, 1).Merge().HorizontalAlignment(AlignCenter).Bold().WrapText();
    s.SetRepeatRows(2, 2);
    Header(s, 2, {"Таб. N", "ФИО", "Начало стажа", "Стажевая группа", "Вид стажа", "Процент"});
    Rg(s, A, 2, F, 2).WrapText().HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
    const QString money = MoneyDisplayFormat();
    int line = 2;
    for (int r = 0; r < list.RowCount(); ++r) {
        list.SetRow(r);
        ++line;
        s.SetCell(line, A, Field(list, "EMP_TAB"));
        s.SetCell(line, B, Field(list, "FIO").toString());
        s.SetCell(line, C, Field(list, "DATA_GTAGE_BEGIN"));
        // The cell is formatted as text (@) before the joined STAGE_BEGIN - STAGE_END string is
        // written, so the spreadsheet program keeps the string as written.
        s.Cells(line, D).NumberFormat(QStringLiteral("@"));
        s.SetCell(line, D, Field(list, "STAGE_BEGIN").toString() + QStringLiteral(" - ") + Field(list, "STAGE_END").toString());
        s.Cells(line, D).HorizontalAlignment(AlignCenter);
        s.SetCell(line, E, Field(list, "TYPE_STAGE").toString());
        // The percent keeps its Value type and gets the money display format from the tariff
        // settings.
        s.SetCell(line, F, Field(list, "PERCENT"));
        s.Cells(line, F).NumberFormat(money);
    }
    Rg(s, A, 2, F, line).Borders(LineContinuous);
    // Only the header row is fitted. The data rows keep their default height, since this sheet
    // does not set wrapping on them.
    FitRows(s, 2, 2, {10, 30, 10, 9, 12, 9}, 10);
    s.SetFitToPagesWide(1);
}

// Writes the employee list by post in portrait orientation: the organisation name, a bold centred
// title with the date, a repeated header, then one row per assignment.
void WriteEmpByPostSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &corp = Require(data, SenioritySet::Corporate);
    ReportDataSource &list = Require(data, SenioritySet::EmpListRep);
    corp.SetRow(0);
    s.SetMargins(50, 10, 25, 25);
    s.SetOrientation(Portrait);
    Widths(s, {6, 19, 19, 19, 19, 10});
    s.SetBaseFontSize(8);
    s.SetCell(1, A, Field(corp, "DEP_DEF").toString());
    s.SetCell(2, A, QStringLiteral("Список сотрудников по состоянию на ") + DateText(Field(corp, "DATE_BEGIN")));
    Rg(s, A, 2, E, 2).Merge();
    s.Rows(2).HorizontalAlignment(AlignCenter).Bold();
    s.SetRepeatRows(3, 3);
    Header(s, 3, {"Таб.N", "ФИО", "Подразделение", "Должность", "Квалификационный уровень", "Дата приема на работу"});
    s.Rows(3).HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
    int line = 3;
    for (int r = 0; r < list.RowCount(); ++r) {
        list.SetRow(r);
        ++line;
        s.SetCell(line, A, Field(list, "EMP_TAB"));
        s.SetCell(line, B, FullName(list));
        s.SetCell(line, C, Field(list, "DEP_DEF").toString());
        s.SetCell(line, D, Field(list, "PROF_DEF").toString());
        s.SetCell(line, E, Field(list, "QUAL_DEF").toString());
        // The hire date gets a suffix from EMPS_BASIC: (С) when FlagSet is true, otherwise (О). A
        // null date leaves only the suffix.
        s.SetCell(line, F, DateText(Field(list, "EMPS_DADM"))
                               + (FlagSet(Field(list, "EMPS_BASIC")) ? QStringLiteral("(С)") : QStringLiteral("(О)")));
    }
    Rg(s, A, 3, F, line).Borders(LineContinuous).WrapText();
    // Top alignment is set only when the list gave at least one row; with no rows, line is still
    // 3.
    if (line >= 4) s.Rows(4, line).VerticalAlignment(AlignTop);
    FitRows(s, 3, line, {6, 19, 19, 19, 19, 10}, 8);
    s.SetFitToPagesWide(1);
}

// Writes the list by filter in landscape orientation over nine columns, from the rows held in the
// EmpListQ source.
void WriteEmpFilterSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &corp = Require(data, SenioritySet::Corporate);
    ReportDataSource &list = Require(data, SenioritySet::EmpListQ);
    corp.SetRow(0);
    s.SetMargins(50, 10, 25, 25);
    s.SetOrientation(Landscape);
    Widths(s, {6, 28, 27, 15, 9, 19, 17, 9, 4});
    s.SetBaseFontSize(8);
    s.SetCell(1, A, Field(corp, "DEP_DEF").toString());
    Rg(s, A, 1, I, 1).Merge();
    s.Rows(1).HorizontalAlignment(AlignCenter).Bold();
    s.SetRepeatRows(2, 2);
    Header(s, 2, {"Таб.N", "ФИО", "Должность", "Квалификационная категория", "Дата присвоения", "Доп. информация",
                  "Квалификационный уровень", "Оклад", "Доля ставки"});
    s.Rows(2).HorizontalAlignment(AlignCenter).VerticalAlignment(AlignMiddle);
    const QString money = MoneyDisplayFormat();
    int line = 2;
    for (int r = 0; r < list.RowCount(); ++r) {
        list.SetRow(r);
        ++line;
        s.SetCell(line, A, Field(list, "EMP_TAB"));
        s.SetCell(line, B, FullName(list));
        // an employee without a post (the organisation's node lists them too) has no kind of job
        if (!Field(list, "EMPS_ID").isNull())
            s.SetCell(line, C, Field(list, "PROF_DEF").toString()
                                   + (FlagSet(Field(list, "EMPS_BASIC")) ? QStringLiteral(" (Совместитель)")
                                                                         : QStringLiteral(" (Основная)")));
        s.SetCell(line, D, Field(list, "QUAC_DEF").toString());
        // The date is written only when it is present. The rate and the share are written only
        // when present and non-zero, so a missing or zero value shows as a blank cell.
        if (!Field(list, "EMPS_DQUAC").isNull()) s.SetCell(line, E, Field(list, "EMPS_DQUAC"));
        s.SetCell(line, F, Field(list, "EMPS_TCAT").toString());
        s.SetCell(line, G, Field(list, "QUAL_DEF").toString());
        const Value rate = Field(list, "EMPS_RATE"), share = Field(list, "EMPS_QUANTRATE");
        if (!rate.isNull() && !rate.toMoney().IsZero()) s.SetCell(line, H, rate);
        if (!share.isNull() && share.toDouble() != 0) s.SetCell(line, I, share);
        Rg(s, H, line, I, line).NumberFormat(money);
    }
    Rg(s, A, 2, I, line).Borders(LineContinuous).WrapText();
    if (line >= 3) s.Rows(3, line).VerticalAlignment(AlignTop);
    // The widths given here must stay equal to the nine widths set at the top of this function.
    FitRows(s, 2, line, {6, 28, 27, 15, 9, 19, 17, 9, 4}, 8);
    s.SetFitToPagesWide(1);
}
