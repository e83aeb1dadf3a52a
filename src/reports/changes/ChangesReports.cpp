/*
 * Builds two reports from the change journal: a listing of journal operations, and the changes of
 * salaries, shares and allowances in a period with each assignment's monthly pay before and after.
 * Pay changes are found by loading today's EMPSTAF and EMPSSTIMULATE rows and walking the journal
 * lines from the newest backwards, undoing one operation at a time. For each operation inside the
 * period, the pay is computed just before and just after its lines are undone. The calculation
 * runs through a source that feeds the reconstructed allowances to TariffCalculator. Builders fill
 * named data sets, which the sheet writers read back by name.
 */
#include "reports/changes/ChangesReports.h"
#include "db/OperationTag.h"
#include "reports/xlsx/SheetWriter.h"
#include "schema/DatabaseSchema.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/TariffCalculator.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// A row as the journal knows it: present or not, its columns as the journal's text.
struct RowState {
    // False for a row that did not exist at the reconstructed moment; cols keep its last known
    // values even then.
    bool present = false;
    std::map<QString, Value> cols;
    // Empty both for a column never loaded and for a NULL value.
    QString Text(const char *column) const
    {
        const auto it = cols.find(QString::fromLatin1(column));
        return it == cols.end() || it->second.isNull() ? QString() : it->second.toString();
    }
};

// One journal line: its operation, its table, the row key, the kind, the column, and the values
// before and after.
struct Line {
    int64_t op = 0;
    bool assignment = true;  // EMPSTAF, else EMPSSTIMULATE
    int64_t key = 0;
    // The code tests only for 'I' and 'U'; any other kind is treated as a removal.
    QChar kind;
    QString column;
    Value oldValue, newValue;
};

// An allowance kind from STIMULATE: its flag (only 1 and 2 enter the pay), whether it is prorated,
// and its code and name as text.
struct Kind {
    int flag = 0;
    bool prorate = false;
    QString text;
};

// An employee's tab number, short name, and the two seniority start dates passed to the
// calculator.
struct Person {
    int64_t tab = 0;
    QString name;
    QDate ordinary, special;
};

// The pay source of one reconstructed assignment: its allowances as they were, the rest as loaded.
class ReconstructedSource : public TariffSource {
public:
    // Forwards every query to the batch-loaded source except assignment allowances, which come
    // from the reconstructed rows of the one target assignment.
    explicit ReconstructedSource(BatchTariffSource &base) : m_base(base) {}
    std::span<const SeniorityBreak> Breaks(int64_t empId, int kind) override { return m_base.Breaks(empId, kind); }
    std::optional<ProfessionSeniority> Profession(int64_t profId) override { return m_base.Profession(profId); }
    std::span<const SeniorityGroup> Groups(int64_t typeId) override { return m_base.Groups(typeId); }
    std::span<const AllowanceRow> AssignmentAllowances(int64_t empsId, int flag) override
    {
        // Other assignments and flags outside 1..2 get no allowances, so rows[0] is never read.
        if (empsId != target || flag < 1 || flag > 2) return {};
        return rows[size_t(flag)];
    }
    std::span<const AllowanceRow> PositionAllowances(int64_t stfId, int flag) override { return m_base.PositionAllowances(stfId, flag); }
    std::vector<int64_t> ChildDepartments(const std::vector<int64_t> &parents) override { return m_base.ChildDepartments(parents); }
    std::optional<int64_t> ParentDepartment(int64_t depId) override { return m_base.ParentDepartment(depId); }
    int64_t StatementCount() const override { return m_base.StatementCount(); }

    // Set by the pay lambda before each calculation; rows is indexed by allowance flag.
    int64_t target = 0;
    std::vector<AllowanceRow> rows[3];

private:
    BatchTariffSource &m_base;
};

// Shows a stored number with up to 15 significant digits and a percent sign, so "12.50" becomes
// "12.5 %"; text that does not parse is shown unchanged.
QString Percent(const QString &stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) + QStringLiteral(" %") : stored;
}

QString AllowanceValue(const RowState &r)
{
    const QString sum = r.Text("STIM_SUM"), percent = r.Text("STIM_PERCENT");
    // A sum takes precedence over a percent, and a dash is shown when neither is set.
    if (!sum.isEmpty()) return JournalMoneyText(sum);
    return percent.isEmpty() ? QStringLiteral("—") : Percent(percent);
}

QString Dash(const QString &s) { return s.isEmpty() ? QStringLiteral("—") : s; }

} // namespace

