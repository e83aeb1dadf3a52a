/*
 * Turns a table file into an ImportPlan without writing anything. It finds the header row and maps
 * the columns, then loads the organisation's directories, employees, posts and staff units. Each
 * row is parsed into card, post, allowance and break values, and every refusal is recorded against
 * its row. Rows with the same personnel number are merged into one employee. The staff schedule's
 * vacancy rule is checked, the problems are sorted and the totals counted. WriteEmployeeImport
 * takes a plan with no errors and, in one write scope, creates the missing departments and
 * professions, reserves blocks of keys, inserts or updates employees, breaks, posts and
 * allowances, and commits.
 */
#include "personnel/core/EmployeeImport.h"
#include "db/StatementColumns.h"
#include "db/WriteScope.h"
#include "personnel/FieldInput.h"
#include "personnel/core/EmployeeChecks.h"
#include "personnel/core/EmployeeFile.h"
#include "tariff/Staffing.h"
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace {
using K = EmployeeFileColumn::Kind;
using Sev = ImportProblem::Severity;

// --- directories -----------------------------------------------------------------------------------

// A directory the file names by code or by name ("КОД Название" as the editor shows it works too).
class Directory {
public:
    // An entry with no code is found only by its name. The combined key is stored only when there
    // is a code, so "code name" works only for entries that have one.
    void Add(int64_t id, const QString &code, const QString &name)
    {
        if (!code.trimmed().isEmpty()) {
            m_byCode[Key(code)].push_back(id);
            m_byCombined[Key(code.trimmed() + QLatin1Char(' ') + name.trimmed())].push_back(id);
        }
        if (!name.trimmed().isEmpty()) m_byName[Key(name)].push_back(id);
    }
    // The key; 0 when nothing matches, -1 when several do.
    int64_t Find(const QString &text) const
    {
        const QString k = Key(text);
        // The maps are tried as code, then name, then combined. The first map holding the text
        // decides, even when its answer is ambiguous. Example: two departments named "Хирургия"
        // with codes 1 and 2 give -1 for "Хирургия", but "1" and "1 Хирургия" each give a single
        // key.
        for (const auto *map : {&m_byCode, &m_byName, &m_byCombined}) {
            auto it = map->find(k);
            if (it == map->end()) continue;
            // The set makes the same key added twice under one text count once, so only truly
            // different entries are ambiguous.
            std::set<int64_t> ids(it->second.begin(), it->second.end());
            return ids.size() == 1 ? *ids.begin() : -1;
        }
        return 0;
    }

private:
    static QString Key(const QString &t)
    {
        // The same normalisation as NormalizedTitle without the ":"/"*" chop: blanks collapsed,
        // lower case, ё as е.
        QString k = t.simplified().toLower();
        k.replace(QChar(0x0451), QChar(0x0435));
        return k;
    }
    std::unordered_map<QString, std::vector<int64_t>> m_byCode, m_byName, m_byCombined;
};

// An EMPSTAF row as needed to match a file row to a stored post and to add its share to the
// vacancy totals.
struct ExistingPost {
    int64_t id = 0, depId = 0, profId = 0;
    double share = 0;
    QDate admitted, dismissed;
};

struct OrgData {
    Directory departments, professions, levels, categories;
    std::map<int64_t, int64_t> stimulateByCode;
    // A multimap because EMP_TAB may repeat in the organisation; the import counts the matches and
    // refuses an ambiguous number.
    std::multimap<int64_t, std::pair<int64_t, QString>> employeesByTab;  // EMP_TAB -> EMP_ID, surname
    std::multimap<int64_t, ExistingPost> postsByEmployee;
    // The select is ordered by STF_ID and emplace keeps the first entry for a key, so a later
    // STAFF row for the same pair is ignored.
    std::map<std::pair<int64_t, int64_t>, double> staffUnits;          // first STAFF row of each pair
};

template <class F> void ForEachRow(Transaction &tr, const QString &sql, int org, F f)
{
    Statement st(tr, sql);
    // ORG is bound only when the SQL names it, so organisation-wide directories use the same
    // helper.
    if (st.HasParam(QStringLiteral("ORG"))) st.Set(QStringLiteral("ORG"), Value(org));
    st.Open();
    while (st.Fetch()) f(st);
}

OrgData LoadOrgData(Transaction &tr, int org)
{
    OrgData d;
    // The department with DEP_PARENT = 0 is left out; it is the row WriteEmployeeImport takes as
    // the organisation's root.
    ForEachRow(tr, QStringLiteral("SELECT DEP_ID, DEP_KOD, DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT <> 0"), org,
               [&](Statement &st) { d.departments.Add(st.Get(0).toInt64(), st.Get(1).toString(), st.Get(2).toString()); });
    ForEachRow(tr, QStringLiteral("SELECT PROF_ID, PROF_COD, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG"), org,
               [&](Statement &st) { d.professions.Add(st.Get(0).toInt64(), st.Get(1).isNull() ? QString() : st.Get(1).toString(), st.Get(2).toString()); });
    ForEachRow(tr, QStringLiteral("SELECT QUAL_ID, QUAL_KOD, QUAL_DEF FROM QUALIFICLEVEL"), org,
               [&](Statement &st) { d.levels.Add(st.Get(0).toInt64(), st.Get(1).isNull() ? QString() : st.Get(1).toString(), st.Get(2).toString()); });
    // Categories get no code, so the file must name them as the directory spells them.
    ForEachRow(tr, QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT"), org,
               [&](Statement &st) { d.categories.Add(st.Get(0).toInt64(), QString(), st.Get(1).toString()); });
    ForEachRow(tr, QStringLiteral("SELECT STIM_ID, STIM_COD FROM STIMULATE ORDER BY STIM_ID"), org, [&](Statement &st) {
        // Ordered by STIM_ID with emplace, so when a code repeats the lowest STIM_ID wins. Rows
        // with a NULL code cannot be named by the file.
        if (!st.Get(1).isNull()) d.stimulateByCode.emplace(st.Get(1).toInt64(), st.Get(0).toInt64());
    });
    // Employees without a personnel number can never be matched by a file row.
    ForEachRow(tr, QStringLiteral("SELECT EMP_ID, EMP_TAB, EMP_FNAME FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG AND EMP_TAB IS NOT NULL"), org,
               [&](Statement &st) { d.employeesByTab.emplace(st.Get(1).toInt64(), std::make_pair(st.Get(0).toInt64(), st.Get(2).toString())); });
    ForEachRow(tr, QStringLiteral("SELECT S.EMPS_ID, S.EMP_ID, S.DEP_ID, S.PROF_ID, S.EMPS_QUANTRATE, S.EMPS_DADM, S.EMPS_DDISM "
                                  "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG ORDER BY S.EMPS_ID"),
               org, [&](Statement &st) {
                   d.postsByEmployee.emplace(st.Get(1).toInt64(),
                                             ExistingPost{st.Get(0).toInt64(), st.Get(2).toInt64(), st.Get(3).toInt64(),
                                                          st.Get(4).toDouble(), st.Get(5).toDate(), st.Get(6).toDate()});
               });
    // The vacancy limit per department and profession pair, used at the end of
    // PrepareEmployeeImport.
    ForEachRow(tr, QStringLiteral("SELECT DEP_ID, PROF_ID, STF_VACANCY FROM STAFF WHERE DEP_ID_INTERNAL = :ORG ORDER BY STF_ID"), org,
               [&](Statement &st) { d.staffUnits.emplace(std::make_pair(st.Get(0).toInt64(), st.Get(1).toInt64()), st.Get(2).toDouble()); });
    return d;
}

// --- cells ---------------------------------------------------------------------------------------

// What a cell shows, as the user would read it back.
QString DisplayText(const TableCell &c)
{
    switch (c.kind) {
    // 15 significant digits drop binary noise: a cell holding 0.30000000000000004 reads "0.3" and
    // 17 reads "17".
    case TableCell::Kind::Number: return QString::number(c.number, 'g', 15);
    case TableCell::Kind::Bool: return c.number != 0 ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    default: return c.text.trimmed();
    }
}

QDate SerialDate(double serial)
{
    // Serials below 1 or at or above 2958466, and NaN, give an invalid date, which callers report.
    if (!(serial >= 1 && serial < 2958466)) return {};
    // Counts days from the spreadsheet epoch; the cast drops any time-of-day fraction, so 2.75 is
    // day 2.
    return QDate(1899, 12, 30).addDays(qint64(serial));
}

MemColumn FieldColumn(const EmployeeFileColumn &c)
{
    // Only the kinds that go through ParseFieldInput need a real type; all others become text of
    // the column's size.
    switch (c.kind) {
    case K::Integer: return {c.key, ColumnType::Integer, 0};
    case K::Date: return {c.key, ColumnType::Date, 0};
    case K::Double: return {c.key, ColumnType::Double, 0};
    case K::Money: return {c.key, ColumnType::Money2, 0};
    default: return {c.key, ColumnType::Text, c.size};
    }
}

// The editor's message without the field it names: the line names the column already.
QString WithoutFieldName(const QString &message, const QString &title)
{
    const QString prefix = QStringLiteral("В поле «%1» ").arg(title);
    // Example: "В поле «Оклад» " followed by the rule becomes the rule alone, because the problem
    // line already names «Оклад».
    return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

// Gathers the problems of one file row into the plan. `failed` turns true on the first Error, and
// later steps check it so that the row is not reported twice for one cause.
struct RowReader {
    ImportPlan &plan;
    int row = 0;
    bool failed = false;

    void Problem(Sev s, const QString &column, const QString &message)
    {
        plan.problems.push_back({s, row, column, message});
        if (s == Sev::Error) failed = true;
    }

    // The text a cell gives to the editor's input rules; nullopt when the cell is refused here.
    std::optional<QString> Text(const TableCell &cell, K kind, const QString &title)
    {
        if (cell.kind == TableCell::Kind::Error) {
            // The cell's error text is quoted so the user can find the failing formula.
            Problem(Sev::Error, title, QStringLiteral("в ячейке ошибка вычисления %1").arg(cell.text));
            return std::nullopt;
        }
        // A formula with no value stored in the file reads as empty. It is refused rather than
        // taken as a blank cell.
        if (cell.kind == TableCell::Kind::Empty && cell.formula) {
            Problem(Sev::Error, title, QStringLiteral("в ячейке формула без вычисленного значения: откройте файл в программе "
                                                      "электронных таблиц и сохраните его"));
            return std::nullopt;
        }
        // A number becomes text in the form ParseFieldInput reads for the column's kind. Dates
        // come from the serial, money gets four decimals and doubles get 15 significant digits;
        // any other kind uses the displayed form, e.g. 17 becomes "17".
        if (cell.kind == TableCell::Kind::Number) {
            const double n = cell.number;
            switch (kind) {
            case K::Date: {
                const QDate d = SerialDate(n);
                if (!d.isValid()) {
                    Problem(Sev::Error, title, QStringLiteral("\"%1\" не является датой").arg(DisplayText(cell)));
                    return std::nullopt;
                }
                return d.toString(QStringLiteral("dd.MM.yyyy"));
            }
            case K::Money: return QString::number(n, 'f', 4);
            case K::Double: return QString::number(n, 'g', 15);
            default: return DisplayText(cell);
            }
        }
        // A boolean cell becomes да or нет, which ParseFlag accepts.
        if (cell.kind == TableCell::Kind::Bool) return cell.number != 0 ? QStringLiteral("да") : QStringLiteral("нет");
        QString t = cell.text.trimmed();
        if (kind == K::Date) {
            // ISO dates: other programs' CSV and the dates of a workbook stored as such
            const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
            // Accepted only when the ISO date fills the whole text or is followed by "T" or a
            // blank starting a time part; any other text goes on unchanged to ParseFieldInput.
            if (iso.isValid() && (t.size() == 10 || t[10] == QLatin1Char('T') || t[10] == QLatin1Char(' ')))
                return iso.toString(QStringLiteral("dd.MM.yyyy"));
        }
        return t;
    }

    // A value through the editor's own input rules.
    std::optional<Value> Parse(const EmployeeFileColumn &c, const QString &text)
    {
        auto parsed = ParseFieldInput(FieldColumn(c), text, c.title);
        // ParseFieldInput returns either a Value or a CheckFailure; a failure is reported as a row
        // error.
        if (auto *failure = std::get_if<CheckFailure>(&parsed)) {
            QString message = WithoutFieldName(failure->message, c.title);
            // For a non-date column, a message starting "нужно ввести" is replaced by one that
            // quotes the cell, so the user sees which text was refused.
            if (message.startsWith(QStringLiteral("нужно ввести")) && c.kind != K::Date)
                message = QStringLiteral("\"%1\" не является числом").arg(text);
            Problem(Sev::Error, c.title, message);
            return std::nullopt;
        }
        Value v = std::get<Value>(parsed);
        // A parsed EMPS_ETKS above 32767 is refused here with its own message.
        if (c.key == QLatin1String("EMPS_ETKS") && !v.isNull() && v.toInt64() > 32767) {
            Problem(Sev::Error, c.title, QStringLiteral("число %1 слишком велико").arg(v.toInt64()));
            return std::nullopt;
        }
        return v;
    }
};

std::optional<bool> ParseFlag(const QString &t)
{
    const QString k = t.trimmed().toLower();
    // The text is trimmed and lower-cased first, so "ДА" and " Нет " are accepted; the Latin x and
    // the Cyrillic х both mean yes.
    if (k.isEmpty() || k == QStringLiteral("нет") || k == QLatin1String("0") || k == QStringLiteral("н") || k == QLatin1String("-")
        || k == QStringLiteral("ложь") || k == QLatin1String("false") || k == QLatin1String("no"))
        return false;
    if (k == QStringLiteral("да") || k == QLatin1String("1") || k == QStringLiteral("д") || k == QLatin1String("+")
        || k == QStringLiteral("истина") || k == QLatin1String("true") || k == QLatin1String("yes") || k == QLatin1String("x")
        || k == QStringLiteral("х"))
        return true;
    // Anything else is reported by the caller as needing да or нет.
    return std::nullopt;
}

struct ColumnMap {
    // Keys are positions in EmployeeFileColumns and values are file column indexes.
    std::map<int, int> fixed;  // index into EmployeeFileColumns -> column of the file
    struct Group {
        // -1 marks a part of the group with no column in the file.
        int code = -1, percent = -1, sum = -1;
    };
    std::map<int, Group> allowances;  // group number -> columns
};

// The header: the first of the first rows that names the personnel number and the surname.
int FindHeader(const TableFile &file, ColumnMap &map, ImportPlan &plan)
{
    const auto &columns = EmployeeFileColumns();
    std::map<QString, int> byTitle;
    // Titles are keyed after NormalizedTitle, so case, ё, extra blanks and a closing ":" or "*" do
    // not matter.
    for (int i = 0; i < int(columns.size()); ++i) byTitle[NormalizedTitle(columns[size_t(i)].title)] = i;
    // the editor's captions are taken as well
    const std::pair<const char *, const char *> aliases[] = {
        {"табельный n", "EMP_TAB"}, {"табельный №", "EMP_TAB"}, {"таб. номер", "EMP_TAB"}, {"таб. №", "EMP_TAB"},
        {"дата начала спец.стажа", "EMP_DSPECSTAG"}, {"объем работы по должности", "EMPS_QUANTRATE"},
        {"ставка", "EMPS_QUANTRATE"}, {"дата приема на работу", "EMPS_DADM"}, {"дата приема", "EMPS_DADM"},
        {"профессия", "PROF_ID"}, {"дата присвоения", "EMPS_DQUAC"}};
    // emplace never replaces an entry, so an alias cannot take over a template title.
    for (const auto &[alias, key] : aliases)
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[size_t(i)].key == QLatin1String(key)) byTitle.emplace(NormalizedTitle(QString::fromUtf8(alias)), i);

    // Only the first 30 rows are searched. Rows above the header that do not name both key columns
    // are skipped without a message.
    for (size_t r = 0; r < file.rows.size() && r < 30; ++r) {
        const TableRow &row = file.rows[r];
        ColumnMap candidate;
        QStringList titles, unknown;
        for (int c = 0; c < int(row.cells.size()); ++c) {
            const QString title = DisplayText(row.cells[size_t(c)]);
            titles << title;
            if (title.isEmpty()) continue;
            const QString n = NormalizedTitle(title);
            auto it = byTitle.find(n);
            if (it != byTitle.end()) {
                // emplace keeps the first file column for a title, so a repeated title loads from
                // its leftmost column.
                candidate.fixed.emplace(it->second, c);
                continue;
            }
            // "Надбавка 3: код"
            static const QRegularExpression group(QStringLiteral("^надбавка\\s*(\\d{1,3})\\s*:?\\s*(код|процент|%|сумма)$"));
            const QRegularExpressionMatch m = group.match(n);
            if (m.hasMatch()) {
                ColumnMap::Group &g = candidate.allowances[m.captured(1).toInt()];
                const QString part = m.captured(2);
                (part == QStringLiteral("код") ? g.code : part == QStringLiteral("сумма") ? g.sum : g.percent) = c;
                continue;
            }
            unknown << title;
        }
        auto has = [&](const char *key) {
            for (const auto &[i, c] : candidate.fixed)
                if (columns[size_t(i)].key == QLatin1String(key)) return true;
            return false;
        };
        // Both the personnel number and the surname must be present for a row to count as the
        // header.
        if (!has("EMP_TAB") || !has("EMP_FNAME")) continue;
        map = candidate;
        plan.titles = titles;
        for (const QString &u : unknown)
            plan.problems.push_back({Sev::Warning, row.number, u, QStringLiteral("столбец не распознан и не загружается")});
        for (const char *required : {"DEP_ID", "PROF_ID", "EMPS_QUANTRATE"})
            if (!has(required))
                for (const EmployeeFileColumn &c : columns)
                    if (c.key == QLatin1String(required))
                        plan.problems.push_back({Sev::Error, 0, c.title, QStringLiteral("в файле нет столбца «%1»").arg(c.title)});
        for (const auto &[n, g] : map.allowances)
            if (g.code < 0)
                plan.problems.push_back({Sev::Error, 0, AllowanceCodeTitle(n), QStringLiteral("в файле нет столбца «%1»").arg(AllowanceCodeTitle(n))});
        // Returns an index into file.rows, not the row number shown to the user.
        return int(r);
    }
    plan.problems.push_back({Sev::Error, 0, QString(),
                             QStringLiteral("Не найдена строка заголовков: в первых строках файла нет столбцов «Табельный номер» и «Фамилия». "
                                            "Сохраните шаблон и заполните его")});
    return -1;
}

std::optional<std::vector<std::pair<QDate, QDate>>> ParseBreaks(RowReader &r, const QString &text, const QString &title)
{
    std::vector<std::pair<QDate, QDate>> out;
    // Empty pieces, such as those from a trailing ";", are skipped.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty()) continue;
        const qsizetype dash = p.indexOf(QLatin1Char('-'));
        // The period is split at its first "-". A leading dash, or no dash at all, leaves both
        // dates invalid and the piece is refused.
        const QDate from = dash > 0 ? ParseUserDate(p.left(dash)) : QDate(), to = dash > 0 ? ParseUserDate(p.mid(dash + 1)) : QDate();
        if (!from.isValid() || !to.isValid()) {
            r.Problem(Sev::Error, title, QStringLiteral("\"%1\" не является периодом ДД.ММ.ГГГГ-ДД.ММ.ГГГГ").arg(p));
            // One bad period refuses the whole cell, so none of its breaks are kept.
            return std::nullopt;
        }
        // the rules of the break editor
        if (to < from) {
            r.Problem(Sev::Error, title, QStringLiteral("Дата начала прерывания стажа не может быть позже даты окончания (%1)").arg(p));
            return std::nullopt;
        }
        // Overlap is inclusive, as in the break editor's query: periods 1–10 and 10–20 share day
        // 10 and are refused.
        for (const auto &[f, t] : out)
            if (!(to < f || t < from)) {
                r.Problem(Sev::Error, title, QStringLiteral("Пересечение периодов (%1)").arg(p));
                return std::nullopt;
            }
        out.push_back({from, to});
    }
    return out;
}

