/*
 * Runs a timed load of many clerks against one database, then checks what the database holds
 * against the saves made. RunClerks reads target departments and their first employees, then
 * starts one Clerk thread per clerk. Each clerk has its own attachment and one read and one write
 * transaction, and picks random actions until a shared deadline. Every salary or allowance save is
 * logged in Shared with the time its row was read and the time the save began. Each clerk merges
 * its per-action timings into Shared when it ends. After all threads join, each saved figure's
 * current database value is compared with its save records to count silent losses and refused
 * saves that were written anyway, and FormatLoadReport lays the totals out as a table.
 */
#include "bench/WorkstationsLoad.h"
#include "bulk/core/BulkLists.h"
#include "bulk/core/IndexationRate.h"
#include "db/DataSetRowCheck.h"
#include "db/SnapshotTransaction.h"
#include "personnel/CardIndexData.h"
#include "personnel/EmployeeEditorData.h"
#include "reports/ReportRegistry.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffData.h"
#include "tariff/TariffSettings.h"
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Steady-clock nanoseconds, used only for differences and ordering within this process.
int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// One save of one figure: an assignment's salary ("S", EMPS_ID) or an allowance's percentage ("A", EMPSS_ID).
struct SaveRecord {
    // The figure this save tried to write; done is true only when the save completed without
    // refusal or error.
    Value value;
    int64_t readNs = 0;   // when the clerk read the row (opened the card, made the list)
    int64_t startNs = 0;  // when the save began
    bool done = false;
};

// State all clerks share. The mutex guards saves, actions and report; unique is atomic and is used
// without the mutex.
struct Shared {
    std::mutex mutex;
    // Save records per figure, keyed by kind ('S' or 'A') and row id. Several clerks can append to
    // the same key.
    std::map<std::pair<char, int64_t>, std::vector<SaveRecord>> saves;
    std::map<QString, ActionFigures> actions;
    LoadReport report;
    // Each increment gives a new number, so no two saves write the same figure and the stored
    // value names its writer.
    std::atomic<int64_t> unique{0};

    void Record(char kind, int64_t key, SaveRecord r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        saves[{kind, key}].push_back(std::move(r));
    }
    void Problem(const QString &p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The problem list is capped at 20 entries. Later problems are dropped from the list, but
        // the counters still count them.
        if (report.problems.size() < 20) report.problems << p;
    }
};

struct Target {
    int64_t dep = 0;
    std::vector<int64_t> employees;  // the first employees of the department: where clerks meet
};

class Clerk {
public:
    // The seed combines the options' seed with the clerk number, so clerks draw different streams
    // and a run with the same seed repeats each clerk's random choices.
    Clerk(const LoadOptions &o, Shared &s, const std::vector<Target> &targets, int number)
        : m_o(o), m_s(s), m_targets(targets), m_rng(o.seed * 7919u + unsigned(number))
    {
    }