// The period runs from the report date to dateEnd, or is the report day alone when no end is set.
JournalFilter JournalFilterOf(const ReportParams &p)
{
    JournalFilter f;
    f.organisation = p.organisationKey;
    f.from = p.date;
    f.to = p.dateEnd.isValid() ? p.dateEnd : p.date;
    f.department = p.department;
    return f;
}

std::vector<PayChange> BuildPayChanges(Transaction &tr, int org, const QDate &from, const QDate &to, int64_t department)
{
    std::vector<PayChange> out;
    // An empty list when the database has no change journal.
    if (!HasChangeJournal(tr)) return out;

    // the operations of the period that touched a salary, a share or an allowance
    struct Op {
        QDateTime time;
        QString who;
    };
    std::map<int64_t, Op> periodOps;
    {
        // Operations in the period that wrote a line for this organisation: any line on
        // allowances, and on assignments either an insert or removal, or an update of the rate or
        // the share.
        Statement st(tr, QStringLiteral(
            "SELECT O.JOP_ID, O.JOP_TIME, O.JOP_DESCRIPTION, O.JOP_OUTSIDE, O.JOP_HOST, O.JOP_OSUSER, O.JOP_CLIENT_ADDRESS, "
            "O.JOP_CLIENT_PROCESS FROM JOURNAL_OPERATION O WHERE O.JOP_TIME >= :T_FROM AND O.JOP_TIME < :T_TO AND EXISTS "
            "(SELECT 1 FROM JOURNAL J WHERE J.JOP_ID = O.JOP_ID AND J.JRN_ORG = :ORG AND "
            "(J.JRN_TABLE = 'EMPSSTIMULATE' OR (J.JRN_TABLE = 'EMPSTAF' AND (J.JRN_KIND <> 'U' OR "
            "J.JRN_COLUMN IN ('EMPS_RATE', 'EMPS_QUANTRATE')))))"));
        st.Set(QStringLiteral("T_FROM"), Value(QDateTime(from, QTime(0, 0))));
        // The upper bound is the midnight after `to` and is excluded, so the whole last day is
        // included.
        st.Set(QStringLiteral("T_TO"), Value(QDateTime(to.addDays(1), QTime(0, 0))));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch()) {
            QStringList where;
            // A nonzero JOP_OUTSIDE takes columns 6 and 7, otherwise columns 4 and 5 are used; the
            // non-empty ones follow the description in brackets, as in "Edit (HOST, user)".
            for (int c : st.Get(3).toInt() ? std::vector<int>{6, 7} : std::vector<int>{4, 5})
                if (!st.Get(c).toString().isEmpty()) where << st.Get(c).toString();
            QString who = st.Get(2).toString();
            if (!where.isEmpty()) who += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
            periodOps[st.Get(0).toInt64()] = {st.Get(1).toDateTime(), who};
        }
        st.Close();
    }
    if (periodOps.empty()) return out;
    // periodOps is ordered by JOP_ID, so this is the smallest operation id in the period.
    const int64_t firstOp = periodOps.begin()->first;

    // every later line of those tables: the rows are taken back from today to each operation
    std::vector<Line> lines;
    {
        // Every journal line from that operation on, including later operations outside the period
        // and lines with a NULL organisation, newest first. This order is what lets undoing them
        // one by one rebuild each earlier state.
        Statement st(tr, QStringLiteral(
            "SELECT JOP_ID, JRN_TABLE, JRN_KEY, JRN_KIND, JRN_COLUMN, JRN_OLD, JRN_NEW FROM JOURNAL WHERE JOP_ID >= :OP "
            "AND JRN_TABLE IN ('EMPSTAF', 'EMPSSTIMULATE') AND (JRN_ORG = :ORG OR JRN_ORG IS NULL) ORDER BY JOP_ID DESC, JRN_ID DESC"));
        st.Set(QStringLiteral("OP"), Value(firstOp));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch())
            lines.push_back({st.Get(0).toInt64(), st.Get(1).toString().trimmed() == QLatin1String("EMPSTAF"), st.Get(2).toInt64(),
                             st.Get(3).toString().at(0), st.Get(4).toString().trimmed(), st.Get(5), st.Get(6)});
        st.Close();
    }

    // today's rows, as text the way the journal keeps values
    std::unordered_map<int64_t, RowState> asg, alw;
    std::unordered_map<int64_t, std::unordered_set<int64_t>> allowancesOf;  // EMPS_ID -> EMPSS_ID
    {
        // Values are cast to text so today's rows hold the same form as the journal's old and new
        // values that revert writes into them.
        Statement st(tr, QStringLiteral(
            "SELECT S.EMPS_ID, CAST(S.EMP_ID AS VARCHAR(500)), CAST(S.DEP_ID AS VARCHAR(500)), CAST(S.PROF_ID AS VARCHAR(500)), "
            "CAST(S.EMPS_RATE AS VARCHAR(500)), CAST(S.EMPS_QUANTRATE AS VARCHAR(500)), CAST(S.EMPS_GRADE_COUNTRY AS VARCHAR(500)), "
            "CAST(S.EMPS_STAGE AS VARCHAR(500)), CAST(S.EMPS_SPECSTAG AS VARCHAR(500)) FROM EMPSTAF S JOIN EMPLIST E "
            "ON E.EMP_ID = S.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        static const char *names[] = {"EMP_ID", "DEP_ID", "PROF_ID", "EMPS_RATE", "EMPS_QUANTRATE", "EMPS_GRADE_COUNTRY",
                                      "EMPS_STAGE", "EMPS_SPECSTAG"};
        while (st.Fetch()) {
            // Only assignments of employees of this organisation; rows of others are created later
            // by revert, from journal lines alone.
            RowState &r = asg[st.Get(0).toInt64()];
            r.present = true;
            for (int i = 0; i < 8; ++i) r.cols[QString::fromLatin1(names[i])] = st.Get(i + 1);
        }
        st.Close();
        Statement a(tr, QStringLiteral(
            "SELECT A.EMPSS_ID, CAST(A.EMPS_ID AS VARCHAR(500)), CAST(A.STIM_ID AS VARCHAR(500)), "
            "CAST(A.STIM_PERCENT AS VARCHAR(500)), CAST(A.STIM_SUM AS VARCHAR(500)) FROM EMPSSTIMULATE A JOIN EMPLIST E "
            "ON E.EMP_ID = A.EMP_ID WHERE E.DEP_ID_INTERNAL = :ORG"));
        a.Set(QStringLiteral("ORG"), Value(org));
        a.Open();
        while (a.Fetch()) {
            const int64_t key = a.Get(0).toInt64();
            RowState &r = alw[key];
            r.present = true;
            r.cols[QStringLiteral("EMPS_ID")] = a.Get(1);
            r.cols[QStringLiteral("STIM_ID")] = a.Get(2);
            r.cols[QStringLiteral("STIM_PERCENT")] = a.Get(3);
            r.cols[QStringLiteral("STIM_SUM")] = a.Get(4);
            // Index from an assignment to its allowance rows; revert keeps it current when an
            // allowance changes owner.
            allowancesOf[a.Get(1).toString().toLongLong()].insert(key);
        }
        a.Close();
    }

    std::unordered_map<int64_t, Kind> kinds;
    {
        Statement st(tr, QStringLiteral("SELECT STIM_ID, STIM_FLAG, STIM_PRORATE, COALESCE(STIM_COD || ' ', '') || "
                                        "COALESCE(STIM_NAME, '') FROM STIMULATE"));
        st.Open();
        while (st.Fetch()) kinds[st.Get(0).toInt64()] = {st.Get(1).toInt(), FlagSet(st.Get(2)), st.Get(3).toString().trimmed()};
        st.Close();
    }
    std::unordered_map<int64_t, Person> people;
    {
        Statement st(tr, QStringLiteral("SELECT EMP_ID, EMP_TAB, EMP_FNAME, EMP_NNAME, EMP_SNAME, EMP_DSTAGE, EMP_DSPECSTAG "
                                        "FROM EMPLIST WHERE DEP_ID_INTERNAL = :ORG"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch())
            people[st.Get(0).toInt64()] = {st.Get(1).toInt64(),
                                           ShortPersonName(st.Get(2).toString(), st.Get(3).toString(), st.Get(4).toString()),
                                           st.Get(5).toDate(), st.Get(6).toDate()};
        st.Close();
    }
    QHash<int64_t, QString> departments, professions;
    QHash<int64_t, int64_t> parentOf;
    {
        // The department text is DEP_KOD and a space, when a code is set, followed by DEP_DEF;
        // parentOf gives the tree used by inBranch.
        Statement st(tr, QStringLiteral("SELECT DEP_ID, DEP_PARENT, CASE WHEN DEP_KOD IS NOT NULL AND DEP_KOD <> '' THEN DEP_KOD || ' ' "
                                        "ELSE '' END || COALESCE(DEP_DEF, '') FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG"));
        st.Set(QStringLiteral("ORG"), Value(org));
        st.Open();
        while (st.Fetch()) {
            departments.insert(st.Get(0).toInt64(), st.Get(2).toString());
            parentOf.insert(st.Get(0).toInt64(), st.Get(1).toInt64());
        }
        st.Close();
        Statement p(tr, QStringLiteral("SELECT PROF_ID, PROF_DEF FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG"));
        p.Set(QStringLiteral("ORG"), Value(org));
        p.Open();
        while (p.Fetch()) professions.insert(p.Get(0).toInt64(), p.Get(1).toString());
        p.Close();
    }
    // Accepts every department when no department filter is given; otherwise it climbs parentOf
    // for at most 100 steps, stopping at 0 or at an unknown id, whose value() is 0.
    auto inBranch = [&](int64_t dep) {
        if (!department) return true;
        for (int guard = 0; dep && guard < 100; ++guard, dep = parentOf.value(dep, 0))
            if (dep == department) return true;
        return false;
    };

    // Today's tariff data are loaded once; only the assignment allowances are replaced by
    // reconstructed rows.
    BatchTariffSource base(LoadTariffData(tr, org));
    ReconstructedSource source(base);
    TariffCalculator calc(&source);
    calc.SetSettings(ReadTariffSettings(tr, org));
    // The monthly pay of an assignment in its reconstructed state on `date`, or zero Money when
    // the assignment did not exist then.
    auto pay = [&](int64_t empsId, const QDate &date) -> Money {
        const auto it = asg.find(empsId);
        if (it == asg.end() || !it->second.present) return Money();
        const RowState &r = it->second;
        AssignmentRow row;
        row.empsId = empsId;
        row.empId = r.Text("EMP_ID").toLongLong();
        row.profId = r.Text("PROF_ID").toLongLong();
        row.rate = Money::Parse(r.Text("EMPS_RATE")).value_or(Money());
        row.share = r.Text("EMPS_QUANTRATE").toDouble();
        // The boolean columns count as set only when their text is exactly "1".
        row.ruralWork = r.Text("EMPS_GRADE_COUNTRY") == QLatin1String("1");
        row.ordinarySeniority = r.Text("EMPS_STAGE") == QLatin1String("1");
        row.specialSeniority = r.Text("EMPS_SPECSTAG") == QLatin1String("1");
        source.target = empsId;
        for (auto &v : source.rows) v.clear();
        // operator[] inserts an empty set for an assignment that has no allowances.
        std::vector<int64_t> keys(allowancesOf[empsId].begin(), allowancesOf[empsId].end());
        std::sort(keys.begin(), keys.end());  // the order of the allowance keys, as every source gives it
        for (int64_t k : keys) {
            const RowState &a = alw[k];
            if (!a.present) continue;
            const auto kind = kinds.find(a.Text("STIM_ID").toLongLong());
            // Allowances of an unknown kind, or of a flag other than 1 or 2, do not enter the pay.
            if (kind == kinds.end() || kind->second.flag < 1 || kind->second.flag > 2) continue;
            AllowanceRow ar;
            ar.sum = Money::Parse(a.Text("STIM_SUM")).value_or(Money());
            ar.percent = a.Text("STIM_PERCENT").toDouble();
            ar.prorate = kind->second.prorate;
            source.rows[size_t(kind->second.flag)].push_back(ar);
        }
        // An employee outside the loaded list yields a default Person whose seniority dates are
        // null.
        const Person &p = people[row.empId];
        return calc.ComputeAssignmentPay(row, p.ordinary, date, p.special, true).TotalPay;
    };
    // Undoes one journal line on the reconstructed rows: undoing an insert makes the row absent,
    // and any other kind makes it present with the column's old value.
    auto revert = [&](const Line &l) {
        if (l.assignment) {
            RowState &r = asg[l.key];
            r.present = l.kind != QLatin1Char('I');
            if (r.present) r.cols[l.column] = l.oldValue;
            return;
        }
        RowState &r = alw[l.key];
        const int64_t ownerBefore = r.Text("EMPS_ID").toLongLong();
        r.present = l.kind != QLatin1Char('I');
        if (r.present) r.cols[l.column] = l.oldValue;
        else if (l.column == QLatin1String("EMPS_ID")) r.cols[l.column] = l.newValue;  // kept: whose row it was
        const int64_t owner = r.Text("EMPS_ID").toLongLong();
        // Moves the key between the owners' sets. For example, undoing an update of EMPS_ID from 5
        // to 7 takes the key out of 7's set and puts it back into 5's.
        if (owner != ownerBefore) allowancesOf[ownerBefore].erase(l.key);
        if (owner) allowancesOf[owner].insert(l.key);
    };

    // Lines arrive sorted by JOP_ID descending, so each run of equal op is one operation, and the
    // runs go from the newest operation to the oldest.
    for (size_t i = 0; i < lines.size();) {
        size_t end = i;
        while (end < lines.size() && lines[end].op == lines[i].op) ++end;
        const int64_t op = lines[i].op;
        const auto period = periodOps.find(op);
        // Operations outside the period are only undone, which brings the rows to the state just
        // after the next older operation.
        if (period == periodOps.end()) {
            for (size_t j = i; j < end; ++j) revert(lines[j]);
            i = end;
            continue;
        }
        // whose pay the operation changed, and how: the assignments and their allowance rows
        std::map<int64_t, QStringList> what;  // EMPS_ID -> parts of the text
        std::map<int64_t, std::map<int64_t, std::vector<const Line *>>> allowanceLines;  // EMPS_ID -> EMPSS_ID -> lines
        for (size_t j = i; j < end; ++j) {
            const Line &l = lines[j];
            // Assignment lines describe themselves: rate and share updates as old → new, and an
            // insert or removal through its line on the EMPS_ID column.
            if (l.assignment) {
                if (l.kind == QLatin1Char('U') && l.column == QLatin1String("EMPS_RATE"))
                    what[l.key] << QStringLiteral("Оклад: %1 → %2").arg(Dash(JournalMoneyText(l.oldValue.toString())),
                                                                        Dash(JournalMoneyText(l.newValue.toString())));
                else if (l.kind == QLatin1Char('U') && l.column == QLatin1String("EMPS_QUANTRATE"))
                    what[l.key] << QStringLiteral("Ставка: %1 → %2").arg(Dash(QString::number(l.oldValue.toString().toDouble(), 'g', 15)),
                                                                         Dash(QString::number(l.newValue.toString().toDouble(), 'g', 15)));
                else if (l.kind != QLatin1Char('U') && l.column == QLatin1String("EMPS_ID"))
                    what[l.key] << (l.kind == QLatin1Char('I') ? QStringLiteral("Назначение добавлено") : QStringLiteral("Назначение удалено"));
                continue;
            }
            // An allowance line is filed under its owner as currently reconstructed; for a row
            // with no owner there, the owner is taken from the line's own EMPS_ID values.
            int64_t owner = alw[l.key].Text("EMPS_ID").toLongLong();
            if (!owner && l.column == QLatin1String("EMPS_ID")) owner = (l.newValue.isNull() ? l.oldValue : l.newValue).toString().toLongLong();
            allowanceLines[owner][l.key].push_back(&l);
        }
        // Copies of the touched allowance rows as they stand right after the operation, kept
        // because revert is about to change them.
        std::map<int64_t, RowState> allowanceAfter;
        for (const auto &[owner, rows] : allowanceLines)
            for (const auto &[key, ls] : rows) allowanceAfter[key] = alw[key];
        const QDate day = period->second.time.date();
        std::map<int64_t, Money> after;
        // Pay after the operation, computed before any of its lines are undone, for every
        // assignment it touched directly or through an allowance.
        for (const auto &[emps, parts] : what) after[emps] = pay(emps, day);
        for (const auto &[owner, rows] : allowanceLines)
            if (owner) after[owner] = pay(owner, day);
        // From here on the rows are as they were before the operation.
        for (size_t j = i; j < end; ++j) revert(lines[j]);
        // the allowance parts, now that the rows before the operation are known too
        for (const auto &[owner, rows] : allowanceLines) {
            for (const auto &[key, ls] : rows) {
                const RowState &before = alw[key], &afterRow = allowanceAfter[key];
                // Takes the allowance's kind from the row state that exists, preferring the state
                // after the operation.
                const RowState &any = afterRow.present ? afterRow : before;
                const auto kind = kinds.find(any.Text("STIM_ID").toLongLong());
                const QString name = kind != kinds.end() ? kind->second.text : any.Text("STIM_ID");
                if (!before.present && afterRow.present)
                    what[owner] << QStringLiteral("Добавлена доплата «%1»: %2").arg(name, AllowanceValue(afterRow));
                else if (before.present && !afterRow.present)
                    what[owner] << QStringLiteral("Удалена доплата «%1»: %2").arg(name, AllowanceValue(before));
                else if (before.present)
                    what[owner] << QStringLiteral("Доплата «%1»: %2 → %3").arg(name, AllowanceValue(before), AllowanceValue(afterRow));
            }
        }
        for (auto &[emps, parts] : what) {
            // Key 0 collects allowance lines whose owner could not be found, and these are
            // skipped.
            if (!emps || parts.isEmpty()) continue;
            const RowState &nowRow = asg[emps];  // its columns as last known, also for a row gone since
            PayChange c;
            c.operation = op;
            c.time = period->second.time;
            c.who = period->second.who;
            c.empsId = emps;
            c.depId = nowRow.Text("DEP_ID").toLongLong();
            // Filtered by the assignment's department as last known, which may be the department
            // from before the operation.
            if (!inBranch(c.depId)) continue;
            c.department = departments.value(c.depId);
            const Person &p = people[nowRow.Text("EMP_ID").toLongLong()];
            c.employee = p.name;
            c.tab = p.tab;
            c.post = professions.value(nowRow.Text("PROF_ID").toLongLong());
            c.what = parts.join(QStringLiteral("; "));
            // Computed on the rows from before the operation. payAfter falls back to it when no
            // value after was computed, so the difference is then 0.
            c.payBefore = pay(emps, day);
            c.payAfter = after.count(emps) ? after[emps] : c.payBefore;
            out.push_back(std::move(c));
        }
        i = end;
    }
    // Sorted by department text and then id, so that each department's changes are adjacent for
    // the grouping in BuildChangesReport.
    std::sort(out.begin(), out.end(), [](const PayChange &a, const PayChange &b) {
        return std::tie(a.department, a.depId, a.employee, a.tab, a.time, a.operation, a.empsId)
               < std::tie(b.department, b.depId, b.employee, b.tab, b.time, b.operation, b.empsId);
    });
    return out;
}

namespace {
QString PeriodText(const QDate &from, const QDate &to)
{
    return QStringLiteral("с %1 по %2").arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")));
}

// A one-row heading set: organisation name, period text, and department text.
void AddHeading(ReportDataSet &out, const ReportParams &p, const QDate &to)
{
    MemoryDataSource *h = out.AddTable(QString::fromLatin1(ChangesSet::Heading), {"ORG_NAME", "PERIOD", "DEP_TEXT"});
    h->Append({Value(p.organisationName), Value(PeriodText(p.date, to)), Value(p.departmentText)});
}

// Throws std::invalid_argument when a sheet writer is given a data set without the named source.
ReportDataSource &Require(const ReportDataSet &data, const char *name)
{
    ReportDataSource *s = data.Find(QString::fromLatin1(name));
    if (!s) throw std::invalid_argument(std::string("report data set missing: ") + name);
    return *s;
}

// Moves the source to `row` and reads the named field as text, returning empty text for an unknown
// field name.
QString Field(ReportDataSource &s, int row, const char *name)
{
    s.SetRow(row);
    const int i = s.FieldNames().indexOf(QString::fromLatin1(name));
    return i < 0 ? QString() : s.FieldValue(i).toString();
}

Value FieldValue(ReportDataSource &s, int row, const char *name)
{
    s.SetRow(row);
    const int i = s.FieldNames().indexOf(QString::fromLatin1(name));
    return i < 0 ? Value() : s.FieldValue(i);
}
} // namespace

void BuildJournalReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    AddJournalSources(tr, JournalFilterOf(p), p, out);
}