// Card values are compared after collapsing blanks and lowering case, so case or spacing alone
// never counts as a conflict.
QString CardText(const Value &v) { return v.isNull() ? QString() : v.toString().simplified().toLower(); }

// "01.2 Отдел кадров" names a new department by its code and name, as the file shows a known one;
// `digitsOnly` for professions, whose code is a number.
std::pair<QString, QString> SplitCodeAndName(const QString &text, bool digitsOnly)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // The code must end before the first blank within the first ten characters; otherwise the
    // whole text is the name.
    if (space <= 0 || space > 10) return {QString(), text};
    const QString code = text.left(space);
    bool digit = false;
    for (const QChar c : code) {
        if (c.isDigit()) digit = true;
        else if (digitsOnly || (c != QLatin1Char('.') && c != QLatin1Char('-'))) return {QString(), text};
    }
    // A code needs at least one digit, and a profession code at most nine. Example: "12 Хирург"
    // with digitsOnly gives code "12" and name "Хирург"; "А1 Склад" stays a name.
    if (!digit || (digitsOnly && code.size() > 9)) return {QString(), text};
    return {code, text.mid(space + 1).trimmed()};
}

void Count(ImportPlan &plan)
{
    for (const PlannedEmployee &e : plan.employees) {
        // A skipped employee adds no posts or allowances to the totals.
        if (e.skipped) {
            ++plan.skippedEmployees;
            continue;
        }
        if (e.existingId) ++plan.updatedEmployees;
        else ++plan.newEmployees;
        for (const PlannedPost &p : e.posts) {
            if (p.existingId) ++plan.updatedPosts;
            else ++plan.newPosts;
            // Allowances of updated posts are counted as added here too.
            plan.newAllowances += int(p.allowances.size());
        }
    }
}
}

