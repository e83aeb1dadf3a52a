/*
 * Holds the fixed column list that the template, the export and the load all share, and writes the
 * export and template sheets from it. The export loads the directory names, the allowances by post
 * and the breaks by employee into maps. It then builds one select from the list's card and post
 * keys, writes one sheet row per current post, and puts the allowance groups after the fixed
 * columns. The titles are written last, because the number of allowance groups is known only after
 * all rows are seen. The help sheet explains each column and lists the directory entries a file
 * may name.
 */
#include "personnel/core/EmployeeFile.h"
#include "db/StatementColumns.h"
#include "reports/xlsx/SheetWriter.h"
#include "tariff/Staffing.h"
#include <map>

namespace {
using K = EmployeeFileColumn::Kind;

// The day-first form that the template's explanations give as ДД.ММ.ГГГГ.
QString DateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString CodeAndName(const Value &code, const Value &name)
{
    const QString c = code.isNull() ? QString() : code.toString().trimmed();
    // Gives "code name" when there is a code and the name alone otherwise. Example: code " 01 "
    // and name "Отдел" give "01 Отдел", the combined form the import's Directory also accepts.
    return c.isEmpty() ? name.toString().trimmed() : c + QLatin1Char(' ') + name.toString().trimmed();
}

// Maps each key to its display text. A three-column query goes through CodeAndName; a two-column
// query uses its second column as is. A repeated key keeps the last row fetched.
std::map<int64_t, QString> Names(Transaction &tr, const QString &sql, int org)
{
    std::map<int64_t, QString> out;
    Statement st(tr, sql);
    // ORG is bound only when the SQL names it, so directory queries without an organisation filter
    // pass through the same helper.
    if (st.HasParam(QStringLiteral("ORG"))) st.Set(QStringLiteral("ORG"), Value(org));
    st.Open();
    while (st.Fetch()) out[st.Get(0).toInt64()] = st.ColumnCount() > 2 ? CodeAndName(st.Get(1), st.Get(2)) : st.Get(1).toString();
    return out;
}

void WriteTitles(SheetWriter &sheet, const QStringList &titles)
{
    for (int c = 0; c < int(titles.size()); ++c) {
        sheet.SetCell(1, c + 1, titles[c]);
        // Width is the title length times 0.9 plus 2, held between 10 and 40. Example: a
        // 7-character title gives 8.3, widened to 10; a 60-character title gives 56, cut to 40.
        sheet.SetColumnWidth(c + 1, std::max(10.0, std::min(40.0, titles[c].size() * 0.9 + 2)));
    }
    sheet.Range(QStringLiteral("A1")).Bold();
    // The whole title row is bold, wrapped and top-aligned; long titles wrap within the width set
    // above.
    sheet.Rows(1).Bold().WrapText().VerticalAlignment(SheetCode::AlignTop);
    // Marks row 1 as the row repeated at the top of each printed page.
    sheet.SetRepeatRows(1, 1);
}

QStringList AllTitles(int groups)
{
    QStringList titles;
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) titles << c.title;
    // Example: with 2 groups there are the 26 fixed titles, then six allowance titles in code,
    // percentage, sum order for group 1 and then group 2.
    for (int n = 1; n <= groups; ++n) titles << AllowanceCodeTitle(n) << AllowancePercentTitle(n) << AllowanceSumTitle(n);
    return titles;
}
}