void AddJournalSources(Transaction &tr, const JournalFilter &f, const ReportParams &p, ReportDataSet &out)
{
    // The heading's period starts at the filter's from date, which replaces p.date.
    ReportParams heading = p;
    heading.date = f.from;
    AddHeading(out, heading, f.to);
    MemoryDataSource *rows = out.AddTable(QString::fromLatin1(ChangesSet::Journal),
                                          {"OPERATION", "KIND", "LINE", "EMPLOYEE", "TABLE_TITLE"});
    for (const JournalOperation &op : ReadJournal(tr, f)) {
        // The head line of an operation: its number, time and description, then who made it in
        // brackets when that is known.
        const QString head = QStringLiteral("№ %1  %2  %3%4")
                                 .arg(op.id)
                                 .arg(op.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), op.description,
                                      op.who.isEmpty() ? QString() : QStringLiteral("  (") + op.who + QLatin1Char(')'));
        // An operation without changes still gets one row, holding only its head.
        if (op.changes.empty()) rows->Append({Value(head), Value(), Value(), Value(), Value()});
        bool first = true;
        for (const JournalChange &c : op.changes) {
            // The head is put only on the first row of each operation and left empty on the rest.
            rows->Append({first ? Value(head) : Value(), Value(JournalKindText(c.kind)), Value(c.text), Value(c.employee),
                          Value(c.tableTitle)});
            first = false;
        }
    }
}