    // The clerk attaches once and keeps one read and one write transaction for the whole run.
    // Settings are read once, before the loop.
    void Run(Clock::time_point deadline)
    {
        Database db;
        db.Attach(m_o.params);
        {
            Transaction read(db, Transaction::Kind::Read), write(db, Transaction::Kind::Write);
            const TariffSettings settings = ReadTariffSettings(read, m_o.organisationKey);
            while (Clock::now() < deadline) {
                Think(m_o.thinkMinMs, m_o.thinkMaxMs);
                // The deadline is checked again after thinking, so no action starts once it has
                // passed.
                if (Clock::now() >= deadline) break;
                const Target &t = m_targets[Pick(m_targets.size())];
                // The action mix by roll 0..99 is: 0–29 card index (30%), 30–81 employee edit
                // (52%), 82–87 summary list (6%), 88–95 pay export (8%), 96–99 indexation (4%).
                const int roll = int(Pick(100));
                if (roll < 30) CardIndex(read, write, t);
                else if (roll < 82) EditEmployee(read, write, settings, t);
                else if (roll < 88) Timed("Сводный список", [&] { SummaryList(db); });
                else if (roll < 96) Timed("Выгрузка оплаты", [&] { ExportPay(db); });
                else Indexation(db, read, t);
            }
        }
        db.Detach();
        // After detaching, this clerk's figures are added to the shared totals under the mutex;
        // the timings are appended.
        std::lock_guard<std::mutex> lock(m_s.mutex);
        for (auto &[name, f] : m_figures) {
            ActionFigures &all = m_s.actions[name];
            all.count += f.count;
            all.conflicts += f.conflicts;
            all.lockWaits += f.lockWaits;
            all.errors += f.errors;
            all.ms.insert(all.ms.end(), f.ms.begin(), f.ms.end());
        }
    }

private:
    // Uniform in 0..n-1, so n must be at least 1. RunClerks ensures targets is not empty, and
    // EditEmployee checks employees first.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    void Think(int minMs, int maxMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(minMs, maxMs)(m_rng)));
    }

    // Done means the action finished, Refused means RowsChangedError, Locked means a DbError with
    // lock-conflict text, and Failed means any other error.
    enum class Outcome { Done, Refused, Locked, Failed };

    // Runs one action, timed; a refusal and a lock message are outcomes the user is told of,
    // anything else is an unexplained error.
    template <class F> Outcome Timed(const QString &name, F action)
    {
        // The figures are per clerk, so they are updated without locking; only hangs and problems
        // touch Shared.
        ActionFigures &f = m_figures[name];
        const int64_t start = NowNs();
        Outcome outcome = Outcome::Done;
        try {
            action();
        } catch (const RowsChangedError &) {
            outcome = Outcome::Refused;
            ++f.conflicts;
        } catch (const DbError &e) {
            if (!LockConflictText(e).isEmpty()) {
                outcome = Outcome::Locked;
                ++f.lockWaits;
            } else {
                outcome = Outcome::Failed;
                ++f.errors;
                m_s.Problem(name + QStringLiteral(": ") + e.text());
            }
        } catch (const std::exception &e) {
            outcome = Outcome::Failed;
            ++f.errors;
            m_s.Problem(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        // The duration is recorded for every outcome, so refused and failed attempts count in the
        // timings too.
        const double ms = double(NowNs() - start) / 1e6;
        ++f.count;
        f.ms.push_back(ms);
        // Any action longer than hangLimitMs counts as a hang and is listed with its time rounded
        // to whole ms.
        if (ms > m_o.hangLimitMs) {
            std::lock_guard<std::mutex> lock(m_s.mutex);
            ++m_s.report.hangs;
            if (m_s.report.problems.size() < 20) m_s.report.problems << QStringLiteral("%1: %2 мс").arg(name).arg(ms, 0, 'f', 0);
        }
        return outcome;
    }

    void CardIndex(Transaction &read, Transaction &write, const Target &t)
    {
        // Opening the card index, selecting the target department and closing it are timed as one
        // action.
        Timed(QStringLiteral("Картотека подразделения"), [&] {
            CardIndexData ci(read, write, m_o.organisationKey);
            ci.Open();
            ci.SelectDepartment(t.dep);
            ci.Close();
        });
    }

    void EditEmployee(Transaction &read, Transaction &write, const TariffSettings &settings, const Target &t)
    {
        if (t.employees.empty()) return;
        const int64_t emp = t.employees[Pick(t.employees.size())];
        std::unique_ptr<EmployeeEditorData> ed;
        int64_t readNs = 0;
        const Outcome opened = Timed(QStringLiteral("Открыть работника"), [&] {
            ed = std::make_unique<EmployeeEditorData>(read, write, m_o.organisationKey, settings, QDate::currentDate());
            ed->OpenEmployee(emp);
            // readNs is taken once the employee is open, the moment the clerk has seen the rows.
            readNs = NowNs();
        });
        // opened is checked first because ed does not exist if construction threw. An employee
        // without assignment rows is not edited.
        if (opened != Outcome::Done || ed->DSetEmpStaf.IsEmpty()) return;
        Think(200, 1200);  // typing

        // a figure no other save writes, so that the database tells whose save it holds
        const int64_t n = ++m_s.unique;
        char kind = 'S';
        int64_t key = 0;
        Value value;
        // About 3 edits in 10 change the first allowance's percentage, when the employee has any
        // allowances; the rest change the assignment's salary.
        if (Pick(10) < 3 && !ed->DSetEmpsStimulate.IsEmpty()) {
            ed->DSetEmpsStimulate.First();
            kind = 'A';
            key = ed->DSetEmpsStimulate.Field("EMPSS_ID").toInt64();
            // the figure as the typed text gives it (1.0 + 0.469 is not the double "1.469" reads as)
            const QString text = QString::number(1 + n / 1000) + QStringLiteral(".") + QString::number(n % 1000).rightJustified(3, '0');
            value = Value(text.toDouble());
            ed->SetAllowanceText("STIM_PERCENT", text);
            // A true result from PostAllowance ends the edit here, with no save recorded.
            if (ed->PostAllowance()) return;
        } else {
            key = ed->DSetEmpStaf.Field("EMPS_ID").toInt64();
            // The salary is 20000 units plus n × 100 raw, distinct for each n; for example, n = 3
            // adds 300 raw.
            value = Value(Money::FromUnits(20000) + Money::FromRaw(n * 100));
            // A true result from SetAssignmentText likewise ends the edit without a save.
            if (ed->SetAssignmentText("EMPS_RATE", value.toMoney().ToString(2))) return;
        }
        // At most two attempts: the first save, and one more after a refusal.
        for (int attempt = 0; attempt < 2; ++attempt) {
            SaveRecord r{value, readNs, NowNs(), false};
            std::optional<RowsChangedError> refusal;
            const Outcome saved = Timed(QStringLiteral("Сохранить работника"), [&] {
                try {
                    // A failure returned by Save becomes a UserError, which Timed counts as a
                    // failed save. A RowsChangedError is kept for the reread, then rethrown so
                    // that Timed records a refusal.
                    if (auto failure = ed->Save()) throw UserError(failure->message);
                } catch (const RowsChangedError &e) {
                    refusal.emplace(e);
                    throw;
                }
            });
            r.done = saved == Outcome::Done;
            // Every attempt is recorded, refused ones with done false. The final check needs those
            // to find refused saves whose value was written anyway.
            m_s.Record(kind, key, r);
            {
                std::lock_guard<std::mutex> lock(m_s.mutex);
                ++(r.done ? m_s.report.savesDone : m_s.report.savesRefused);
            }
            // refused: the clerk re-reads (his figure stays on screen) and saves once more
            if (saved != Outcome::Refused || !refusal) break;
            // After Reread, readNs moves to now, so the retry counts as having read the value it
            // replaces.
            refusal->Reread();
            readNs = NowNs();
        }
        // Cancel then Close run after every completed save path, whatever its outcome.
        ed->Cancel();
        ed->Close();
    }

    // Builds the "tarif" report data for form 0 on the Database and discards it. A missing
    // definition becomes a DbError, which Timed counts as an error.
    void SummaryList(Database &db)
    {
        const ReportDefinition *def = ReportRegistry::Instance().Find(QStringLiteral("tarif"));
        if (!def) throw DbError(QStringLiteral("нет отчёта tarif"));
        ReportParams p;
        p.organisationKey = m_o.organisationKey;
        p.formNumber = 0;
        BuildReportData(*def, db, p);
    }

    void ExportPay(Database &db)
    {
        // The pay export runs in its own snapshot transaction, reading its tariff data and
        // settings inside that transaction.
        SnapshotTransaction tr(db);
        BatchTariffSource source(LoadTariffData(tr, m_o.organisationKey));
        ComputeOrganisationPay(tr, m_o.organisationKey, QDate::currentDate(), true, source,
                               ReadTariffSettings(tr, m_o.organisationKey));
    }

    void Indexation(Database &db, Transaction &read, const Target &t)
    {
        IndexationRate ix(db, read, m_o.organisationKey);
        int64_t readNs = 0;
        if (Timed(QStringLiteral("Индексация: список"), [&] {
                ix.Open();
                ix.MakeEmployeeList(t.dep);
                readNs = NowNs();
            }) != Outcome::Done)
            return;
        // Every listed employee is ticked, and new rates are computed with 1.0 by the Percent
        // method before the clerk thinks.
        Ticks::SetAll(ix.EmpList, true);
        ix.Compute(IndexationRate::Page::Employees, 1.0, IndexationRate::Method::Percent, Money(), false);
        Think(500, 1500);
        std::vector<std::pair<int64_t, Value>> rows;
        const int key = ix.EmpList.ColumnIndex("EMPS_ID"), rate = ix.EmpList.ColumnIndex("RATE_NEW");
        // Only rows whose new rate is non-zero are logged, as salary figures keyed by EMPS_ID.
        for (int r = 0; r < ix.EmpList.RecordCount(); ++r)
            if (!ix.EmpList.ValueAt(r, rate).toMoney().IsZero())
                rows.emplace_back(ix.EmpList.ValueAt(r, key).toInt64(), ix.EmpList.ValueAt(r, rate));
        const int64_t start = NowNs();
        const Outcome saved = Timed(QStringLiteral("Индексация: сохранить"), [&] { ix.SaveEmployees(); });
        // All rows of one indexation save share its start time and outcome. The save as a whole
        // counts once in savesDone or savesRefused.
        for (const auto &[k, v] : rows) m_s.Record('S', k, {v, readNs, start, saved == Outcome::Done});
        std::lock_guard<std::mutex> lock(m_s.mutex);
        ++(saved == Outcome::Done ? m_s.report.savesDone : m_s.report.savesRefused);
    }

    const LoadOptions &m_o;
    Shared &m_s;
    const std::vector<Target> &m_targets;
    std::mt19937 m_rng;
    std::map<QString, ActionFigures> m_figures;
};

// Picks up to 8 of the organisation's departments, those with the most assignment rows first. For
// each, it takes up to 6 distinct employees with the lowest EMP_ID, so clerks keep landing on the
// same rows.
std::vector<Target> ReadTargets(const LoadOptions &o)
{
    Database db;
    db.Attach(o.params);
    std::vector<Target> targets;
    {
        Transaction read(db, Transaction::Kind::Read);
        Statement st(read, "SELECT ES.DEP_ID, COUNT(*) FROM EMPSTAF ES JOIN DEPARTMENT D ON D.DEP_ID = ES.DEP_ID "
                           "WHERE D.DEP_ID_INTERNAL = :ORG GROUP BY ES.DEP_ID ORDER BY 2 DESC");
        st.Set("ORG", o.organisationKey);
        st.Open();
        while (st.Fetch() && targets.size() < 8) targets.push_back({st.Get(0).toInt64(), {}});
        st.Close();
        // One statement is reopened for each department with a new DEP value.
        Statement e(read, "SELECT FIRST 6 DISTINCT EMP_ID FROM EMPSTAF WHERE DEP_ID = :DEP ORDER BY EMP_ID");
        for (Target &t : targets) {
            e.Set("DEP", t.dep);
            e.Open();
            while (e.Fetch()) t.employees.push_back(e.Get(0).toInt64());
            e.Close();
        }
    }
    db.Detach();
    return targets;
}

// The figure's current stored value: EMPS_RATE for 'S', STIM_PERCENT for 'A'.
Value FinalValue(Transaction &read, char kind, int64_t key)
{
    return kind == 'S' ? QueryValue(read, "SELECT EMPS_RATE FROM EMPSTAF WHERE EMPS_ID = :K", {{"K", key}})
                       : QueryValue(read, "SELECT STIM_PERCENT FROM EMPSSTIMULATE WHERE EMPSS_ID = :K", {{"K", key}});
}

} // namespace