const std::vector<EmployeeFileColumn> &EmployeeFileColumns()
{
    // Built once on first call as a function-local static. The order is both the template's column
    // order and the export's. The first nine entries are card columns and the rest are post
    // columns. Each key other than BREAKS1 and BREAKS2 is used as an EMPLIST or EMPSTAF column
    // name in the export's select and the import's insert, so a new entry must name a real column.
    static const std::vector<EmployeeFileColumn> columns = {
        {"EMP_TAB", "Табельный номер", K::Integer, 0, true,
         "Обязателен. Строки одного работника (по одной на каждую его должность) имеют один табельный номер", "17"},
        {"EMP_FNAME", "Фамилия", K::Text, 50, true, "Обязательна для нового работника", "Иванова"},
        {"EMP_NNAME", "Имя", K::Text, 50, true, "", "Мария"},
        {"EMP_SNAME", "Отчество", K::Text, 50, true, "", "Петровна"},
        {"EMP_SEX", "Пол", K::Sex, 0, true, "М или Ж (пусто - М)", "Ж"},
        {"EMP_DSTAGE", "Дата начала стажа", K::Date, 0, true, "ДД.ММ.ГГГГ", "01.09.2005"},
        {"EMP_DSPECSTAG", "Дата начала спец. стажа", K::Date, 0, true, "ДД.ММ.ГГГГ", "01.09.2007"},
        {"BREAKS1", "Перерывы в стаже", K::Breaks, 0, true,
         "Периоды, не входящие в стаж: С-ПО через точку с запятой", "01.02.2010-31.03.2010"},
        {"BREAKS2", "Перерывы в спец. стаже", K::Breaks, 0, true, "Так же, для специального стажа", ""},
        {"DEP_ID", "Подразделение", K::Department, 0, false,
         "Обязательно. Код или название подразделения из справочника (см. ниже)", "Терапевтическое отделение"},
        {"PROF_ID", "Должность", K::Profession, 0, false,
         "Обязательна. Код или название профессии из справочника (см. ниже)", "Медицинская сестра палатная"},
        {"EMPS_BASIC", "Вид должности", K::PostKind, 0, false, "Основная или Совместитель (пусто - Основная)", "Основная"},
        {"QUAL_ID", "Квалификационный уровень", K::Level, 0, false, "Код или название уровня", "1"},
        {"QUAC_ID", "Категория", K::Category, 0, false, "Квалификационная категория, как в справочнике", "Высшая"},
        {"EMPS_DQUAC", "Дата присвоения категории", K::Date, 0, false, "ДД.ММ.ГГГГ", "15.03.2022"},
        {"EMPS_TCAT", "Специальность, по которой присвоена категория", K::Text, 200, false, "", "Сестринское дело"},
        {"EMPS_ETKS", "Разряд", K::Integer, 0, false, "Разряд ЕТКС, целое число", "9"},
        {"EMPS_QUANTRATE", "Доля ставки", K::Double, 0, false, "Обязательна, больше нуля: 1, 0,5, 0,25", "1"},
        {"EMPS_RATE", "Оклад", K::Money, 0, false, "Рубли с копейками", "27093,00"},
        {"EMPS_STAGE", "Надбавка за стаж", K::Flag, 0, false, "да или нет (пусто - нет)", "да"},
        {"EMPS_SPECSTAG", "Надбавка за спец. стаж", K::Flag, 0, false, "да или нет (пусто - нет)", "нет"},
        {"EMPS_GRADE_COUNTRY", "Повышение за работу на селе", K::Flag, 0, false, "да или нет (пусто - нет)", "нет"},
        {"EMPS_PERCDED", "Процент удержания", K::Double, 0, false, "Число", ""},
        {"EMPS_TEXT", "Дополнительные сведения", K::Text, 200, false, "", ""},
        {"EMPS_DADM", "Дата приёма", K::Date, 0, false, "ДД.ММ.ГГГГ", "01.09.2005"},
        {"EMPS_DDISM", "Дата увольнения", K::Date, 0, false, "ДД.ММ.ГГГГ, пусто - работает", ""},
    };
    // Callers index this vector by position and keep that index in maps, so reordering entries
    // changes the file layout.
    return columns;
}

QString AllowanceCodeTitle(int n) { return QStringLiteral("Надбавка %1: код").arg(n); }
QString AllowancePercentTitle(int n) { return QStringLiteral("Надбавка %1: процент").arg(n); }
QString AllowanceSumTitle(int n) { return QStringLiteral("Надбавка %1: сумма").arg(n); }

QString NormalizedTitle(const QString &title)
{
    // Example: "  Дата  Приёма:* " becomes "дата приема" after blanks are collapsed, the case is
    // lowered, ё is replaced and the trailing ":" and "*" are chopped; the final trim drops a
    // blank left before them.
    QString t = title.simplified().toLower();
    t.replace(QChar(0x0451), QChar(0x0435));  // ё -> е
    while (t.endsWith(QLatin1Char(':')) || t.endsWith(QLatin1Char('*'))) t.chop(1);
    return t.trimmed();
}

QString BreaksText(const std::vector<std::pair<QDate, QDate>> &breaks)
{
    QStringList parts;
    // Each period becomes "from-to"; an empty list gives an empty string, and the cell is then
    // left blank.
    for (const auto &[from, to] : breaks) parts << DateText(from) + QLatin1Char('-') + DateText(to);
    return parts.join(QStringLiteral("; "));
}