void BuildChangesReport(Transaction &tr, const ReportParams &p, ReportDataSet &out)
{
    // A single-day period when no end date is given.
    const QDate to = p.dateEnd.isValid() ? p.dateEnd : p.date;
    // Rejects a period whose end lies before its start.
    if (to < p.date) throw std::invalid_argument("начало периода позже его конца");
    ReportParams heading = p;
    // The department text is read from the database when a department is filtered and the caller
    // gave no text.
    if (p.department && heading.departmentText.isEmpty())
        heading.departmentText = QueryValue(tr, QStringLiteral("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID = :D"),
                                            {{QStringLiteral("D"), Value(p.department)}}).toString();
    AddHeading(out, heading, to);
    const std::vector<PayChange> changes = BuildPayChanges(tr, p.organisationKey, p.date, to, p.department);
    MemoryDataSource *deps = out.AddTable(QString::fromLatin1(ChangesSet::Departments), {"DEP_ID", "DEP_TEXT", "PAY_DIFF"});
    MemoryDataSource *rows = out.AddTable(QString::fromLatin1(ChangesSet::Changes),
                                          {"DEP_ID", "EMP_TAB", "EMP_NAME", "POST", "WHEN", "WHO", "WHAT", "PAY_BEFORE",
                                           "PAY_AFTER", "PAY_DIFF"});
    // Consecutive changes with the same depId form one group. Each group's rows go into Changes,
    // and the sum of payAfter - payBefore goes into Departments. For example, changes of +100 and
    // -30 in one department give a PAY_DIFF of 70.
    for (size_t i = 0; i < changes.size();) {
        size_t end = i;
        Money total;
        while (end < changes.size() && changes[end].depId == changes[i].depId) {
            const PayChange &c = changes[end];
            total += c.payAfter - c.payBefore;
            rows->Append({Value(c.depId), Value(c.tab), Value(c.employee), Value(c.post),
                          Value(c.time.toString(QStringLiteral("dd.MM.yyyy hh:mm"))), Value(c.who), Value(c.what),
                          Value(c.payBefore), Value(c.payAfter), Value(c.payAfter - c.payBefore)});
            ++end;
        }
        deps->Append({Value(changes[i].depId), Value(changes[i].department), Value(total)});
        i = end;
    }
}