// Nearest-rank percentile: the index is ceil(p/100 × n) − 1, clamped to n − 1, and p = 0 gives the
// smallest value. With 20 samples and p = 95 the index is 19 − 1 = 18; with 1 sample and p = 50 it
// is 1 − 1 = 0. With no samples it returns 0.
double ActionFigures::Percentile(double p) const
{
    if (ms.empty()) return 0;
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(std::ceil(p / 100.0 * double(v.size()))) - (p > 0 ? 1 : 0));
    return v[i];
}

double ActionFigures::Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }

LoadReport RunClerks(const LoadOptions &options)
{
    Shared shared;
    const std::vector<Target> targets = ReadTargets(options);
    // A department-less organisation is counted as one unexplained error, and no clerk is started.
    if (targets.empty()) {
        shared.report.unexplainedErrors = 1;
        shared.report.problems << QStringLiteral("в организации нет должностей работников");
        return shared.report;
    }
    // One deadline is set before any thread starts and is shared by all clerks.
    const auto deadline = Clock::now() + std::chrono::seconds(options.seconds);
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Clerk>> clerks;
    // All clerks are made before any thread starts, and the vector is not changed afterwards, so
    // each thread's reference to its element stays valid.
    for (int i = 0; i < options.clerks; ++i) clerks.push_back(std::make_unique<Clerk>(options, shared, targets, i));
    for (auto &c : clerks)
        threads.emplace_back([&c, deadline, &shared] {
            try {
                c->Run(deadline);
            } catch (const std::exception &e) {
                std::lock_guard<std::mutex> lock(shared.mutex);
                ++shared.report.unexplainedErrors;
                shared.report.problems << QStringLiteral("рабочее место остановилось: ") + QString::fromUtf8(e.what());
            }
        });
    for (auto &t : threads) t.join();

    LoadReport &report = shared.report;
    report.actions = shared.actions;
    // Errors from every action are added to the unexplained errors.
    for (const auto &[name, f] : report.actions) report.unexplainedErrors += f.errors;

    // every figure's final value against the saves reported
    Database db;
    db.Attach(options.params);
    {
        Transaction read(db, Transaction::Kind::Read);
        // For each figure, last is the completed save whose value equals the stored one; if
        // several match, the one whose row was read latest.
        for (const auto &[id, saves] : shared.saves) {
            const Value final = FinalValue(read, id.first, id.second);
            const SaveRecord *last = nullptr;
            for (const SaveRecord &s : saves)
                if (s.done && SameValue(s.value, final) && (!last || s.readNs > last->readNs)) last = &s;
            const bool anyDone = std::any_of(saves.begin(), saves.end(), [](const SaveRecord &s) { return s.done; });
            const QString what = QStringLiteral("%1 %2").arg(id.first == 'S' ? "EMPS_ID" : "EMPSS_ID").arg(id.second);
            // At least one save completed, but none wrote the stored value: a silent loss. The
            // problem lists each attempt's value, marked + if done and - if not. It also lists
            // records of other figures holding the same value.
            if (anyDone && !last) {
                ++report.silentLosses;
                if (report.problems.size() < 20) {
                    QStringList seen;
                    for (const SaveRecord &s : saves) seen << s.value.toString() + (s.done ? "+" : "-");
                    for (const auto &[other, list] : shared.saves)
                        for (const SaveRecord &s : list)
                            if (other != id && SameValue(s.value, final))
                                seen << QStringLiteral("[%1 %2 %3]").arg(QChar(other.first)).arg(other.second).arg(s.done ? "+" : "-");
                    report.problems << what + QStringLiteral(": в базе %1, ни одно сохранение этого не записывало (%2)")
                                                  .arg(final.toString(), seen.join(' '));
                }
                continue;
            }
            for (const SaveRecord &s : saves) {
                // Another completed save with a different value is a loss unless it began before
                // last's clerk read the row. For example, if it began at 100 and last read at 150,
                // last replaced it knowingly; if it began at 200, last overwrote it without
                // reading it.
                if (s.done && last && &s != last && !SameValue(s.value, final) && !(s.startNs < last->readNs)) {
                    ++report.silentLosses;
                    if (report.problems.size() < 20)
                        report.problems << what + QStringLiteral(": сохранённое %1 заменено %2 без прочтения").arg(s.value.toString(), final.toString());
                }
                const bool writtenByDone = std::any_of(saves.begin(), saves.end(), [&](const SaveRecord &d) {
                    return d.done && SameValue(d.value, final);
                });
                // An attempt that did not complete, whose value is stored although no completed
                // save wrote that value, counts as refused but written.
                if (!s.done && SameValue(s.value, final) && !writtenByDone) {
                    ++report.refusedButWritten;
                    if (report.problems.size() < 20)
                        report.problems << what + QStringLiteral(": отказанное сохранение %1 оказалось в базе").arg(s.value.toString());
                }
            }
        }
    }
    db.Detach();
    return report;
}