EmployeeExportCounts WriteEmployeesSheet(Transaction &tr, int org, const QDate &date, SheetWriter &sheet)
{
    EmployeeExportCounts counts;
    // Departments and professions are keyed with code and name; levels and categories below select
    // two columns and so show only the name.
    const auto departments = Names(tr, QStringLiteral("SELECT DEP_ID, DEP_KOD, DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG"), org);
    const auto professions = Names(tr, QStringLiteral("SELECT PROF_ID, PROF_COD, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG"), org);
    const auto levels = Names(tr, QStringLiteral("SELECT QUAL_ID, QUAL_DEF FROM QUALIFICLEVEL"), org);
    const auto categories = Names(tr, QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT"), org);

    // allowances of the organisation's posts, by post
    std::map<int64_t, std::vector<std::pair<int64_t, std::pair<Value, Value>>>> allowances;
    {
        // Ordered by EMPSS_ID within each post, so the allowance groups of a row appear in the
        // order the allowances were created.
        Statement st(tr, QStringLiteral(
            "SELECT SS.EMPS_ID, ST.STIM_COD, SS.STIM_PERCENT, SS.STIM_SUM FROM EMPSSTIMULATE SS "
            "JOIN STIMULATE ST ON ST.STIM_ID = SS.STIM_ID JOIN EMPSTAF S ON S.EMPS_ID = SS.EMPS_ID "
            "JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG ORDER BY SS.EMPS_ID, SS.EMPSS_ID"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch()) allowances[st.Get(0).toInt64()].push_back({st.Get(1).toInt64(), {st.Get(2), st.Get(3)}});
    }
    // Index 0 holds STG_TYPE 1 and feeds BREAKS1; index 1 holds STG_TYPE 2 and feeds BREAKS2.
    std::map<int64_t, std::vector<std::pair<QDate, QDate>>> breaks[2];
    {
        Statement st(tr, QStringLiteral(
            "SELECT P.EMP_ID, P.EMPSS_STG_TYPE, P.EMPSS_BEGIN, P.EMPSS_END FROM EMPSPEC P JOIN EMPLIST E ON E.EMP_ID = P.EMP_ID "
            "WHERE E.DEP_ID_INTERNAL = :ORG ORDER BY P.EMP_ID, P.EMPSS_STG_TYPE, P.EMPSS_BEGIN"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch()) {
            const int kind = st.Get(1).toInt();
            // Breaks of any other kind are dropped, since the file has no column for them.
            if (kind == 1 || kind == 2) breaks[kind - 1][st.Get(0).toInt64()].push_back({st.Get(2).toDate(), st.Get(3).toDate()});
        }
    }

    QStringList cardColumns, postColumns;
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) {
        // Breaks have no SQL column and are filled from the maps above instead.
        if (c.kind == K::Breaks) continue;
        (c.card ? cardColumns : postColumns) << c.key;
    }
    // The select lists EMP_ID and EMPS_ID, then the card columns from EMPLIST and the post columns
    // from EMPSTAF. It keeps only posts current on the date bound as EMPS_DATA. The sort keeps all
    // posts of one employee adjacent, which the employee count below relies on; EMP_ID still
    // separates two employees who share a personnel number.
    Statement st(tr, QStringLiteral("SELECT E.EMP_ID, S.EMPS_ID, E.") + cardColumns.join(QStringLiteral(", E."))
                         + QStringLiteral(", S.") + postColumns.join(QStringLiteral(", S."))
                         + QStringLiteral(" FROM EMPLIST E JOIN EMPSTAF S ON S.EMP_ID = E.EMP_ID "
                                          "WHERE E.DEP_ID_INTERNAL = :ORG AND ") + CurrentOnDateSql(QStringLiteral("S"))
                         + QStringLiteral(" ORDER BY E.EMP_TAB, E.EMP_ID, S.EMPS_BASIC, S.EMPS_ID"));
    st.Set(QStringLiteral("ORG"), Value(org));
    st.Set(QStringLiteral("EMPS_DATA"), Value(date));
    st.Open();
    std::vector<int> positions;
    // Columns are found by name, not by position, so the order of the select does not matter; -1
    // marks the break columns.
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) positions.push_back(c.kind == K::Breaks ? -1 : RequireColumn(st, c.key));
    const int empCol = RequireColumn(st, QStringLiteral("EMP_ID")), empsCol = RequireColumn(st, QStringLiteral("EMPS_ID"));

    // Row 1 holds the titles, so data starts at row 2. There is always at least one allowance
    // group.
    int row = 1, groups = 1;
    int64_t lastEmployee = -1;
    const int fixed = int(EmployeeFileColumns().size());
    while (st.Fetch()) {
        ++row;
        ++counts.posts;
        const int64_t emp = st.Get(empCol).toInt64();
        // Counts an employee once per run of adjacent rows, which the ORDER BY guarantees.
        const bool firstOfEmployee = emp != lastEmployee;
        if (firstOfEmployee) ++counts.employees;
        lastEmployee = emp;
        for (int i = 0; i < fixed; ++i) {
            const EmployeeFileColumn &c = EmployeeFileColumns()[size_t(i)];
            // the card is written on every row of the employee: a sorted or filtered sheet keeps it
            const Value v = positions[size_t(i)] >= 0 ? st.Get(positions[size_t(i)]) : Value();
            const int col = i + 1;
            switch (c.kind) {
            case K::Breaks: {
                // Breaks are looked up by employee, not by post, so they are repeated on every row
                // of the employee like the card.
                auto it = breaks[c.key == QLatin1String("BREAKS1") ? 0 : 1].find(emp);
                if (it != breaks[c.key == QLatin1String("BREAKS1") ? 0 : 1].end()) sheet.SetCell(row, col, BreaksText(it->second));
                break;
            }
            // An id missing from the directory map still writes a cell, left empty; levels and
            // categories below write nothing in that case.
            case K::Department: if (!v.isNull()) sheet.SetCell(row, col, departments.count(v.toInt64()) ? departments.at(v.toInt64()) : QString()); break;
            case K::Profession: if (!v.isNull()) sheet.SetCell(row, col, professions.count(v.toInt64()) ? professions.at(v.toInt64()) : QString()); break;
            case K::Level: if (!v.isNull() && levels.count(v.toInt64())) sheet.SetCell(row, col, levels.at(v.toInt64())); break;
            case K::Category: if (!v.isNull() && categories.count(v.toInt64())) sheet.SetCell(row, col, categories.at(v.toInt64())); break;
            // 1 gives "Ж"; any other value gives "М", the default the template names for an empty
            // cell.
            case K::Sex: sheet.SetCell(row, col, v.toInt() == 1 ? QStringLiteral("Ж") : QStringLiteral("М")); break;
            // 1 gives "Совместитель"; anything else gives "Основная", as the template explains.
            case K::PostKind: sheet.SetCell(row, col, v.toInt() == 1 ? QStringLiteral("Совместитель") : QStringLiteral("Основная")); break;
            case K::Flag: sheet.SetCell(row, col, v.toBool() ? QStringLiteral("да") : QStringLiteral("нет")); break;
            case K::Date: if (!v.isNull()) sheet.SetCell(row, col, v.toDate()); break;
            case K::Money: if (!v.isNull()) sheet.SetCell(row, col, v.toMoney()); break;
            case K::Double: if (!v.isNull()) sheet.SetCell(row, col, v.toDouble()); break;
            case K::Integer: if (!v.isNull()) sheet.SetCell(row, col, v.toInt64()); break;
            case K::Text: if (!v.isNull()) sheet.SetCell(row, col, v.toString()); break;
            }
        }
        // Allowance group n (from 0) takes columns fixed+1+3n to fixed+3+3n for code, percentage
        // and sum. Example with 26 fixed columns: the first group is columns 27–29 and the second
        // is 30–32.
        auto it = allowances.find(st.Get(empsCol).toInt64());
        if (it == allowances.end()) continue;
        int n = 0;
        for (const auto &[code, amount] : it->second) {
            const int col = fixed + 1 + n * 3;
            sheet.SetCell(row, col, code);
            const Value &percent = amount.first, &sum = amount.second;
            // A sum is written only when it is non-zero.
            const bool hasSum = !sum.isNull() && !sum.toMoney().IsZero();
            if (hasSum) sheet.SetCell(row, col + 2, sum.toMoney());
            // The percentage is written when there is no sum, as 0 if it is NULL, or when it is
            // itself non-zero. Example: percent 0 with sum 500 leaves the percentage cell empty;
            // percent 12 with sum 0 writes 12 and no sum.
            if (!hasSum || (!percent.isNull() && percent.toDouble() != 0)) sheet.SetCell(row, col + 1, percent.isNull() ? 0.0 : percent.toDouble());
            ++n;
            ++counts.allowances;
        }
        // The widest row decides how many groups get titles.
        groups = std::max(groups, n);
    }
    // The titles go in after the rows, once the group count is known; a sheet with no allowances
    // still gets one group's titles.
    WriteTitles(sheet, AllTitles(std::max(groups, 1)));
    return counts;
}

void WriteEmployeeTemplateSheet(SheetWriter &sheet)
{
    // The template has titles only: no data rows and a fixed number of allowance groups.
    WriteTitles(sheet, AllTitles(TemplateAllowanceGroups));
}

// Lays out a title, a blank row and a three-column table header. Then come one row per fixed
// column, three rows for the allowance group, a note, and the directory lists.
void WriteEmployeeTemplateHelpSheet(Transaction &tr, int org, SheetWriter &sheet)
{
    int row = 1;
    sheet.SetCell(row, 1, QStringLiteral("Как заполнить лист «Сотрудники»"));
    sheet.Cells(row, 1).Bold().FontSize(12);
    row += 2;
    sheet.SetCell(row, 1, QStringLiteral("Столбец"));
    sheet.SetCell(row, 2, QStringLiteral("Что в нём"));
    sheet.SetCell(row, 3, QStringLiteral("Пример"));
    sheet.Rows(row).Bold();
    for (const EmployeeFileColumn &c : EmployeeFileColumns()) {
        ++row;
        sheet.SetCell(row, 1, c.title);
        sheet.SetCell(row, 2, c.explanation);
        // An empty example leaves the third cell blank instead of writing an empty string.
        if (!c.example.isEmpty()) sheet.SetCell(row, 3, c.example);
    }
    const QString allowanceLines[3][3] = {
        {QStringLiteral("Надбавка N: код"), QStringLiteral("Код вида выплаты из справочника (110, 210 ...)"), QStringLiteral("110")},
        {QStringLiteral("Надбавка N: процент"), QStringLiteral("Процент от оклада; либо процент, либо сумма"), QStringLiteral("12")},
        {QStringLiteral("Надбавка N: сумма"), QStringLiteral("Сумма в месяц; либо процент, либо сумма"), QString()},
    };
    for (const auto &l : allowanceLines) {
        ++row;
        sheet.SetCell(row, 1, l[0]);
        sheet.SetCell(row, 2, l[1]);
        if (!l[2].isEmpty()) sheet.SetCell(row, 3, l[2]);
    }
    ++row;
    // The bare increment above plus this one leave one blank row before the note.
    sheet.SetCell(++row, 1, QStringLiteral("Одна строка - одна должность работника. Данные работника (фамилия, даты стажа) "
                                           "повторяются на строках его других должностей или остаются пустыми. "
                                           "Столбцы можно переставлять; их узнают по заголовкам."));
    row += 2;
    // The lambda advances the shared row counter for each list: a bold title, an italic code/name
    // header, one row per record, then two blank rows.
    auto list = [&](const QString &title, const QString &sql, bool withOrg) {
        sheet.SetCell(row, 1, title);
        sheet.Rows(row).Bold();
        ++row;
        sheet.SetCell(row, 1, QStringLiteral("Код"));
        sheet.SetCell(row, 2, QStringLiteral("Название"));
        sheet.Rows(row).Italic();
        Statement st(tr, sql);
        if (withOrg) st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch()) {
            ++row;
            sheet.SetCell(row, 1, st.Get(0));
            sheet.SetCell(row, 2, st.Get(1));
        }
        row += 2;
    };
    // DEP_PARENT <> 0 is the same filter the import's LoadOrgData uses, so the list shows exactly
    // the departments a file can match.
    list(QStringLiteral("Подразделения"),
         QStringLiteral("SELECT DEP_KOD, DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT <> 0 ORDER BY DEP_KOD, DEP_DEF"), true);
    list(QStringLiteral("Должности (профессии)"),
         QStringLiteral("SELECT PROF_COD, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG ORDER BY PROF_COD, PROF_DEF"), true);
    // Levels are listed by QUAL_KOD, which the import accepts as their code.
    list(QStringLiteral("Квалификационные уровни"), QStringLiteral("SELECT QUAL_KOD, QUAL_DEF FROM QUALIFICLEVEL ORDER BY QUAL_KOD"), false);
    list(QStringLiteral("Категории"), QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT ORDER BY QUAC_DEF"), false);
    list(QStringLiteral("Виды выплат (коды надбавок)"), QStringLiteral("SELECT STIM_COD, STIM_NAME FROM STIMULATE ORDER BY STIM_COD"), false);
    // Fixed widths for the help sheet: column, explanation and example.
    sheet.SetColumnWidth(1, 40);
    sheet.SetColumnWidth(2, 70);
    sheet.SetColumnWidth(3, 28);
}

QString EmployeeExportFileName(const QDate &date)
{
    // The date in the name uses the same day-first format as the sheet's dates.
    return QStringLiteral("Сотрудники на %1.xlsx").arg(date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString EmployeeTemplateFileName()
{
    return QStringLiteral("Шаблон загрузки сотрудников.xlsx");
}