// Writes the journal listing in five columns: the organisation and title on rows 1 and 2, the
// column titles on row 4, and the data from row 5.
void WriteJournalSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &heading = Require(data, ChangesSet::Heading);
    ReportDataSource &rows = Require(data, ChangesSet::Journal);
    s.SetOrientation(SheetCode::Landscape);
    s.SetBaseFontSize(9);
    const double widths[] = {60, 12, 60, 22, 22};
    for (int c = 0; c < 5; ++c) s.SetColumnWidth(c + 1, widths[c]);
    s.SetCell(1, 1, Field(heading, 0, "ORG_NAME"));
    s.SetCell(2, 1, QStringLiteral("Журнал изменений ") + Field(heading, 0, "PERIOD"));
    s.Rows(2).Bold();
    const QStringList titles = {QStringLiteral("Операция"), QStringLiteral("Вид"), QStringLiteral("Изменение"),
                                QStringLiteral("Работник"), QStringLiteral("Таблица")};
    for (int c = 0; c < titles.size(); ++c) s.SetCell(4, c + 1, titles[c]);
    s.Rows(4).Bold();
    int r = 5;
    for (int i = 0; i < rows.RowCount(); ++i, ++r)
        for (int c = 0; c < 5; ++c) {
            static const char *const fields[] = {"OPERATION", "KIND", "LINE", "EMPLOYEE", "TABLE_TITLE"};
            s.SetCell(r, c + 1, FieldValue(rows, i, fields[c]));
        }
    // Borders are drawn only when at least one data row was written; r is one past the last of
    // them.
    if (r > 5) s.Range(QStringLiteral("A4:E%1").arg(r - 1)).Borders().VerticalAlignment(SheetCode::AlignTop);
    // Row 4 is repeated at the top of every printed page.
    s.SetRepeatRows(4, 4);
}