QString FormatLoadReport(const LoadOptions &o, const LoadReport &r)
{
    QStringList lines;
    lines << QStringLiteral("%1 clerks, %2 s, think %3..%4 ms").arg(o.clerks).arg(o.seconds).arg(o.thinkMinMs).arg(o.thinkMaxMs);
    // A negative width left-aligns the action name in 26 characters; the number columns are
    // right-aligned.
    lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                 .arg("action", -26).arg("count", 6).arg("p50 ms", 8).arg("p95 ms", 8).arg("max ms", 8)
                 .arg("conflicts", 9).arg("locked", 7).arg("errors", 6);
    for (const auto &[name, f] : r.actions)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(name, -26).arg(f.count, 6).arg(f.Percentile(50), 8, 'f', 0).arg(f.Percentile(95), 8, 'f', 0)
                     .arg(f.Max(), 8, 'f', 0).arg(f.conflicts, 9).arg(f.lockWaits, 7).arg(f.errors, 6);
    lines << QStringLiteral("saves done %1, refused %2; silent losses %3, refused but written %4, hangs %5, unexplained errors %6")
                 .arg(r.savesDone).arg(r.savesRefused).arg(r.silentLosses).arg(r.refusedButWritten).arg(r.hangs)
                 .arg(r.unexplainedErrors);
    for (const QString &p : r.problems) lines << QStringLiteral("  ") + p;
    // The closing line depends on r.Ok().
    lines << (r.Ok() ? QStringLiteral("invariants hold") : QStringLiteral("INVARIANTS BROKEN"));
    return lines.join('\n');
}