QString ImportProblem::Line() const
{
    QString where;
    // Row 0 means a problem with the file as a whole, so no row is named.
    if (row > 0) where = QStringLiteral("строка %1").arg(row);
    if (!column.isEmpty()) where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("«%1»").arg(column);
    const QString kind = severity == Severity::Warning ? QStringLiteral("предупреждение: ") : QString();
    // Example: row 5, column «Оклад», a warning gives "строка 5, «Оклад»: предупреждение: …". A
    // Note gets no prefix, just like an Error.
    return where.isEmpty() ? kind + message : where + QStringLiteral(": ") + kind + message;
}

int ImportPlan::ErrorCount() const
{
    int n = 0;
    // Notes are counted by neither ErrorCount nor WarningCount.
    for (const ImportProblem &p : problems) n += p.severity == ImportProblem::Severity::Error;
    return n;
}

int ImportPlan::WarningCount() const
{
    int n = 0;
    for (const ImportProblem &p : problems) n += p.severity == ImportProblem::Severity::Warning;
    return n;
}

QString ImportPlan::Summary() const
{
    QString s = QStringLiteral("Будет добавлено: работников %1, должностей %2, надбавок %3").arg(newEmployees).arg(newPosts).arg(newAllowances);
    if (updatedEmployees) s += QStringLiteral("; изменено: работников %1, должностей %2").arg(updatedEmployees).arg(updatedPosts);
    // Skipped employees appear only when updating existing ones was not chosen.
    if (skippedEmployees) s += QStringLiteral("; оставлено без изменений (табельный номер уже есть): %1").arg(skippedEmployees);
    if (!missingDepartments.isEmpty()) s += QStringLiteral("; новых подразделений %1").arg(missingDepartments.size());
    if (!missingProfessions.isEmpty()) s += QStringLiteral("; новых должностей в справочнике %1").arg(missingProfessions.size());
    return s;
}

