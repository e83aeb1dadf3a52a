/*
 * Builds the card index's personnel lists as in-memory tables: each database builder checks its
 * dates, reads the organisation's name, runs its statements in the caller's transaction and fills
 * a one-record heading table and a row table, both left on their first record. Seniority texts and
 * percents come from a TariffCalculator over a BatchTariffSource loaded once per organisation, and
 * that source's statement count is added to the builder's own at the end. Each statement the
 * builders open adds one to statementCount. The filter list touches no database: it copies the
 * rows of an already filled grid, column by column.
 */
#include "reports/seniority/SeniorityBuilders.h"
#include "db/Database.h"
#include "db/StatementColumns.h"
#include "reports/tarif/TarifListBuilder.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/TariffCalculator.h"
#include "tariff/TariffData.h"
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace {

// Column factories: only text columns carry a size; integer, money and date columns pass 0.
MemColumn Int(const char *name) { return {QString::fromLatin1(name), ColumnType::Integer, 0}; }
MemColumn Txt(const char *name, int size) { return {QString::fromLatin1(name), ColumnType::Text, size}; }
MemColumn Mon(const char *name) { return {QString::fromLatin1(name), ColumnType::Money2, 0}; }
MemColumn Dat(const char *name) { return {QString::fromLatin1(name), ColumnType::Date, 0}; }

// The table is opened before it is handed out, because every caller appends rows to it straight
// away.
std::shared_ptr<MemTable> NewTable(std::vector<MemColumn> columns)
{
    auto t = std::make_shared<MemTable>(std::move(columns));
    t->Open();
    return t;
}

// The organisation's name; the given one wins when set. Throws when there is no such organisation.
QString OrganisationName(Transaction &tr, int org, const QString &given, int64_t &statements)
{
    // Only a row with DEP_PARENT = 0 matches, so the key of an inner department throws just as an
    // unknown key does.
    Statement st(tr, QStringLiteral("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), org);
    st.Open();
    ++statements;
    if (!st.Fetch())
        throw std::invalid_argument(QStringLiteral("Организация с ключом %1 не найдена").arg(org).toStdString());
    // The row is read even when a name is given, so a wrong key throws whatever name the caller
    // passes.
    return given.isEmpty() ? st.Get(0).toString() : given;
}

// One heading record; an invalid date is stored as a null Value, e.g. the seniority list passes no
// end date, so its DATE_END stays null.
std::shared_ptr<MemTable> Heading(const QDate &begin, const QDate &end, const QString &depDef)
{
    auto t = NewTable(TarifCorporateColumns());
    t->Append({{"DATE_BEGIN", begin.isValid() ? Value(begin) : Value()},
               {"DATE_END", end.isValid() ? Value(end) : Value()},
               {"DEP_DEF", depDef}});
    return t;
}

// No trimming: an empty part still keeps both spaces around it, so "A", "" and "C" give "A  C".
QString JoinNames(const Value &f, const Value &n, const Value &s)
{
    return f.toString() + QLatin1Char(' ') + n.toString() + QLatin1Char(' ') + s.toString();
}

} // namespace

// ---- the seniority list ------------------------------------------------------------------------

QString SeniorityListSortColumn(const QString &field)
{
    // Matches without regard to case and returns the canonical spelling; a card index column that
    // the stage table lacks, e.g. "QUAC_DEF", falls back to EMP_TAB.
    for (const char *c : {"EMP_TAB", "EMP_FNAME", "EMP_NNAME", "EMP_SNAME", "PROF_DEF"})
        if (field.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return QString::fromLatin1(c);
    return QStringLiteral("EMP_TAB");
}

SeniorityListData BuildSeniorityList(Transaction &tr, const SeniorityListParams &p)
{
    // The date is checked before any statement runs, so a missing date costs no database work.
    if (!p.date.isValid()) throw std::invalid_argument("Не указана дата списка");
    SeniorityListData out;
    const QString name = OrganisationName(tr, p.organisationKey, p.organisationName, out.statementCount);
    // Tariff data for the whole organisation is read once, here; after that the calculator asks
    // this source instead of the database for each employee.
    BatchTariffSource source(LoadTariffData(tr, p.organisationKey));
    TariffCalculator calc(&source);

    // The column order must match the values vector built for each fetched row below.
    out.stage = NewTable({Int("EMP_TAB"), Txt("EMP_FNAME", 250), Txt("EMP_NNAME", 50), Txt("EMP_SNAME", 50),
                          Txt("DEP_DEF", 250), Txt("PROF_DEF", 250), Txt("STAGE_TEXT", 100), Txt("SPECSTAGE_TEXT", 100),
                          Int("RATL_ID")});
    // The department and assignment keys live beside the values only for the pre-sort below; they
    // never become table columns.
    struct Source {
        int64_t depId, empsId;
        std::vector<Value> values;
    };
    std::vector<Source> rows;
    {
        Statement st(tr, TarifAssignmentsSql(QStringLiteral(
            "S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_DSTAGE, E.EMP_DSPECSTAG, "
            "S.DEP_ID, D.DEP_DEF_FULL AS DEP_DEF, P.PROF_DEF_FULL, K.RATL_ID, S.EMPS_SPECSTAG")));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey)
            .Set(QStringLiteral("RATL_ID1"), 1)
            .Set(QStringLiteral("RATL_ID2"), 4)
            .Set(QStringLiteral("EMPS_DATA"), p.date);
        st.Open();
        ++out.statementCount;
        // Column positions are looked up by name once, before the fetch loop, which then reads by
        // number.
        const int cEmps = RequireColumn(st, "EMPS_ID"), cEmp = RequireColumn(st, "EMP_ID"), cTab = RequireColumn(st, "EMP_TAB"),
                  cFname = RequireColumn(st, "EMP_FNAME"), cNname = RequireColumn(st, "EMP_NNAME"),
                  cSname = RequireColumn(st, "EMP_SNAME"), cDstage = RequireColumn(st, "EMP_DSTAGE"),
                  cDspec = RequireColumn(st, "EMP_DSPECSTAG"), cDep = RequireColumn(st, "DEP_ID"),
                  cDepDef = RequireColumn(st, "DEP_DEF"), cProfDef = RequireColumn(st, "PROF_DEF_FULL"),
                  cRatl = RequireColumn(st, "RATL_ID"), cSpec = RequireColumn(st, "EMPS_SPECSTAG");
        while (st.Fetch()) {
            const int64_t empId = st.Get(cEmp).toInt64();
            // The third argument selects the kind of seniority: 1 ordinary, 2 special, the same
            // numbering the transition list uses.
            const QString ordinary = calc.SeniorityText(st.Get(cDstage).toDate(), empId, 1, p.date);
            // special seniority shows only where this post pays it
            const QString special =
                FlagSet(st.Get(cSpec)) ? calc.SeniorityText(st.Get(cDspec).toDate(), empId, 2, p.date) : QString();
            // The nine values follow the stage table's columns in order.
            rows.push_back({st.Get(cDep).toInt64(), st.Get(cEmps).toInt64(),
                            {st.Get(cTab), st.Get(cFname), st.Get(cNname), st.Get(cSname), st.Get(cDepDef),
                             st.Get(cProfDef), ordinary, special, st.Get(cRatl)}});
        }
    }
    // the source comes by department
    std::stable_sort(rows.begin(), rows.end(), [](const Source &a, const Source &b) {
        // Example: rows (dep 7, emps 3), (dep 2, emps 9), (dep 7, emps 1) come out as (2, 9), (7,
        // 1), (7, 3).
        return a.depId != b.depId ? a.depId < b.depId : a.empsId < b.empsId;
    });
    for (Source &r : rows) out.stage->AppendValues(std::move(r.values));
    // The final order is by tarification list first, then by the column the card index sorts by.
    out.stage->Sort({{QStringLiteral("RATL_ID")}, {SeniorityListSortColumn(p.sortField)}});
    out.stage->First();
    // The heading carries only the list date; DATE_END stays null.
    out.corporate = Heading(p.date, {}, name);
    // Added after all calculations, so it counts every statement the batch source ran.
    out.statementCount += source.StatementCount();
    return out;
}

// ---- the transition to the next seniority group ---------------------------------------------------

QString NextGroupErrorText(const QString &error)
{
    // Plain concatenation: the error text follows the fixed sentence after its trailing space.
    return QStringLiteral("Возникла ошибка при формировании списка перехода в следующую стажевую группу ") + error;
}

NextGroupData BuildNextGroupList(Transaction &tr, const NextGroupParams &p)
{
    // Both ends are required; their order is not checked here.
    if (!p.periodBegin.isValid() || !p.periodEnd.isValid()) throw std::invalid_argument("Введите дату");
    NextGroupData out;
    const QString name = OrganisationName(tr, p.organisationKey, p.organisationName, out.statementCount);
    BatchTariffSource source(LoadTariffData(tr, p.organisationKey));
    TariffCalculator calc(&source);

    // Assignments paying either seniority and current on the last day of the period, by employee
    // in key order: "the first assignment" of an employee is the one with the lowest key.
    struct Post {
        int64_t profId;
        bool ordinary, special;
    };
    std::unordered_map<int64_t, std::vector<Post>> posts;
    {
        Statement st(tr, QStringLiteral(
            "SELECT S.EMPS_ID, S.EMP_ID, S.EMPS_STAGE, S.EMPS_SPECSTAG, S.PROF_ID, P.TPS_ID_SPECIAL, S.EMPS_DDISM "
            "FROM EMPSTAF S JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
            "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND (S.EMPS_STAGE = 1 OR S.EMPS_SPECSTAG = 1) "
            "AND (S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATA) "
            "AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATA) ORDER BY S.EMPS_ID"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey).Set(QStringLiteral("EMPS_DATA"), p.periodEnd);
        st.Open();
        ++out.statementCount;
        // Columns are read by position in the select list: 1 EMP_ID, 4 PROF_ID, 2 and 3 the two
        // seniority flags. Because rows come in EMPS_ID order, each employee's vector is in key
        // order.
        while (st.Fetch())
            posts[st.Get(1).toInt64()].push_back({st.Get(4).toInt64(), FlagSet(st.Get(2)), FlagSet(st.Get(3))});
    }

    out.nextStage = NewTable({Int("EMP_TAB"), Txt("FIO", 500), Dat("DATA_GTAGE_BEGIN"), Int("STAGE_BEGIN"),
                              Int("STAGE_END"), Txt("TYPE_STAGE", 20), Mon("PERCENT")});
    // Only employees with at least one seniority start date are read, in EMP_ID order.
    Statement st(tr, QStringLiteral(
        "SELECT EMP_ID, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, EMP_DSPECSTAG FROM EMPLIST "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND (EMP_DSTAGE IS NOT NULL OR EMP_DSPECSTAG IS NOT NULL) "
        "ORDER BY EMP_ID"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey);
    st.Open();
    ++out.statementCount;
    while (st.Fetch()) {
        const int64_t empId = st.Get(0).toInt64();
        auto it = posts.find(empId);
        // An employee with no assignment paying either seniority gets no row.
        if (it == posts.end()) continue;
        for (int kind : {1, 2}) {
            // Kind 1 takes EMP_DSTAGE (column 5), kind 2 takes EMP_DSPECSTAG (column 6); a missing
            // date skips only that kind.
            const QDate start = st.Get(kind == 1 ? 5 : 6).toDate();
            if (!start.isValid()) continue;
            const Post *post = nullptr;
            // The first assignment in key order that pays this kind: with assignment 10 paying
            // only special and 12 paying only ordinary, special uses 10 and ordinary uses 12.
            for (const Post &q : it->second)
                if (kind == 1 ? q.ordinary : q.special) { post = &q; break; }
            if (!post) continue;
            // breaks are clipped at each of the two dates, so one inside the period delays the move
            const double before = calc.SeniorityPercent(empId, post->profId, start, p.periodBegin, kind);
            const TariffCalculator::SeniorityMatch match =
                calc.MatchSeniority(empId, post->profId, start, p.periodEnd, kind);
            const double after = match.percent;
            // A row appears only when the percent grows over the period and a group was matched:
            // 10 at the start and 15 at the end gives a row with 15, while 15 and 15 gives none.
            if (!(after > before) || !match.group) continue;
            // The values follow the nextStage columns; the group bounds are narrowed to int for
            // the integer columns.
            out.nextStage->AppendValues({st.Get(1), JoinNames(st.Get(2), st.Get(3), st.Get(4)), start,
                                         int(match.group->SeniorityGroupBegin), int(match.group->SeniorityGroupEnd),
                                         QString::fromUtf8(kind == 1 ? SeniorityText::Ordinary : SeniorityText::Special),
                                         after});
        }
    }
    // An employee moving in both kinds gets two adjacent rows, ordered by the kind's text.
    out.nextStage->Sort({{QStringLiteral("EMP_TAB")}, {QStringLiteral("TYPE_STAGE")}});
    out.nextStage->First();
    // The heading carries both period dates.
    out.corporate = Heading(p.periodBegin, p.periodEnd, name);
    out.statementCount += source.StatementCount();
    return out;
}

// ---- the employees by post ------------------------------------------------------------------------

QString EmpByPostOrder(const QString &field)
{
    // fixed texts only: the sort field never reaches the statement itself
    static const std::pair<const char *, const char *> orders[] = {
        {"EMP_TAB", "E.EMP_TAB"},       {"EMP_FNAME", "E.EMP_FNAME"},   {"EMP_NNAME", "E.EMP_NNAME"},
        {"EMP_SNAME", "E.EMP_SNAME"},   {"PROF_DEF", "P.PROF_DEF"},     {"QUAC_DEF", "C.QUAC_DEF"},
        {"QUAC_ID", "C.QUAC_DEF"},      {"EMPS_DQUAC", "S.EMPS_DQUAC"}, {"QUAL_DEF", "Q.QUAL_DEF"},
        {"EMPS_DADM", "S.EMPS_DADM"},   {"EMPS_DDISM", "S.EMPS_DDISM"}, {"EMPS_RATE", "S.EMPS_RATE"},
        {"EMPS_QUANTRATE", "S.EMPS_QUANTRATE"},
    };
    // The loop does not stop at a match, but each key appears once, so at most one entry applies;
    // no match keeps E.EMP_TAB.
    QString first = QStringLiteral("E.EMP_TAB");
    for (const auto &[f, sql] : orders)
        if (field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) first = QString::fromLatin1(sql);
    // Both tie-breakers are always appended, e.g. "emps_rate" gives "S.EMPS_RATE, S.EMPS_BASIC,
    // S.EMPS_ID".
    return first + QStringLiteral(", S.EMPS_BASIC, S.EMPS_ID");
}

EmpListData BuildEmpByPostList(Transaction &tr, const EmpByPostParams &p)
{
    // The date is checked before the organisation lookup.
    if (!p.date.isValid()) throw std::invalid_argument("Не указана дата списка");
    EmpListData out;
    QString heading = OrganisationName(tr, p.organisationKey, p.organisationName, out.statementCount);
    QString branchFilter;
    // Department 0 selects the whole organisation: no lookup, no filter, and the heading is the
    // bare name.
    if (p.department != 0) {
        Statement st(tr, QStringLiteral(
            "SELECT DEP_PARENT, DEP_KOD, DEP_DEF, DEP_DEF_FULL FROM DEPARTMENT "
            "WHERE DEP_ID = :DEP_ID AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
        st.Set(QStringLiteral("DEP_ID"), p.department).Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey);
        st.Open();
        ++out.statementCount;
        if (!st.Fetch())
            throw std::invalid_argument(
                QStringLiteral("В организации нет подразделения с ключом %1").arg(p.department).toStdString());
        // The organisation's own node (DEP_PARENT 0) also keeps the whole organisation, with no
        // suffix in the heading.
        const bool top = st.Get(0).toInt64() == 0;
        if (!top) {
            QString text = p.departmentText;
            if (text.isEmpty()) {
                // as the card index's tree shows it
                const QString kod = st.Get(1).toString(), full = st.Get(3).toString();
                // Code and full name are joined by one space, falling back to DEP_DEF when the
                // full name is empty: code "05", empty full name and DEP_DEF "Accounts" give "05
                // Accounts".
                text = (kod.isEmpty() ? QString() : kod + QLatin1Char(' ')) + (full.isEmpty() ? st.Get(2).toString() : full);
            }
            heading += QStringLiteral(" (") + text + QLatin1Char(')');
            // The branch is read through a live source on the same transaction; its statements are
            // counted right after the call.
            LiveTariffSource source(tr, p.organisationKey);
            TariffCalculator calc(&source);
            const std::vector<int64_t> branch = calc.DepartmentBranch(std::vector<int64_t>{p.department}, 1);
            out.statementCount += source.StatementCount();
            // The branch keys go into the statement as an integer list, added to the WHERE clause
            // ahead of the ORDER BY.
            branchFilter = QStringLiteral(" AND S.DEP_ID IN (") + IntegerKeyList(branch) + QLatin1Char(')');
        }
    }
    out.corporate = Heading(p.date, {}, heading);

    // Only fixed texts are joined into the statement: the branch filter made from integer keys and
    // the ORDER BY taken from EmpByPostOrder's table.
    Statement st(tr, QStringLiteral(
        "SELECT D.DEP_KOD, D.DEP_DEF, D.DEP_DEF_FULL, P.PROF_DEF, S.EMPS_QUANTRATE, S.EMPS_BASIC, S.EMPS_DADM, "
        "S.EMPS_DDISM, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, Q.QUAL_DEF "
        "FROM EMPSTAF S LEFT JOIN QUALIFICLEVEL Q ON Q.QUAL_ID = S.QUAL_ID "
        "JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
        "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID LEFT JOIN QUALIFICCAT C ON C.QUAC_ID = S.QUAC_ID "
        "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
        "AND (S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATE) "
        "AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATE)")
        + branchFilter + QStringLiteral(" ORDER BY ") + EmpByPostOrder(p.sortField));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey).Set(QStringLiteral("EMPS_DATE"), p.date);
    st.Open();
    ++out.statementCount;
    // The list takes its columns from the statement, so they are the select list in order.
    out.list = std::make_shared<MemTable>();
    out.list->SetColumnsFrom(st.Columns());
    out.list->Open();
    // One buffer sized to the column count is refilled for every fetched row.
    std::vector<Value> row(size_t(st.ColumnCount()));
    while (st.Fetch()) {
        for (int c = 0; c < st.ColumnCount(); ++c) row[size_t(c)] = st.Get(c);
        out.list->AppendValues(row);
    }
    out.list->First();
    return out;
}

// ---- the list by filter ---------------------------------------------------------------------------

EmpListData BuildEmpFilterList(const MemTable &grid, const QDate &date, const QString &organisationName)
{
    // This fixed list sets the output's columns and their order, whatever columns the grid has.
    static const char *const fields[] = {"EMP_ID", "EMP_TAB", "EMP_FNAME", "EMP_NNAME", "EMP_SNAME", "PROF_DEF",
                                         "DEP_ID_INTERNAL", "EMP_DSTAGE", "EMP_DSPECSTAG", "EMPS_BASIC", "EMPS_DADM",
                                         "EMPS_DDISM", "EMPS_ID", "EMP_SEX", "EMPS_RATE", "EMPS_QUANTRATE", "QUAC_ID",
                                         "QUAC_DEF", "QUAL_ID", "QUAL_DEF", "PROF_ID", "EMPS_DQUAC", "EMPS_TCAT"};
    EmpListData out;
    out.corporate = Heading(date, {}, organisationName);
    std::vector<MemColumn> columns;
    std::vector<int> from;
    for (const char *f : fields) {
        const QString name = QString::fromLatin1(f);
        // A field the grid lacks becomes a 500-character text column with null values; every
        // column takes the list's own spelling of its name.
        const int c = grid.ColumnIndex(name);
        from.push_back(c);
        MemColumn col = c >= 0 ? grid.Column(c) : MemColumn{name, ColumnType::Text, 500};
        col.name = name;
        columns.push_back(col);
    }
    out.list = NewTable(std::move(columns));
    // A closed grid gives a list with its columns and heading but no rows.
    if (!grid.IsOpen()) return out;
    // the rows as the grid shows them: its filter and its order
    for (int r = 0; r < grid.RecordCount(); ++r) {
        std::vector<Value> v;
        v.reserve(from.size());
        for (int c : from) v.push_back(c >= 0 ? grid.ValueAt(r, c) : Value());
        out.list->AppendValues(std::move(v));
    }
    out.list->First();
    return out;
}