void WriteChangesSheet(const ReportDataSet &data, SheetWriter &s)
{
    ReportDataSource &heading = Require(data, ChangesSet::Heading);
    ReportDataSource &deps = Require(data, ChangesSet::Departments);
    ReportDataSource &rows = Require(data, ChangesSet::Changes);
    // The money number format is applied at the end to columns G..I, totals included.
    const QString money = MoneyDisplayFormat();
    s.SetOrientation(SheetCode::Landscape);
    s.SetBaseFontSize(9);
    const double widths[] = {8, 24, 22, 15, 40, 50, 13, 13, 13};
    for (int c = 0; c < 9; ++c) s.SetColumnWidth(c + 1, widths[c]);
    s.SetCell(1, 1, Field(heading, 0, "ORG_NAME"));
    s.SetCell(2, 1, QStringLiteral("Изменения окладов и доплат за период ") + Field(heading, 0, "PERIOD"));
    s.Rows(2).Bold();
    if (!Field(heading, 0, "DEP_TEXT").isEmpty()) s.SetCell(3, 1, QStringLiteral("Подразделение: ") + Field(heading, 0, "DEP_TEXT"));
    const QStringList titles = {QStringLiteral("Таб. №"), QStringLiteral("Работник"), QStringLiteral("Должность"),
                                QStringLiteral("Когда"), QStringLiteral("Кто"), QStringLiteral("Что изменено"),
                                QStringLiteral("Оплата до"), QStringLiteral("Оплата после"), QStringLiteral("Изменение")};
    for (int c = 0; c < titles.size(); ++c) s.SetCell(5, c + 1, titles[c]);
    s.Rows(5).Bold();
    s.Range(QStringLiteral("A5:I5")).Borders().WrapText().HorizontalAlignment(SheetCode::AlignCenter);
    // next walks through Changes alongside Departments, which relies on both sets listing
    // departments in the same order, as BuildChangesReport writes them.
    int r = 6;
    Money grand;
    int next = 0;
    for (int d = 0; d < deps.RowCount(); ++d) {
        const int64_t depId = FieldValue(deps, d, "DEP_ID").toInt64();
        s.SetCell(r, 1, Field(deps, d, "DEP_TEXT"));
        s.Rows(r).Bold();
        ++r;
        // Takes the change rows while their DEP_ID matches the current department, so one
        // department's rows follow its heading row.
        for (; next < rows.RowCount() && FieldValue(rows, next, "DEP_ID").toInt64() == depId; ++next, ++r) {
            s.SetCell(r, 1, FieldValue(rows, next, "EMP_TAB"));
            s.SetCell(r, 2, FieldValue(rows, next, "EMP_NAME"));
            s.SetCell(r, 3, FieldValue(rows, next, "POST"));
            s.SetCell(r, 4, FieldValue(rows, next, "WHEN"));
            s.SetCell(r, 5, FieldValue(rows, next, "WHO"));
            s.SetCell(r, 6, FieldValue(rows, next, "WHAT"));
            s.SetCell(r, 7, FieldValue(rows, next, "PAY_BEFORE").toMoney());
            s.SetCell(r, 8, FieldValue(rows, next, "PAY_AFTER").toMoney());
            s.SetCell(r, 9, FieldValue(rows, next, "PAY_DIFF").toMoney());
            s.Range(QStringLiteral("A%1:I%1").arg(r)).Borders().WrapText().VerticalAlignment(SheetCode::AlignTop);
        }
        // The department total is read from Departments rather than summed again here.
        const Money total = FieldValue(deps, d, "PAY_DIFF").toMoney();
        grand += total;
        s.SetCell(r, 6, QStringLiteral("Итого по подразделению:"));
        s.SetCell(r, 9, total);
        s.Rows(r).Bold();
        ++r;
    }
    s.SetCell(r, 6, QStringLiteral("Итого изменение месячной оплаты:"));
    s.SetCell(r, 9, grand);
    s.Rows(r).Bold();
    // r starts at 6 and only grows, so this always covers G..I from the first data row through the
    // grand total.
    if (r >= 6) s.Range(QStringLiteral("G6:I%1").arg(r)).NumberFormat(money);
    s.SetRepeatRows(5, 5);
}

// Both reports pair a builder with a sheet writer; the sheet lambdas ignore the parameters because
// the heading set already carries what they print.
void RegisterChangesReports(ReportRegistry &r)
{
    r.Register({"journal", QStringLiteral("Журнал изменений"), "Journal", BuildJournalReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteJournalSheet(d, s); }});
    r.Register({"changes", QStringLiteral("Изменения окладов и доплат за период"), "Changes", BuildChangesReport,
                [](const ReportDataSet &d, const ReportParams &, SheetWriter &s) { WriteChangesSheet(d, s); }});
}

QString JournalFileBaseName() { return QStringLiteral("Журнал изменений"); }

// A file base name that includes both dates of the period, in dd.MM.yyyy form.
QString ChangesFileBaseName(const QDate &from, const QDate &to)
{
    return QStringLiteral("Изменения окладов и доплат %1-%2")
        .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy")));
}