QString ImportOperationText(const ImportPlan &plan)
{
    // New and updated records are added together, since both are written.
    return QStringLiteral("Загрузка сотрудников из файла %1: %2 работников, %3 должностей")
        .arg(plan.fileName).arg(plan.newEmployees + plan.updatedEmployees).arg(plan.newPosts + plan.updatedPosts);
}

ImportPlan PrepareEmployeeImportFile(Transaction &read, int org, const QString &path, const ImportOptions &options)
{
    const TableFile file = ReadTableFile(path);
    // Only the file's name, without its folder, goes into the plan and its messages.
    return PrepareEmployeeImport(read, org, file, QFileInfo(path).fileName(), options);
}

ImportPlan PrepareEmployeeImport(Transaction &read, int org, const TableFile &file, const QString &fileName,
                                 const ImportOptions &options)
{
    ImportPlan plan;
    plan.fileName = fileName;
    if (!file.ok) {
        // The reader's own error text becomes the plan's only problem.
        plan.problems.push_back({Sev::Error, 0, QString(), file.error});
        return plan;
    }
    ColumnMap map;
    const int header = FindHeader(file, map, plan);
    // Stops before touching the database when the header is missing or lacks a required column.
    if (header < 0 || plan.HasErrors()) return plan;
    const OrgData org_ = LoadOrgData(read, org);
    const auto &columns = EmployeeFileColumns();
    // Posts are judged current for the vacancy rule on this date, which is today unless the
    // options give one.
    const QDate date = options.date.isValid() ? options.date : QDate::currentDate();

    // Holds indexes rather than pointers, because plan.employees grows and push_back may move its
    // elements.
    std::map<int64_t, size_t> employeeOfTab;  // personnel number -> index in plan.employees
    std::set<QString> missingDeps, missingProfs;
    for (size_t r = size_t(header) + 1; r < file.rows.size(); ++r) {
        const TableRow &fileRow = file.rows[r];
        RowReader rr{plan, fileRow.number};
        QStringList texts;
        for (const TableCell &c : fileRow.cells) texts << DisplayText(c);
        // The shown text of every row is kept so that problems can be shown next to the row they
        // name.
        plan.rowTexts[fileRow.number] = texts;

        std::map<QString, Value> card, post;
        std::optional<std::vector<std::pair<QDate, QDate>>> breaks[2];
        QString depText, profText;
        for (const auto &[i, col] : map.fixed) {
            const EmployeeFileColumn &c = columns[size_t(i)];
            const std::optional<QString> text = rr.Text(fileRow.At(col), c.kind, c.title);
            // An empty cell leaves its key absent from card and post. For an existing employee or
            // post that column is then not updated.
            if (!text || text->isEmpty()) continue;
            std::optional<Value> v;
            switch (c.kind) {
            case K::Integer: case K::Text: case K::Date: case K::Double: case K::Money:
                v = rr.Parse(c, *text);
                break;
            case K::Flag: {
                const auto f = ParseFlag(*text);
                if (!f) rr.Problem(Sev::Error, c.title, QStringLiteral("\"%1\": нужно указать да или нет").arg(*text));
                else v = Value(*f ? 1 : 0);
                break;
            }
            case K::Sex: {
                const QString t = text->toLower();
                // Only the first letter counts, so "Муж" and "жен" are accepted.
                if (t.startsWith(QStringLiteral("м"))) v = Value(0);
                else if (t.startsWith(QStringLiteral("ж"))) v = Value(1);
                else rr.Problem(Sev::Error, c.title, QStringLiteral("\"%1\": нужно указать М или Ж").arg(*text));
                break;
            }
            case K::PostKind: {
                const QString t = text->toLower();
                // Any text starting with "осн" or "совм", the single letters, or 0 and 1 are
                // accepted.
                if (t.startsWith(QStringLiteral("осн")) || t == QStringLiteral("о") || t == QLatin1String("0")) v = Value(0);
                else if (t.startsWith(QStringLiteral("совм")) || t == QStringLiteral("с") || t == QLatin1String("1")) v = Value(1);
                else rr.Problem(Sev::Error, c.title, QStringLiteral("\"%1\": нужно указать Основная или Совместитель").arg(*text));
                break;
            }
            case K::Department: case K::Profession: case K::Level: case K::Category: {
                const Directory &d = c.kind == K::Department ? org_.departments : c.kind == K::Profession ? org_.professions
                                     : c.kind == K::Level ? org_.levels : org_.categories;
                // A positive key is a match and -1 means the text is ambiguous. 0 means not found:
                // for departments and professions the text is kept for creation, and for levels
                // and categories it is an error.
                const int64_t id = d.Find(*text);
                if (id > 0) {
                    v = Value(id);
                } else if (id < 0) {
                    rr.Problem(Sev::Error, c.title, QStringLiteral("\"%1\" встречается в справочнике несколько раз: укажите код").arg(*text));
                } else if (c.kind == K::Department || c.kind == K::Profession) {
                    (c.kind == K::Department ? depText : profText) = text->simplified();
                } else {
                    rr.Problem(Sev::Error, c.title, QStringLiteral("\"%1\" нет в справочнике").arg(*text));
                }
                break;
            }
            case K::Breaks:
                breaks[c.key == QLatin1String("BREAKS1") ? 0 : 1] = ParseBreaks(rr, *text, c.title);
                break;
            }
            // The column's card flag sends the value to the employee card or to the post.
            if (v) (c.card ? card : post)[c.key] = *v;
        }
        // a department or profession missing from the directories
        for (auto [text, limit, kindTitle, set] : {std::make_tuple(depText, 100, QStringLiteral("Подразделение"), &missingDeps),
                                                   std::make_tuple(profText, 50, QStringLiteral("Должность"), &missingProfs)}) {
            if (text.isEmpty()) continue;
            if (!options.createMissing)
                rr.Problem(Sev::Error, kindTitle, QStringLiteral("\"%1\" нет в справочнике%2").arg(text,
                           kindTitle == QStringLiteral("Подразделение") ? QStringLiteral(" подразделений") : QStringLiteral(" профессий")));
            else if (const QString name = SplitCodeAndName(text, limit == 50).second; name.size() > limit)
                rr.Problem(Sev::Error, kindTitle, QStringLiteral("название \"%1\" длиннее %2 символов").arg(name).arg(limit));
            set->insert(text);
        }

        // allowances of the post
        std::vector<PlannedAllowance> allowances;
        for (const auto &[n, g] : map.allowances) {
            // g.code is always a real column here, because FindHeader reports a group without a
            // code column as an error.
            const TableCell &codeCell = fileRow.At(g.code), &percentCell = fileRow.At(g.percent), &sumCell = fileRow.At(g.sum);
            const bool hasPercent = g.percent >= 0 && !percentCell.IsEmpty(), hasSum = g.sum >= 0 && !sumCell.IsEmpty();
            // A code cell holding a formula without a value goes on to rr.Text, which reports it
            // instead of taking it as empty.
            if (codeCell.IsEmpty() && !codeCell.formula) {
                if (hasPercent || hasSum)
                    rr.Problem(Sev::Error, AllowanceCodeTitle(n), QStringLiteral("не указан код надбавки"));
                continue;
            }
            // Temporary columns let the group's cells go through the same Text and Parse as the
            // fixed columns, under the group's own titles.
            const EmployeeFileColumn codeCol{"STIM_COD", AllowanceCodeTitle(n), K::Integer, 0, false, {}, {}};
            const EmployeeFileColumn percentCol{"STIM_PERCENT", AllowancePercentTitle(n), K::Double, 0, false, {}, {}};
            const EmployeeFileColumn sumCol{"STIM_SUM", AllowanceSumTitle(n), K::Money, 0, false, {}, {}};
            const auto codeText = rr.Text(codeCell, K::Integer, codeCol.title);
            if (!codeText) continue;
            const auto code = rr.Parse(codeCol, *codeText);
            if (!code) continue;
            // The code must name an allowance type; the first STIM_ID loaded for that code is
            // used.
            auto stim = org_.stimulateByCode.find(code->toInt64());
            if (stim == org_.stimulateByCode.end()) {
                rr.Problem(Sev::Error, codeCol.title, QStringLiteral("вида выплаты с кодом %1 нет в справочнике").arg(code->toInt64()));
                continue;
            }
            PlannedAllowance a{fileRow.number, stim->second, {}, {}};
            if (hasPercent)
                if (auto t = rr.Text(percentCell, K::Double, percentCol.title))
                    if (auto v = rr.Parse(percentCol, *t)) a.percent = *v;
            if (hasSum)
                if (auto t = rr.Text(sumCell, K::Money, sumCol.title))
                    if (auto v = rr.Parse(sumCol, *t)) a.sum = *v;
            if (!hasPercent && !hasSum)
                rr.Problem(Sev::Error, percentCol.title, QStringLiteral("у надбавки с кодом %1 не указаны ни процент, ни сумма").arg(code->toInt64()));
            else if (!a.percent.isNull() && !a.sum.isNull() && a.percent.toDouble() != 0 && !a.sum.toMoney().IsZero())
                rr.Problem(Sev::Error, sumCol.title, QStringLiteral("у надбавки укажите процент или сумму, а не то и другое"));
            // The allowance is kept even after an error on the row; such a plan has errors and is
            // never written.
            allowances.push_back(a);
        }

        // the employee: a new one, a further post of one seen above, or one the organisation has
        const auto tabIt = card.find(QStringLiteral("EMP_TAB"));
        if (tabIt == card.end()) {
            // Reported only if the row has no error yet, so a personnel number that failed to
            // parse is named just once. The row is then dropped.
            if (!rr.failed) rr.Problem(Sev::Error, QStringLiteral("Табельный номер"), QStringLiteral("Введите табельный номер"));
            continue;
        }
        const int64_t tab = tabIt->second.toInt64();
        PlannedEmployee *employee = nullptr;
        auto seen = employeeOfTab.find(tab);
        if (seen != employeeOfTab.end()) {
            // A further row with the same number becomes a further post of the employee already
            // planned.
            employee = &plan.employees[seen->second];
            // the same number must mean the same person
            for (const auto &[key, value] : card) {
                auto first = employee->card.find(key);
                if (first == employee->card.end()) {
                    // A card value missing on earlier rows is taken from this one, so the card may
                    // be spread over the rows.
                    employee->card[key] = value;
                    continue;
                }
                if (CardText(first->second) == CardText(value)) continue;
                QString title;
                for (const EmployeeFileColumn &c : columns)
                    if (c.key == key) title = c.title;
                // A different surname means the number was reused for another person, so it is
                // reported against the number.
                if (key == QLatin1String("EMP_FNAME"))
                    rr.Problem(Sev::Error, QStringLiteral("Табельный номер"),
                               QStringLiteral("табельный номер %1 уже встречается в строке %2 у другого работника (%3)")
                                   .arg(tab).arg(employee->row).arg(first->second.toString()));
                else
                    rr.Problem(Sev::Error, title, QStringLiteral("\"%1\" расходится со строкой %2 того же работника (\"%3\")")
                                                      .arg(value.toString(), QString::number(employee->row), first->second.toString()));
            }
            // Breaks come from the first row that gives them for each kind; a later cell of the
            // same kind is neither merged nor compared.
            for (int k = 0; k < 2; ++k)
                if (breaks[k] && !employee->breaks[k]) employee->breaks[k] = breaks[k];
        } else {
            // The index is recorded before push_back, so it points at the element being added.
            employeeOfTab[tab] = plan.employees.size();
            plan.employees.push_back(PlannedEmployee{fileRow.number, tab, card, {breaks[0], breaks[1]}, 0, false, {}});
            employee = &plan.employees.back();
            const auto range = org_.employeesByTab.equal_range(tab);
            // More than one stored employee with this number makes the update ambiguous.
            const auto count = std::distance(range.first, range.second);
            if (count > 0) {
                employee->existingId = range.first->second.first;
                const QString name = range.first->second.second;
                if (!options.updateExisting) {
                    // Without the update option the whole employee is left alone; this is only a
                    // Note and blocks nothing.
                    employee->skipped = true;
                    rr.Problem(Sev::Note, QStringLiteral("Табельный номер"),
                               QStringLiteral("табельный номер %1 (%2) уже есть в организации: строки работника оставлены без изменений")
                                   .arg(tab).arg(name));
                } else if (count > 1) {
                    rr.Problem(Sev::Error, QStringLiteral("Табельный номер"),
                               QStringLiteral("табельный номер %1 есть у %2 работников организации: какого из них изменить, не ясно")
                                   .arg(tab).arg(count));
                } else if (card.count(QStringLiteral("EMP_FNAME")) && CardText(card.at(QStringLiteral("EMP_FNAME"))) != CardText(Value(name))) {
                    rr.Problem(Sev::Warning, QStringLiteral("Фамилия"),
                               QStringLiteral("у табельного номера %1 в организации фамилия \"%2\": она будет заменена на \"%3\"")
                                   .arg(tab).arg(name, card.at(QStringLiteral("EMP_FNAME")).toString()));
                }
            } else if (auto failure = CheckEmployeeCard([&](const QString &column) {
                           auto it = employee->card.find(column);
                           return it == employee->card.end() ? Value() : it->second;
                       })) {
                // A personnel number is present at this point, so the only rule CheckEmployeeCard
                // can still refuse is the surname, hence that column.
                if (!rr.failed) rr.Problem(Sev::Error, QStringLiteral("Фамилия"), failure->message);
            }
        }
        // Rows of a skipped employee add no posts, even on later rows with the same number.
        if (employee->skipped) continue;

        PlannedPost p{fileRow.number, post, {}, {}, 0, allowances};
        if (!depText.isEmpty()) p.newDepartment = depText;
        if (!profText.isEmpty()) p.newProfession = profText;
        // the post it changes: the employee's post in the same department and profession
        if (employee->existingId && post.count(QStringLiteral("DEP_ID")) && post.count(QStringLiteral("PROF_ID"))) {
            const auto range = org_.postsByEmployee.equal_range(employee->existingId);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second.depId == post.at(QStringLiteral("DEP_ID")).toInt64() && it->second.profId == post.at(QStringLiteral("PROF_ID")).toInt64()) {
                    p.existingId = it->second.id;
                    break;
                }
        }
        // the editor's checks on what the post will hold
        const ExistingPost *old = nullptr;
        // The stored post supplies the values the file leaves empty, so the checks see what the
        // post will hold after the update.
        if (p.existingId) {
            const auto range = org_.postsByEmployee.equal_range(employee->existingId);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second.id == p.existingId) old = &it->second;
        }
        auto field = [&](const QString &column) -> Value {
            auto it = p.values.find(column);
            if (it != p.values.end()) return it->second;
            if ((column == QLatin1String("DEP_ID") && !p.newDepartment.isEmpty()) || (column == QLatin1String("PROF_ID") && !p.newProfession.isEmpty()))
                return Value(int64_t(-1));  // to be created
            if (old && column == QLatin1String("EMPS_QUANTRATE")) return Value(old->share);
            if (old && column == QLatin1String("EMPS_DADM")) return Value(old->admitted);
            if (old && column == QLatin1String("EMPS_DDISM")) return Value(old->dismissed);
            // For a new post, a share or date missing from the file stays NULL, so a missing share
            // is refused.
            return {};
        };
        if (auto failure = CheckAssignment(field)) {
            QString title = failure->column;
            for (const EmployeeFileColumn &c : columns)
                if (c.key == failure->column) title = c.title;
            // a cell already refused is not named twice
            bool named = false;
            for (const ImportProblem &earlier : plan.problems)
                if (earlier.row == rr.row && earlier.column == title) named = true;
            // Skipped when this row already has a problem under the same column, e.g. a share that
            // failed to parse.
            if (!named) rr.Problem(Sev::Error, title, failure->message);
        }
        employee->posts.push_back(std::move(p));
    }
    // An empty result must still fail, so a file with a header and no data can never be written.
    if (plan.employees.empty() && !plan.HasErrors())
        plan.problems.push_back({Sev::Error, 0, QString(), QStringLiteral("В файле нет ни одной строки с работником под строкой заголовков")});

    // the staff schedule's vacancy rule, once per department and profession the file fills
    std::map<std::pair<int64_t, int64_t>, double> held;
    std::map<std::pair<int64_t, int64_t>, int> lastRow;
    // Stored posts the file changes are counted once, with the file's values, and not again with
    // their stored share.
    std::set<int64_t> replaced;
    for (const PlannedEmployee &e : plan.employees)
        for (const PlannedPost &p : e.posts) {
            if (p.existingId) replaced.insert(p.existingId);
            // Posts with a department or profession still to be created have no key pair and are
            // left out of the vacancy rule.
            if (!p.values.count(QStringLiteral("DEP_ID")) || !p.values.count(QStringLiteral("PROF_ID"))) continue;
            const auto key = std::make_pair(p.values.at(QStringLiteral("DEP_ID")).toInt64(), p.values.at(QStringLiteral("PROF_ID")).toInt64());
            const auto v = [&](const char *c) { return p.values.count(QLatin1String(c)) ? p.values.at(QLatin1String(c)) : Value(); };
            if (!IsCurrentOn(v("EMPS_DADM").toDate(), v("EMPS_DDISM").toDate(), date)) continue;
            held[key] += v("EMPS_QUANTRATE").toDouble();
            // The warning is put on the last file row that fills the pair.
            lastRow[key] = p.row;
        }
    // Stored posts are added only for pairs the file touches, and only when they are current on
    // the date and not replaced by a file row.
    if (!held.empty())
        for (const auto &[emp, post] : org_.postsByEmployee)
            if (!replaced.count(post.id) && held.count({post.depId, post.profId}) && IsCurrentOn(post.admitted, post.dismissed, date))
                held[{post.depId, post.profId}] += post.share;
    for (const auto &[key, filled] : held) {
        auto units = org_.staffUnits.find(key);
        // A pair with no STAFF row has 0 vacancies, so any current share there gives a warning.
        // Example: STF_VACANCY 2, file posts of 1 and 0.5, and one other current stored post of 1
        // give 2.5, which is a warning.
        const double vacancies = units == org_.staffUnits.end() ? 0 : units->second;
        if (VacanciesExceeded(vacancies, filled))
            plan.problems.push_back({Sev::Warning, lastRow[key], QStringLiteral("Доля ставки"), VacanciesExceededText(vacancies, filled).section(QLatin1Char('\n'), 0, 0)});
    }
    // The sets give sorted lists with each text once.
    for (const QString &d : missingDeps) plan.missingDepartments << d;
    for (const QString &p : missingProfs) plan.missingProfessions << p;
    // A stable sort by row puts row 0 problems first and keeps the order in which problems of one
    // row were found.
    std::stable_sort(plan.problems.begin(), plan.problems.end(), [](const ImportProblem &a, const ImportProblem &b) { return a.row < b.row; });
    // Totals are counted last, from the final employees and posts.
    Count(plan);
    return plan;
}

