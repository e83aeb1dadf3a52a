/*
 * Reads the change journal into operations, each with its changed fields, and turns stored values
 * into the text the journal shows. ReadJournal first checks that the journal tables exist, then
 * loads Names once per call, works out the department's branch and the employees matching the
 * surname, and then runs one query over operations and their rows. That query is ordered by time
 * and operation, so each operation's rows arrive together and are grouped onto the last operation
 * in the result. Show picks each value's formatting by column name, using the dictionaries Names
 * loaded. The remaining functions supply titles, money text and the organisation's department
 * list.
 */
#include "reports/changes/JournalView.h"
#include "db/Money.h"
#include "db/OperationTag.h"
#include "schema/DatabaseSchema.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <set>

namespace {

// Pairs a journal table and column with the label the windows use; JournalColumnTitle scans these
// and falls back to the bare column name for a pair not listed.
struct ColumnTitle {
    const char *table, *column, *title;
};

// Titles as the windows label the fields.
const ColumnTitle kTitles[] = {
    {"EMPLIST", "EMP_TAB", "Табельный номер"}, {"EMPLIST", "EMP_FNAME", "Фамилия"}, {"EMPLIST", "EMP_NNAME", "Имя"},
    {"EMPLIST", "EMP_SNAME", "Отчество"}, {"EMPLIST", "EMP_DSTAGE", "Начало общего стажа"},
    {"EMPLIST", "EMP_DSPECSTAG", "Начало специального стажа"}, {"EMPLIST", "EMP_SEX", "Пол"},
    {"EMPLIST", "DEP_ID_INTERNAL", "Организация"},
    {"EMPSTAF", "EMP_ID", "Работник"}, {"EMPSTAF", "DEP_ID", "Подразделение"}, {"EMPSTAF", "PROF_ID", "Должность"},
    {"EMPSTAF", "QUAL_ID", "Квалификационный уровень"}, {"EMPSTAF", "QUAC_ID", "Категория"},
    {"EMPSTAF", "EMPS_TCAT", "Тарификационная категория"}, {"EMPSTAF", "EMPS_ETKS", "Разряд ЕТКС"},
    {"EMPSTAF", "EMPS_RATE", "Оклад"}, {"EMPSTAF", "EMPS_QUANTRATE", "Ставка"},
    {"EMPSTAF", "EMPS_PERCDED", "Процент снижения"}, {"EMPSTAF", "EMPS_STAGE", "Надбавка за стаж"},
    {"EMPSTAF", "EMPS_SPECSTAG", "Надбавка за специальный стаж"}, {"EMPSTAF", "EMPS_GRADE_COUNTRY", "Сельская надбавка"},
    {"EMPSTAF", "EMPS_BASIC", "Основная должность"}, {"EMPSTAF", "EMPS_TEXT", "Примечание"},
    {"EMPSTAF", "EMPS_DADM", "Дата приёма"}, {"EMPSTAF", "EMPS_DDISM", "Дата увольнения"},
    {"EMPSTAF", "EMPS_DQUAC", "Дата присвоения категории"},
    {"EMPSSTIMULATE", "EMP_ID", "Работник"}, {"EMPSSTIMULATE", "EMPS_ID", "Должность работника"},
    {"EMPSSTIMULATE", "STIM_ID", "Вид доплаты"}, {"EMPSSTIMULATE", "STIM_PERCENT", "Процент доплаты"},
    {"EMPSSTIMULATE", "STIM_SUM", "Сумма доплаты"},
    {"EMPSPEC", "EMP_ID", "Работник"}, {"EMPSPEC", "EMPSS_BEGIN", "Начало перерыва"}, {"EMPSPEC", "EMPSS_END", "Конец перерыва"},
    {"EMPSPEC", "EMPSS_STG_TYPE", "Вид стажа"},
    {"STAFF", "DEP_ID", "Подразделение"}, {"STAFF", "PROF_ID", "Должность"}, {"STAFF", "STF_VACANCY", "Штатных единиц"},
    {"STAFF", "STF_RATE_BEGIN", "Оклад 1"}, {"STAFF", "STF_RATE_BEGIN2", "Оклад 2"}, {"STAFF", "STF_RATE_BEGIN3", "Оклад 3"},
    {"STAFF", "STF_RATE_BEGIN4", "Оклад 4"}, {"STAFF", "STF_RATE_END", "Оклад 5"}, {"STAFF", "STF_RATE_AVERAGE", "Средний оклад"},
    {"STAFF", "STF_PERCENT_BAD", "Процент за вредность"}, {"STAFF", "STF_PERCENT_STAG", "Процент за стаж"},
    {"STAFF", "STF_COUNTRY", "Сельская надбавка"}, {"STAFF", "DEP_ID_INTERNAL", "Организация"},
    {"STAFFSTIMULATE", "STF_ID", "Штатная единица"}, {"STAFFSTIMULATE", "STIM_ID", "Вид доплаты"},
    {"STAFFSTIMULATE", "STIM_PERCENT", "Процент доплаты"}, {"STAFFSTIMULATE", "STIM_SUM", "Сумма доплаты"},
    {"STIMULATE", "STIM_COD", "Код"}, {"STIMULATE", "STIM_NAME", "Наименование"}, {"STIMULATE", "STIM_FLAG", "Признак"},
    {"STIMULATE", "STIM_PRORATE", "Пропорционально ставке"},
    {"STAGE", "TPS_ID", "Тип стажа"}, {"STAGE", "STG_BEGIN", "Стаж с (лет)"}, {"STAGE", "STG_END", "Стаж по (лет)"},
    {"STAGE", "STG_PERCENT", "Процент"},
    {"PROFESSION", "PROF_COD", "Код"}, {"PROFESSION", "PROF_DEF", "Наименование"}, {"PROFESSION", "PROF_DEF_FULL", "Полное наименование"},
    {"PROFESSION", "PKG_ID", "ПКГ"}, {"PROFESSION", "TPS_ID_ORDINARY", "Тип общего стажа"},
    {"PROFESSION", "TPS_ID_SPECIAL", "Тип специального стажа"}, {"PROFESSION", "PROF_DEF_M", "Наименование (м)"},
    {"PROFESSION", "PROF_DEF_W", "Наименование (ж)"}, {"PROFESSION", "DEP_ID_INTERNAL", "Организация"},
    {"CORPORATE", "CORP_PERCENTCOUNTRY", "Процент сельской надбавки"}, {"CORPORATE", "CORP_MROT", "МРОТ"},
    {"CORPORATE", "CORP_ROUND_REDUCT", "Округление"}, {"CORPORATE", "CORP_COUNTRYVACANCY", "Сельская надбавка вакансий"},
    {"CORPORATE", "DEP_ID_INTERNAL", "Организация"},
};

// Matched by column name alone, whatever the table, so STIM_SUM gets money formatting in both
// allowance tables.
const QSet<QString> &MoneyColumns()
{
    static const QSet<QString> s = {"EMPS_RATE", "EMPS_BOFFIN", "EMPS_GRADE_RATE", "EMPS_GRADE_RATE2", "STIM_SUM",
                                    "STF_RATE_BEGIN", "STF_RATE_BEGIN2", "STF_RATE_BEGIN3", "STF_RATE_BEGIN4",
                                    "STF_RATE_END", "STF_RATE_AVERAGE", "CORP_MROT"};
    return s;
}

// Shown as «да» or «нет»; any nonzero integer is «да», and text that does not parse as an integer
// counts as 0 and becomes «нет».
const QSet<QString> &FlagColumns()
{
    static const QSet<QString> s = {"EMPS_STAGE", "EMPS_SPECSTAG", "EMPS_GRADE_COUNTRY", "EMPS_BASIC", "STF_COUNTRY",
                                    "STIM_PRORATE", "CORP_ROUND_REDUCT", "CORP_COUNTRYVACANCY"};
    return s;
}

QString MoneyText(const QString &stored) { return JournalMoneyText(stored); }


// Prints with up to 15 significant digits and no trailing zeros, so "15.000" becomes "15" and
// "0.50" becomes "0.5"; text that is not a number comes back unchanged.
QString NumberText(const QString &stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : stored;
}

// The names the keys stand for, read once per look.
struct Names {
    // One key-to-name table for each kind of key the journal stores; Read fills them and Show
    // reads them.
    QHash<int64_t, QString> departments, professions, kinds, levels, categories, seniorityTypes, employees;