// --- writing ---------------------------------------------------------------------------------------

namespace {
// Keys for `count` rows at once: one trip to the generator instead of one per row.
class KeyBlock {
public:
    KeyBlock(Transaction &tr, const QString &generator, int count)
    {
        if (count > 0) {
            // NextGeneratorValue with a count returns the last key of the block. Example: count 3
            // and a result of 105 give keys 103, 104 and 105.
            const int64_t last = NextGeneratorValue(tr, generator, count);
            m_next = last - count + 1;
            m_end = last + 1;
        }
    }
    int64_t Next()
    {
        // A block of count 0 is empty, so any Next on it throws, as does a call past the last
        // reserved key.
        if (m_next >= m_end) throw std::logic_error("key block exhausted");
        return m_next++;
    }

private:
    int64_t m_next = 0, m_end = 0;
};

QString InsertSql(const QString &table, const QStringList &columns)
{
    // Example: table T with columns A and B gives "INSERT INTO T (A, B) VALUES (:A, :B)".
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)").arg(table, columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :")));
}

// Statements of the updates, one per set of columns (the file decides which it fills).
class UpdateStatements {
public:
    UpdateStatements(Transaction &tr, QString table, QString key) : m_tr(tr), m_table(std::move(table)), m_key(std::move(key)) {}
    void Run(int64_t id, const std::map<QString, Value> &values)
    {
        QStringList sets;
        for (const auto &[c, v] : values) sets << c + QStringLiteral(" = :") + c;
        // With no columns given, nothing is updated.
        if (sets.isEmpty()) return;
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :KEY_").arg(m_table, sets.join(QStringLiteral(", ")), m_key);
        // The SQL depends on which columns are given, so one prepared statement is kept per
        // distinct SQL text and reused by rows that fill the same columns.
        auto &st = m_statements[sql];
        if (!st) st = std::make_unique<Statement>(m_tr, sql);
        for (const auto &[c, v] : values) st->Set(c, v);
        // The key is bound under KEY_ so it cannot clash with a column parameter of the same name.
        st->Set(QStringLiteral("KEY_"), Value(id));
        st->Execute();
    }

private:
    Transaction &m_tr;
    QString m_table, m_key;
    std::map<QString, std::unique_ptr<Statement>> m_statements;
};
}

ImportResult WriteEmployeeImport(Transaction &write, int org, const ImportPlan &plan, const ImportOptions &options)
{
    if (plan.HasErrors()) throw std::logic_error("an import plan with errors is never written");
    ImportResult result;
    // Every statement below runs in the scope's transaction, which is committed only at the end of
    // the function.
    WriteScope scope(write);
    Transaction &tr = scope.Tr();

    // departments and professions the file names and the directories lack
    std::map<QString, int64_t> createdDeps, createdProfs;
    if (options.createMissing) {
        // New departments are attached under the organisation's root department, the one with
        // DEP_PARENT = 0.
        const Value root = QueryValue(tr, QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0"),
                                      {{QStringLiteral("ORG"), Value(org)}});
        if (root.isNull()) throw DbError(QStringLiteral("Организация с ключом %1 не найдена").arg(org));
        for (const QString &name : plan.missingDepartments) {
            const int64_t id = NextGeneratorValue(tr, QStringLiteral("GEN_DEPARTMENT"));
            // Departments keep a code that may hold "." and "-" as text; professions store theirs
            // as a number.
            const auto [code, def] = SplitCodeAndName(name, false);
            ExecSql(tr, QStringLiteral("INSERT INTO DEPARTMENT (DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL, DEP_ID_INTERNAL) "
                                       "VALUES (:ID, :PARENT, :CODE, :NAME, :NAME, :ORG)"),
                    {{QStringLiteral("ID"), Value(id)}, {QStringLiteral("PARENT"), root}, {QStringLiteral("NAME"), Value(def)},
                     {QStringLiteral("CODE"), code.isEmpty() ? Value() : Value(code)}, {QStringLiteral("ORG"), Value(org)}});
            // Keyed by the full text as the plan stores it, the same text the posts carry in
            // newDepartment, so the lookup below finds it.
            createdDeps[name] = id;
            ++result.departmentsCreated;
        }
        for (const QString &name : plan.missingProfessions) {
            const int64_t id = NextGeneratorValue(tr, QStringLiteral("GEN_PROFESSION"));
            const auto [code, def] = SplitCodeAndName(name, true);
            ExecSql(tr, QStringLiteral("INSERT INTO PROFESSION (PROF_ID, DEP_ID_INTERNAL, PROF_COD, PROF_DEF, PROF_DEF_FULL, PROF_DEF_M, PROF_DEF_W) "
                                       "VALUES (:ID, :ORG, :CODE, :NAME, :NAME, :NAME, :NAME)"),
                    {{QStringLiteral("ID"), Value(id)}, {QStringLiteral("NAME"), Value(def)},
                     {QStringLiteral("CODE"), code.isEmpty() ? Value() : Value(int64_t(code.toLongLong()))}, {QStringLiteral("ORG"), Value(org)}});
            createdProfs[name] = id;
            ++result.professionsCreated;
        }
    }

    // Key blocks are sized in advance: only new employees and new posts need keys, but every
    // allowance and every break reserves one.
    int employees = 0, posts = 0, allowances = 0, breaks = 0;
    for (const PlannedEmployee &e : plan.employees) {
        if (e.skipped) continue;
        if (!e.existingId) ++employees;
        for (int k = 0; k < 2; ++k)
            if (e.breaks[k]) breaks += int(e.breaks[k]->size());
        for (const PlannedPost &p : e.posts) {
            if (!p.existingId) ++posts;
            allowances += int(p.allowances.size());
        }
    }
    KeyBlock empKeys(tr, QStringLiteral("GEN_EMPLIST"), employees), postKeys(tr, QStringLiteral("GEN_EMPSTAFF"), posts),
        stimKeys(tr, QStringLiteral("GEN_EMPSSTIMULATE"), allowances), breakKeys(tr, QStringLiteral("GEN_EMPSPEC"), breaks);

    const QStringList empColumns = {"EMP_ID", "DEP_ID_INTERNAL", "EMP_TAB", "EMP_FNAME", "EMP_NNAME", "EMP_SNAME",
                                    "EMP_DSTAGE", "EMP_DSPECSTAG", "EMP_SEX"};
    // The post columns come from the shared column list, so a new post column there is inserted
    // without changes here.
    QStringList postColumns = {"EMPS_ID", "EMP_ID"};
    for (const EmployeeFileColumn &c : EmployeeFileColumns())
        if (!c.card) postColumns << c.key;
    Statement insertEmp(tr, InsertSql(QStringLiteral("EMPLIST"), empColumns));
    Statement insertPost(tr, InsertSql(QStringLiteral("EMPSTAF"), postColumns));
    Statement insertStim(tr, InsertSql(QStringLiteral("EMPSSTIMULATE"), {"EMPSS_ID", "EMP_ID", "EMPS_ID", "STIM_ID", "STIM_PERCENT", "STIM_SUM"}));
    Statement insertBreak(tr, InsertSql(QStringLiteral("EMPSPEC"), {"EMPSS_ID", "EMP_ID", "EMPSS_BEGIN", "EMPSS_END", "EMPSS_STG_TYPE"}));
    UpdateStatements updateEmp(tr, QStringLiteral("EMPLIST"), QStringLiteral("EMP_ID"));
    UpdateStatements updatePost(tr, QStringLiteral("EMPSTAF"), QStringLiteral("EMPS_ID"));
    UpdateStatements updateStim(tr, QStringLiteral("EMPSSTIMULATE"), QStringLiteral("EMPSS_ID"));
    // These columns are set to 0 on insert when the file leaves them empty, as the template's
    // "(пусто - …)" notes say.
    const QStringList defaultsZero = {"EMP_SEX", "EMPS_BASIC", "EMPS_STAGE", "EMPS_SPECSTAG", "EMPS_GRADE_COUNTRY"};

    for (const PlannedEmployee &e : plan.employees) {
        if (e.skipped) continue;
        int64_t empId = e.existingId;
        if (empId) {
            std::map<QString, Value> card = e.card;
            // The personnel number is how the employee was found, so it is not rewritten; only
            // columns the file fills are changed.
            card.erase(QStringLiteral("EMP_TAB"));
            updateEmp.Run(empId, card);
            ++result.employeesUpdated;
        } else {
            empId = empKeys.Next();
            for (const QString &c : empColumns) {
                auto it = e.card.find(c);
                // Each column gets the file's value, or 0 for the defaults above, or NULL.
                insertEmp.Set(c, it != e.card.end() ? it->second : defaultsZero.contains(c) ? Value(0) : Value());
            }
            insertEmp.Set(QStringLiteral("EMP_ID"), Value(empId));
            insertEmp.Set(QStringLiteral("DEP_ID_INTERNAL"), Value(org));
            insertEmp.Execute();
            ++result.employeesAdded;
        }
        for (int k = 0; k < 2; ++k) {
            if (!e.breaks[k]) continue;
            // Breaks are replaced only for a kind the file gives; an empty break cell leaves the
            // stored breaks of that kind as they are.
            if (e.existingId)  // the file's list of breaks of this kind replaces the card's
                ExecSql(tr, QStringLiteral("DELETE FROM EMPSPEC WHERE EMP_ID = :EMP_ID AND EMPSS_STG_TYPE = :KIND"),
                        {{QStringLiteral("EMP_ID"), Value(empId)}, {QStringLiteral("KIND"), Value(k + 1)}});
            for (const auto &[from, to] : *e.breaks[k]) {
                insertBreak.Set(QStringLiteral("EMPSS_ID"), Value(breakKeys.Next()));
                insertBreak.Set(QStringLiteral("EMP_ID"), Value(empId));
                insertBreak.Set(QStringLiteral("EMPSS_BEGIN"), Value(from));
                insertBreak.Set(QStringLiteral("EMPSS_END"), Value(to));
                insertBreak.Set(QStringLiteral("EMPSS_STG_TYPE"), Value(k + 1));
                insertBreak.Execute();
            }
        }
        for (const PlannedPost &p : e.posts) {
            std::map<QString, Value> values = p.values;
            // at() always finds the key: the plan has a department to create only when creating
            // was allowed, otherwise it carries an error and is never written.
            if (!p.newDepartment.isEmpty()) values[QStringLiteral("DEP_ID")] = Value(createdDeps.at(p.newDepartment));
            if (!p.newProfession.isEmpty()) values[QStringLiteral("PROF_ID")] = Value(createdProfs.at(p.newProfession));
            int64_t postId = p.existingId;
            if (postId) {
                // A stored post gets only the columns the file fills; the others keep their stored
                // values.
                updatePost.Run(postId, values);
                ++result.postsUpdated;
            } else {
                postId = postKeys.Next();
                for (const QString &c : postColumns) {
                    auto it = values.find(c);
                    insertPost.Set(c, it != values.end() ? it->second : defaultsZero.contains(c) ? Value(0) : Value());
                }
                insertPost.Set(QStringLiteral("EMPS_ID"), Value(postId));
                insertPost.Set(QStringLiteral("EMP_ID"), Value(empId));
                insertPost.Execute();
                ++result.postsAdded;
            }
            for (const PlannedAllowance &a : p.allowances) {
                // the percentage-or-sum rule: the one given, the other 0
                const Value percent = a.percent.isNull() ? Value(0.0) : a.percent;
                const Value sum = a.sum.isNull() ? Value(Money()) : a.sum;
                // On a stored post, an allowance of the same type replaces the first stored one
                // (lowest EMPSS_ID) instead of adding a second.
                if (p.existingId) {
                    const Value own = QueryValue(tr, QStringLiteral("SELECT FIRST 1 EMPSS_ID FROM EMPSSTIMULATE WHERE EMPS_ID = :EMPS_ID "
                                                                    "AND STIM_ID = :STIM_ID ORDER BY EMPSS_ID"),
                                                 {{QStringLiteral("EMPS_ID"), Value(postId)}, {QStringLiteral("STIM_ID"), Value(a.stimId)}});
                    if (!own.isNull()) {
                        updateStim.Run(own.toInt64(), {{QStringLiteral("STIM_PERCENT"), percent}, {QStringLiteral("STIM_SUM"), sum}});
                        stimKeys.Next();  // reserved for it, not needed
                        continue;
                    }
                }
                insertStim.Set(QStringLiteral("EMPSS_ID"), Value(stimKeys.Next()));
                insertStim.Set(QStringLiteral("EMP_ID"), Value(empId));
                insertStim.Set(QStringLiteral("EMPS_ID"), Value(postId));
                insertStim.Set(QStringLiteral("STIM_ID"), Value(a.stimId));
                insertStim.Set(QStringLiteral("STIM_PERCENT"), percent);
                insertStim.Set(QStringLiteral("STIM_SUM"), sum);
                insertStim.Execute();
                // Only inserted allowances are counted; updated ones are not.
                ++result.allowancesAdded;
            }
        }
    }
    // Nothing written above is committed until this point.
    scope.Commit();
    return result;
}