    void Read(Transaction &tr, int org)
    {
        // Binds ORG only when the query uses it, so one helper loads both the organisation's
        // dictionaries and the shared ones; column 0 is the key and column 1 is the trimmed name.
        auto load = [&](QHash<int64_t, QString> &into, const QString &sql) {
            Statement st(tr, sql);
            if (st.HasParam(QStringLiteral("ORG"))) st.Set(QStringLiteral("ORG"), Value(org));
            st.Open();
            while (st.Fetch()) into.insert(st.Get(0).toInt64(), st.Get(1).toString().trimmed());
            st.Close();
        };
        // Code and name joined by a blank, e.g. code "12" and name "Терапия" give "12 Терапия"; a
        // null code adds nothing, and TRIM drops the trailing blank when the name is null.
        load(departments, QStringLiteral("SELECT DEP_ID, TRIM(COALESCE(DEP_KOD || ' ', '') || COALESCE(DEP_DEF, '')) FROM DEPARTMENT "
                                         "WHERE DEP_ID_INTERNAL = :ORG"));
        load(professions, QStringLiteral("SELECT PROF_ID, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG"));
        load(kinds, QStringLiteral("SELECT STIM_ID, COALESCE(STIM_COD || ' ', '') || COALESCE(STIM_NAME, '') FROM STIMULATE"));
        load(levels, QStringLiteral("SELECT QUAL_ID, QUAL_DEF FROM QUALIFICLEVEL"));
        load(categories, QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT"));
        load(seniorityTypes, QStringLiteral("SELECT TPS_ID, TPS_DEF FROM TYPESTAGE WHERE DEP_ID_INTERNAL = :ORG"));
        // Employees are read apart from the other dictionaries because their text is built from
        // three columns by ShortPersonName; the surname filter in ReadJournal matches against this
        // built text.
        Statement st(tr, QStringLiteral("SELECT EMP_ID, EMP_FNAME, EMP_NNAME, EMP_SNAME FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch())
            employees.insert(st.Get(0).toInt64(), ShortPersonName(st.Get(1).toString(), st.Get(2).toString(), st.Get(3).toString()));
        st.Close();
    }

    // Turns stored key text into its name; text that is not an integer, or a key missing from the
    // table (e.g. a deleted department "57"), is returned as stored.
    QString Of(const QHash<int64_t, QString> &h, const QString &stored) const
    {
        bool ok = false;
        const int64_t key = stored.toLongLong(&ok);
        if (!ok) return stored;
        const auto it = h.find(key);
        return it != h.end() ? it.value() : stored;
    }

    // The order of checks matters: money is tested before the generic decimal rule, so "152222.00"
    // gets thousand blanks rather than being shortened to "152222"; a null value gives empty text.
    QString Show(const QString &column, const QString &stored) const
    {
        if (stored.isNull()) return QString();
        if (MoneyColumns().contains(column)) return MoneyText(stored);
        if (FlagColumns().contains(column)) return stored.toInt() ? QStringLiteral("да") : QStringLiteral("нет");
        if (column == "DEP_ID") return Of(departments, stored);
        if (column == "PROF_ID") return Of(professions, stored);
        if (column == "STIM_ID") return Of(kinds, stored);
        if (column == "QUAL_ID") return Of(levels, stored);
        if (column == "QUAC_ID") return Of(categories, stored);
        if (column == "TPS_ID" || column == "TPS_ID_ORDINARY" || column == "TPS_ID_SPECIAL") return Of(seniorityTypes, stored);
        if (column == "EMP_ID") return Of(employees, stored);
        // dates as the program shows them
        if (stored.size() == 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-')) {
            const QDate d = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
            if (d.isValid()) return d.toString(QStringLiteral("dd.MM.yyyy"));
        }
        // Text is treated as a decimal only when it starts with a digit or a minus and contains a
        // point; integers without a point stay as stored.
        if (!stored.isEmpty() && (stored[0].isDigit() || stored[0] == QLatin1Char('-')) && stored.contains(QLatin1Char('.')))
            return NumberText(stored);
        return stored;
    }
};

// Key and link columns of an added or removed row say nothing the row's other lines do not.
bool QuietOnInsertDelete(const QString &table, const QString &column)
{
    static const QSet<QString> keys = {"EMP_ID", "EMPS_ID", "EMPSS_ID", "STF_ID", "STFS_ID", "STIM_ID", "STG_ID",
                                       "PROF_ID", "CORP_ID", "DEP_ID_INTERNAL"};
    // These exceptions keep which allowance or which post a row had, because that is what tells
    // apart the added or removed rows.
    if (table == "EMPSSTIMULATE" && column == "STIM_ID") return false;  // which allowance
    if (table == "STAFFSTIMULATE" && column == "STIM_ID") return false;
    if ((table == "EMPSTAF" || table == "STAFF") && column == "PROF_ID") return false;  // which post
    // Applies only to added and deleted rows; ReadJournal calls this only when the kind is not
    // 'U', so changed key columns are always shown.
    return keys.contains(column);
}

} // namespace

// Text that Money::Parse cannot read is shown as stored.
QString JournalMoneyText(const QString &stored)
{
    const std::optional<Money> m = Money::Parse(stored);
    return m ? JournalMoneyText(*m) : stored;
}

// "152 222.00": the program's money with a blank between thousands
QString JournalMoneyText(Money amount)
{
    QString t = amount.ToString(2);
    const bool negative = t.startsWith(QLatin1Char('-'));
    // The sign is taken off before grouping; otherwise "-123456.00" would become "- 123 456.00",
    // because the loop would also insert a blank at index 1, just after the minus.
    if (negative) t.remove(0, 1);
    // Inserts blanks from the point leftwards, three digits at a time. For "1234567.00" the point
    // is at index 7, so blanks go in at index 4 and then at index 1, giving "1 234 567.00". Going
    // right to left keeps the indices still to come valid.
    for (int i = t.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3) t.insert(i, QLatin1Char(' '));
    return negative ? QLatin1Char('-') + t : t;
}

QString JournalKindText(QChar kind)
{
    if (kind == QLatin1Char('I')) return QStringLiteral("добавление");
    if (kind == QLatin1Char('U')) return QStringLiteral("изменение");
    if (kind == QLatin1Char('D')) return QStringLiteral("удаление");
    // Any letter other than I, U or D gives empty text.
    return QString();
}

QString JournalTableTitle(const QString &table)
{
    static const std::map<QString, QString> titles = {
        {"EMPLIST", "Работник"},           {"EMPSTAF", "Должность работника"}, {"EMPSSTIMULATE", "Доплата работника"},
        {"EMPSPEC", "Перерыв в стаже"},    {"STAFF", "Штатная единица"},       {"STAFFSTIMULATE", "Доплата штатной единицы"},
        {"STIMULATE", "Вид выплаты"},      {"STAGE", "Стажевая группа"},       {"PROFESSION", "Профессия"},
        {"CORPORATE", "Общие настройки"},
    };
    const auto it = titles.find(table);
    // An unknown table is shown under its own name.
    return it != titles.end() ? it->second : table;
}

QString JournalColumnTitle(const QString &table, const QString &column)
{
    for (const ColumnTitle &t : kTitles)
        if (table == QLatin1String(t.table) && column == QLatin1String(t.column)) return QString::fromUtf8(t.title);
    return column;
}

QString NoJournalText()
{
    return QStringLiteral("В базе нет журнала изменений: он добавляется скриптом обновления %1 (программа предлагает это при "
                          "подключении к базе; или \"Обновление структур из скриптов\"). До этого изменения не записываются.")
        .arg(JournalScriptName);
}

// Returns nothing when the database has no journal tables. Otherwise it returns operations from
// newest to oldest; each keeps only the rows that pass the filter, and each row carries its shown
// text.
std::vector<JournalOperation> ReadJournal(Transaction &tr, const JournalFilter &f)
{
    std::vector<JournalOperation> out;
    if (!HasChangeJournal(tr)) return out;
    Names names;
    names.Read(tr, f.organisation);

    // the branch of the department and the employees with a post in it
    QSet<int64_t> branch, branchEmployees;
    if (f.department) {
        // The recursive query collects the department and every descendant through DEP_PARENT. The
        // LEFT JOIN keeps departments that have no posts, and an employee counts if any post of
        // theirs is in the branch.
        Statement st(tr, QStringLiteral("WITH RECURSIVE B AS (SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID = :DEP "
                                        "UNION ALL SELECT D.DEP_ID FROM DEPARTMENT D JOIN B ON D.DEP_PARENT = B.DEP_ID) "
                                        "SELECT B.DEP_ID, S.EMP_ID FROM B LEFT JOIN EMPSTAF S ON S.DEP_ID = B.DEP_ID"));
        st.Set(QStringLiteral("DEP"), Value(f.department));
        st.Open();
        while (st.Fetch()) {
            branch.insert(st.Get(0).toInt64());
            if (!st.Get(1).isNull()) branchEmployees.insert(st.Get(1).toInt64());
        }
        st.Close();
    }
    QSet<int64_t> employees;
    const QString surname = f.employee.trimmed();
    // Matching is a case-insensitive prefix of the short name among the organisation's employees.
    // If no employee matches, the set stays empty and every row is dropped below.
    if (!surname.isEmpty()) {
        for (auto it = names.employees.begin(); it != names.employees.end(); ++it)
            if (it.value().startsWith(surname, Qt::CaseInsensitive)) employees.insert(it.key());
    }

    // The LEFT JOIN keeps operations that have no rows. The organisation, kind and table
    // conditions sit inside the parentheses, so they narrow only the rows; rows with a null
    // JRN_ORG pass for any organisation.
    QString sql = QStringLiteral(
        "SELECT O.JOP_ID, O.JOP_TIME, O.JOP_DESCRIPTION, O.JOP_OUTSIDE, O.JOP_HOST, O.JOP_OSUSER, O.JOP_PROGRAM, "
        "O.JOP_DBUSER, O.JOP_CLIENT_ADDRESS, O.JOP_CLIENT_PROCESS, O.JOP_UNDOES, J.JRN_TABLE, J.JRN_KEY, J.JRN_KIND, "
        "J.JRN_COLUMN, J.JRN_OLD, J.JRN_NEW, J.JRN_EMP, J.JRN_DEP "
        "FROM JOURNAL_OPERATION O LEFT JOIN JOURNAL J ON J.JOP_ID = O.JOP_ID "
        "WHERE O.JOP_TIME >= :T_FROM AND O.JOP_TIME < :T_TO AND (J.JRN_ID IS NULL OR ((J.JRN_ORG = :ORG OR J.JRN_ORG IS NULL)");
    if (!f.kind.isNull()) sql += QStringLiteral(" AND J.JRN_KIND = :KIND");
    if (!f.table.isEmpty()) sql += QStringLiteral(" AND J.JRN_TABLE = :TAB");
    // operations without rows (a purge of the journal) come along while nothing narrows the look
    sql += QStringLiteral(")) ORDER BY O.JOP_TIME DESC, O.JOP_ID DESC, J.JRN_ID");
    const bool narrowed = f.department || !f.employee.trimmed().isEmpty() || !f.kind.isNull() || !f.table.isEmpty();
    std::set<int64_t> rowless;
    Statement st(tr, sql);
    st.Set(QStringLiteral("T_FROM"), Value(QDateTime(f.from, QTime(0, 0))));
    // The upper bound is midnight after the last day, compared with a strict <, so the whole of
    // f.to is included.
    st.Set(QStringLiteral("T_TO"), Value(QDateTime(f.to.addDays(1), QTime(0, 0))));
    st.Set(QStringLiteral("ORG"), Value(f.organisation));
    if (!f.kind.isNull()) st.Set(QStringLiteral("KIND"), Value(QString(f.kind)));
    if (!f.table.isEmpty()) st.Set(QStringLiteral("TAB"), Value(f.table));
    st.Open();
    while (st.Fetch()) {
        const Value emp = st.Get(17), dep = st.Get(18);
        const bool noRow = st.Get(11).isNull();
        if (noRow && narrowed) continue;
        if (f.department && !noRow) {
            // A row with JRN_DEP is judged by the branch. A row without it is judged by whether
            // its employee has a post in the branch, and a row with neither is dropped.
            const bool inBranch = !dep.isNull() ? branch.contains(dep.toInt64()) : !emp.isNull() && branchEmployees.contains(emp.toInt64());
            if (!inBranch) continue;
        }
        if (!surname.isEmpty() && !noRow && (emp.isNull() || !employees.contains(emp.toInt64()))) continue;
        const int64_t id = st.Get(0).toInt64();
        // An operation is opened on its first row that passes the filters, even if that row is
        // later dropped as quiet; such empty operations are removed at the end.
        if (out.empty() || out.back().id != id) {
            JournalOperation op;
            op.id = id;
            op.time = st.Get(1).toDateTime();
            op.description = st.Get(2).toString();
            op.outside = st.Get(3).toInt() != 0;
            QStringList who;
            // Uses the SELECT's column order. For outside operations it takes client process,
            // client address and database user; otherwise it takes host, OS user and program.
            // Empty values are skipped.
            if (op.outside) {
                for (int c : {9, 8, 7})
                    if (!st.Get(c).toString().isEmpty()) who << st.Get(c).toString();
            } else {
                for (int c : {4, 5, 6})
                    if (!st.Get(c).toString().isEmpty()) who << st.Get(c).toString();
            }
            op.who = who.join(QStringLiteral(", "));
            op.undoes = st.Get(10).toInt64();
            out.push_back(std::move(op));
        }
        if (noRow) {
            // Remembered so the final erase keeps rowless operations, which have no changes by
            // nature.
            rowless.insert(id);
            continue;
        }
        JournalChange c;
        c.table = st.Get(11).toString().trimmed();
        c.tableTitle = JournalTableTitle(c.table);
        c.key = st.Get(12).toInt64();
        c.kind = st.Get(13).toString().at(0);
        c.column = st.Get(14).toString().trimmed();
        if (c.kind != QLatin1Char('U') && QuietOnInsertDelete(c.table, c.column)) continue;
        c.columnTitle = JournalColumnTitle(c.table, c.column);
        // A null stored value reaches Show as a null string, so it becomes empty text.
        c.oldText = names.Show(c.column, st.Get(15).isNull() ? QString() : st.Get(15).toString());
        c.newText = names.Show(c.column, st.Get(16).isNull() ? QString() : st.Get(16).toString());
        if (!emp.isNull()) {
            const auto e = names.employees.find(emp.toInt64());
            // An employee not among the organisation's names is shown by id, e.g. «работник 314».
            c.employee = e != names.employees.end() ? e.value() : QStringLiteral("работник %1").arg(emp.toInt64());
        }
        const QString dash = QStringLiteral("—");
        c.text = c.kind == QLatin1Char('U')
                     ? QStringLiteral("%1: %2 → %3").arg(c.columnTitle, c.oldText.isEmpty() ? dash : c.oldText,
                                                         c.newText.isEmpty() ? dash : c.newText)
                 : c.kind == QLatin1Char('I') ? QStringLiteral("%1: %2").arg(c.columnTitle, c.newText)
                                              : QStringLiteral("%1: %2 (удалено)").arg(c.columnTitle, c.oldText);
        out.back().changes.push_back(std::move(c));
    }
    st.Close();
    // an operation whose lines were all left out by the filter or as quiet is not shown
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const JournalOperation &o) { return o.changes.empty() && !rowless.count(o.id); }),
              out.end());
    return out;
}

// Fills the table with the organisation's departments as id, parent and text, sorted by code, name
// and id. The code and a blank come first only when the code is non-empty. The table is left
// positioned on its first row.
void ReadJournalDepartments(Transaction &tr, int organisation, MemTable &into)
{
    into.SetColumns({{"DEP_ID", ColumnType::Key}, {"DEP_PARENT", ColumnType::Integer}, {"DEP_TEXT", ColumnType::Text, 120}});
    into.Open();
    Statement st(tr, QStringLiteral("SELECT DEP_ID, DEP_PARENT, CASE WHEN DEP_KOD IS NOT NULL AND DEP_KOD <> '' THEN DEP_KOD || ' ' "
                                    "ELSE '' END || COALESCE(DEP_DEF, '') FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG "
                                    "ORDER BY DEP_KOD, DEP_DEF, DEP_ID"));
    st.Set(QStringLiteral("ORG"), Value(organisation));
    st.Open();
    while (st.Fetch()) into.AppendValues({st.Get(0), st.Get(1), st.Get(2)});
    st.Close();
    into.First();
}
