/*
 * Backs the employee editor without widgets: one EMPLIST row, its EMPSTAF assignments and their
 * EMPSSTIMULATE allowances, plus look-up lists, with all three held as cached updates until Save
 * writes them together. Listeners added by WatchChanges react to edits: a new current assignment,
 * a change in a pay column or a change in a seniority start date recomputes pay into m_totals,
 * refreshes each allowance's Sum_Itogo and the monthly fund, and calls m_onTotalsChanged. The
 * Quiet guard silences the listeners during bulk steps, after which snapshots and totals are taken
 * explicitly. Calls go OpenNew or OpenEmployee, then edits, then Save or Cancel, then Close.
 */
#include "personnel/EmployeeEditorData.h"
#include "personnel/FieldInput.h"
#include "personnel/core/EmployeeChecks.h"
#include "tariff/PersonnelNumber.h"
#include "db/UserError.h"
#include "tariff/PayRules.h"
#include "tariff/RoundMoney.h"
#include "tariff/Staffing.h"
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {
// The columns whose change moves the pay of the assignment.
const QStringList kPayColumns = {QStringLiteral("EMPS_RATE"), QStringLiteral("EMPS_QUANTRATE"),
                                 QStringLiteral("EMPS_STAGE"), QStringLiteral("EMPS_SPECSTAG"),
                                 QStringLiteral("EMPS_GRADE_COUNTRY"), QStringLiteral("PROF_ID"),
                                 QStringLiteral("DEP_ID")};
// Must equal the position of EMPS_QUANTRATE in kPayColumns above. AssignmentChanged uses it to
// detect a share change, which also runs the vacancy check.
constexpr int kShareIndex = 1;  // EMPS_QUANTRATE in kPayColumns

// Builds an insert with one named parameter per column: table T with columns A and B gives "INSERT
// INTO T (A, B) VALUES (:A, :B)".
QString InsertSql(const QString &table, const QStringList &columns)
{
    QStringList params;
    for (const QString &c : columns) params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                    params.join(QStringLiteral(", ")));
}

// Every column except the key goes into SET, and the row is found by the key's old value; for
// EMPLIST the statement ends "WHERE EMP_ID = :OLD_EMP_ID". Both %3 places receive the key.
QString UpdateSql(const QString &table, const QStringList &columns, const QString &key)
{
    QStringList sets;
    for (const QString &c : columns)
        if (c != key) sets << c + QStringLiteral(" = :") + c;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3").arg(table, sets.join(QStringLiteral(", ")), key);
}

// A null counts as zero, so an empty percentage or sum is treated like 0.
bool IsZero(const Value &v) { return v.isNull() || v.toDouble() == 0; }

// Only what the user can see as different counts as a change.
bool Differs(const Value &a, const Value &b) { return a.isNull() != b.isNull() || Value::Compare(a, b) != 0; }

// Used for the employee's select, insert and update statements alike, so a column added here is
// read and written in all three.
const QStringList kEmployeeColumns = {QStringLiteral("EMP_ID"),     QStringLiteral("DEP_ID_INTERNAL"),
                                      QStringLiteral("EMP_TAB"),    QStringLiteral("EMP_FNAME"),
                                      QStringLiteral("EMP_NNAME"),  QStringLiteral("EMP_SNAME"),
                                      QStringLiteral("EMP_DSTAGE"), QStringLiteral("EMP_DSPECSTAG"),
                                      QStringLiteral("EMP_SEX")};
// Plays the same role for the allowance rows, with EMPSS_ID as the key.
const QStringList kAllowanceColumns = {QStringLiteral("EMPSS_ID"), QStringLiteral("EMP_ID"),
                                       QStringLiteral("EMPS_ID"),  QStringLiteral("STIM_ID"),
                                       QStringLiteral("STIM_PERCENT"), QStringLiteral("STIM_SUM")};

// A scope guard on a counter rather than a flag, so nested guards add up and the listeners stay
// silent until the outermost guard ends. The destructor also runs when an exception leaves the
// scope.
class Quiet {
public:
    explicit Quiet(int &counter) : m_counter(counter) { ++m_counter; }
    ~Quiet() { --m_counter; }
private:
    int &m_counter;
};
}

// Shared by the assignment select, insert and update; EMPS_ID is the key left out of SET.
const QStringList &EmployeeEditorData::AssignmentColumns()
{
    static const QStringList columns = {
        "EMPS_ID", "EMP_ID", "DEP_ID", "PROF_ID", "QUAL_ID", "QUAC_ID", "EMPS_TCAT", "EMPS_ETKS", "EMPS_RATE",
        "EMPS_QUANTRATE", "EMPS_PERCDED", "EMPS_STAGE", "EMPS_SPECSTAG", "EMPS_GRADE_COUNTRY", "EMPS_BASIC",
        "EMPS_TEXT", "EMPS_DADM", "EMPS_DDISM", "EMPS_DQUAC", "EMPS_COEFF_BOFFIN", "EMPS_BOFFIN", "EMPS_COEFF_RANK",
        "EMPS_COEFF_EMPS", "EMPS_COEFF_PERSONA", "EMPS_COEFF_DEP", "EMPS_COEFF_GRADEADD", "EMPS_GRADE_RATE",
        "EMPS_GRADE_BAD", "EMPS_GRADE_RATE2", "EMPS_GRADE_BAD2", "EMPS_GRADE_OTHER", "EMPS_GRADE_OTHER2",
        "EMPS_GRADE_PERCADD_MOSCOU"};
    return columns;
}

// Looks the column up in upper case, so "emp_tab" finds its caption; an unknown column returns its
// own name.
QString EmployeeEditorData::Caption(const QString &column)
{
    static const std::map<QString, QString> captions = {
        {"EMP_TAB", "Табельный N"},
        {"EMP_FNAME", "Фамилия"},
        {"EMP_NNAME", "Имя"},
        {"EMP_SNAME", "Отчество"},
        {"EMP_DSTAGE", "Дата начала стажа"},
        {"EMP_DSPECSTAG", "Дата начала спец.стажа"},
        {"EMPS_DQUAC", "Дата присвоения"},
        {"EMPS_TCAT", "Специальность, по которой присвоена категория, прочее..."},
        {"EMPS_RATE", "Оклад"},
        {"EMPS_QUANTRATE", "Объем работы по должности"},
        {"EMPS_TEXT", "Дополнительные сведения"},
        {"EMPS_DADM", "Дата приема на работу"},
        {"EMPS_DDISM", "Дата увольнения"},
        {"STIM_PERCENT", "Процент"},
        {"STIM_SUM", "Сумма"},
    };
    auto it = captions.find(column.toUpper());
    return it == captions.end() ? column : it->second;
}

// The editor uses the calculator passed in, or, when none is given, its own calculator built over
// m_source. The settings are applied only to the own calculator.
EmployeeEditorData::EmployeeEditorData(Transaction &read, Transaction &write, int organisationKey,
                                       const TariffSettings &settings, const QDate &reportDate,
                                       TariffCalculator *calculator)
    : DSetEmpList(read, write), DSetEmpStaf(read, write), DSetEmpsStimulate(read, write),
      DSetDepartments(read, write), DSetPositions(read, write), DSetQualificLevel(read, write),
      DSetQualificCat(read, write), DSetStimulateByCode(read, write), DSetStimulateByName(read, write),
      m_read(read), m_write(write), m_organisationKey(organisationKey), m_reportDate(reportDate),
      m_source(read, organisationKey), m_ownCalculator(&m_source),
      m_calculator(calculator ? *calculator : m_ownCalculator)
{
    m_ownCalculator.SetSettings(settings);
    SetUpDataSets();
}

EmployeeEditorData::~EmployeeEditorData()
{
    // Each listener captures this, so it is removed before the object goes away; only handles set
    // by WatchChanges are removed.
    if (m_stafListener) DSetEmpStaf.RemoveListener(m_stafListener);
    if (m_stimListener) DSetEmpsStimulate.RemoveListener(m_stimListener);
    if (m_empListener) DSetEmpList.RemoveListener(m_empListener);
}

void EmployeeEditorData::SetUpDataSets()
{
    const Value org(m_organisationKey);

    // --- look-ups
    DSetDepartments.SetSelectSql(QStringLiteral(
        "SELECT DEP_ID, COALESCE(DEP_KOD || ' ', '') || DEP_DEF AS DEP_NAME FROM DEPARTMENT "
        "WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY DEP_ID"));
    DSetDepartments.SetParam(QStringLiteral("DEP_ID_INTERNAL"), org);
    // As for departments above, a missing code collapses to an empty string and only the name
    // shows. The LEFT JOINs keep professions without a package or list entry, whose RATL columns
    // are then null.
    DSetPositions.SetSelectSql(QStringLiteral(
        "SELECT P.PROF_ID, COALESCE(P.PROF_COD || ' ', '') || P.PROF_DEF AS PROF_NAME, P.PROF_DEF_FULL, "
        "V.RATL_DEF, V.RATL_ID FROM PROFESSION P "
        "LEFT JOIN PKG G ON G.PKG_ID = P.PKG_ID LEFT JOIN VIRMENALIST V ON V.RATL_ID = G.RATL_ID "
        "WHERE P.DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY P.PROF_ID"));
    DSetPositions.SetParam(QStringLiteral("DEP_ID_INTERNAL"), org);
    DSetQualificLevel.SetSelectSql(
        QStringLiteral("SELECT QUAL_ID, QUAL_DEF, QUAL_KOD FROM QUALIFICLEVEL ORDER BY QUAL_KOD, QUAL_ID"));
    DSetQualificCat.SetSelectSql(QStringLiteral("SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT ORDER BY QUAC_ID"));
    DSetStimulateByCode.SetSelectSql(QStringLiteral(
        "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, STIM_PRORATE FROM STIMULATE "
        "ORDER BY STIM_COD, STIM_ID"));
    DSetStimulateByName.SetSelectSql(
        QStringLiteral("SELECT STIM_ID, STIM_NAME FROM STIMULATE ORDER BY STIM_NAME, STIM_ID"));

    // --- the employee
    DSetEmpList.SetSelectSql(QStringLiteral("SELECT ") + kEmployeeColumns.join(QStringLiteral(", "))
                             + QStringLiteral(" FROM EMPLIST WHERE EMP_ID = :EMP_ID AND DEP_ID_INTERNAL = :ORG"));
    // The organisation is fixed here; OpenNew or OpenEmployee set EMP_ID before each open.
    DSetEmpList.SetParam(QStringLiteral("ORG"), org);
    DSetEmpList.SetInsertSql(InsertSql(QStringLiteral("EMPLIST"), kEmployeeColumns));
    DSetEmpList.SetUpdateSql(UpdateSql(QStringLiteral("EMPLIST"), kEmployeeColumns, QStringLiteral("EMP_ID")));
    DSetEmpList.SetDeleteSql(QStringLiteral("DELETE FROM EMPLIST WHERE EMP_ID = :OLD_EMP_ID"));
    // The generator supplies EMP_ID as soon as a row is created, so EmployeeKey() is known before
    // anything is saved, and new assignments and allowances can carry it.
    DSetEmpList.SetKey(QStringLiteral("EMP_ID"), QStringLiteral("GEN_EMPLIST"), DataSet::KeyTiming::OnNewRow);
    // With cached updates, posts stay local until Save calls ApplyUpdates.
    DSetEmpList.SetCachedUpdates(true);
    // Every posted employee row is stamped with the editor's organisation.
    DSetEmpList.SetBeforePost([org](DataSet &d) { d.SetField(QStringLiteral("DEP_ID_INTERNAL"), org); });

    // --- assignments
    const QStringList &ac = AssignmentColumns();
    DSetEmpStaf.SetSelectSql(QStringLiteral("SELECT ") + ac.join(QStringLiteral(", "))
                             + QStringLiteral(" FROM EMPSTAF WHERE EMP_ID = :EMP_ID ORDER BY EMPS_BASIC, EMPS_ID"));
    DSetEmpStaf.SetInsertSql(InsertSql(QStringLiteral("EMPSTAF"), ac));
    DSetEmpStaf.SetUpdateSql(UpdateSql(QStringLiteral("EMPSTAF"), ac, QStringLiteral("EMPS_ID")));
    DSetEmpStaf.SetDeleteSql(QStringLiteral("DELETE FROM EMPSTAF WHERE EMPS_ID = :OLD_EMPS_ID"));
    DSetEmpStaf.SetKey(QStringLiteral("EMPS_ID"), QStringLiteral("GEN_EMPSTAFF"), DataSet::KeyTiming::OnNewRow);
    DSetEmpStaf.SetCachedUpdates(true);
    // These look-up fields give the grid readable department, profession and pay-list names for
    // the keys.
    DSetEmpStaf.AddLookupField(QStringLiteral("DEP_NAME"), QStringLiteral("DEP_ID"), DSetDepartments,
                               QStringLiteral("DEP_ID"), QStringLiteral("DEP_NAME"));
    DSetEmpStaf.AddLookupField(QStringLiteral("PROF_NAME"), QStringLiteral("PROF_ID"), DSetPositions,
                               QStringLiteral("PROF_ID"), QStringLiteral("PROF_NAME"));
    DSetEmpStaf.AddLookupField(QStringLiteral("RATL_DEF"), QStringLiteral("PROF_ID"), DSetPositions,
                               QStringLiteral("PROF_ID"), QStringLiteral("RATL_DEF"));
    // A new assignment takes the current employee key and EMPS_BASIC 0.
    DSetEmpStaf.SetOnNewRow([this](DataSet &d) {
        d.SetField(QStringLiteral("EMP_ID"), Value(EmployeeKey()));
        d.SetField(QStringLiteral("EMPS_BASIC"), 0);  // a new post is a main post
    });
    // CheckAssignment sees the row through a column accessor, and a failure it returns blocks
    // Post.
    DSetEmpStaf.AddCheck([](const DataSet &d) {
        return CheckAssignment([&d](const QString &column) { return d.Field(column); });
    });

    // --- allowances of the assignments
    DSetEmpsStimulate.SetSelectSql(QStringLiteral("SELECT ") + kAllowanceColumns.join(QStringLiteral(", "))
                                   + QStringLiteral(" FROM EMPSSTIMULATE WHERE EMP_ID = :EMP_ID ORDER BY EMPSS_ID"));
    DSetEmpsStimulate.SetInsertSql(InsertSql(QStringLiteral("EMPSSTIMULATE"), kAllowanceColumns));
    DSetEmpsStimulate.SetUpdateSql(
        UpdateSql(QStringLiteral("EMPSSTIMULATE"), kAllowanceColumns, QStringLiteral("EMPSS_ID")));
    DSetEmpsStimulate.SetDeleteSql(QStringLiteral("DELETE FROM EMPSSTIMULATE WHERE EMPSS_ID = :OLD_EMPSS_ID"));
    DSetEmpsStimulate.SetKey(QStringLiteral("EMPSS_ID"), QStringLiteral("GEN_EMPSSTIMULATE"),
                             DataSet::KeyTiming::OnNewRow);
    DSetEmpsStimulate.SetCachedUpdates(true);
    // The select reads all of the employee's allowances; the master link filters them locally by
    // EMPS_ID, so the grid shows those of the current assignment.
    DSetEmpsStimulate.SetMaster(&DSetEmpStaf, {{QStringLiteral("EMPS_ID"), QStringLiteral("EMPS_ID")}},
                                DataSet::MasterMode::LocalFilter);
    // The allowance code, name, kind flag and prorating flag come from the directory ordered by
    // code.
    for (const char *f : {"STIM_COD", "STIM_NAME", "STIM_FLAG", "STIM_PRORATE"})
        DSetEmpsStimulate.AddLookupField(QString::fromLatin1(f), QStringLiteral("STIM_ID"), DSetStimulateByCode,
                                         QStringLiteral("STIM_ID"), QString::fromLatin1(f));
    // STIM_FLAG values 1 and 2 give the two kind names; any other value, or null, gives null.
    DSetEmpsStimulate.AddCalculatedField(MemColumn{QStringLiteral("STIM_KIND"), ColumnType::Text, 20},
                                         [](const RowView &row) -> Value {
                                             const Value flag = row.Get(QStringLiteral("STIM_FLAG"));
                                             if (flag.isNull()) return {};
                                             if (flag.toInt() == 1) return QStringLiteral("Компенсационные");
                                             if (flag.toInt() == 2) return QStringLiteral("Стимулирующие");
                                             return {};
                                         });
    // Sum_Itogo depends on m_totals.ratePay and the current share, which is why
    // ShowAssignmentTotals recalculates this set when either one moves.
    DSetEmpsStimulate.AddCalculatedField(MemColumn{QStringLiteral("Sum_Itogo"), ColumnType::Double, 0},
                                         [this](const RowView &row) { return AllowanceTotal(row); });
    // Adding an allowance while no assignment exists throws a UserError instead of creating the
    // row.
    DSetEmpsStimulate.SetOnNewRow([this](DataSet &d) {
        if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty())
            throw UserError(QStringLiteral("Сначала добавьте должность работника"));
        d.SetField(QStringLiteral("EMP_ID"), Value(EmployeeKey()));
    });
    // An allowance must name its STIM_ID; the failure points at STIM_NAME.
    DSetEmpsStimulate.AddCheck([](const DataSet &d) -> std::optional<CheckFailure> {
        if (d.Field(QStringLiteral("STIM_ID")).isNull())
            return CheckFailure{QStringLiteral("Не заполнена надбавка"), QStringLiteral("STIM_NAME")};
        return std::nullopt;
    });

    // Comes last, after the master link above, for the reason given in WatchChanges.
    WatchChanges();
}

// --- opening ---------------------------------------------------------------------------------------

void EmployeeEditorData::OpenNew()
{
    // Quiet keeps opening and appending from firing the listeners; OpenDetails computes the totals
    // directly.
    Quiet q(m_quiet);
    m_mode = Mode::Add;
    m_saved = false;
    for (DataSet *d : {&DSetDepartments, &DSetPositions, &DSetQualificLevel, &DSetQualificCat, &DSetStimulateByCode,
                       &DSetStimulateByName})
        d->Open();
    // A null EMP_ID matches no row, because an SQL comparison with NULL is never true, so the open
    // gives an empty set for Append to fill.
    DSetEmpList.SetParam(QStringLiteral("EMP_ID"), Value());
    DSetEmpList.Open();
    DSetEmpList.Append();
    DSetEmpList.SetField(QStringLiteral("DEP_ID_INTERNAL"), m_organisationKey);
    // The key just generated has no assignments or allowances yet, so both sets open empty.
    OpenDetails(EmployeeKey());
    m_newEmployee.clear();
    // The new row's values after defaults are copied by column position, so HasChanges can tell an
    // untouched new card from an edited one.
    for (int c = 0; c < DSetEmpList.Table().ColumnCount(); ++c) m_newEmployee.push_back(DSetEmpList.Field(c));
}

void EmployeeEditorData::OpenEmployee(int64_t empId)
{
    {
        // The guard ends with this block, so a thrown UserError still releases it, and OpenDetails
        // runs with its own guard.
        Quiet q(m_quiet);
        m_mode = Mode::Change;
        m_saved = false;
        for (DataSet *d : {&DSetDepartments, &DSetPositions, &DSetQualificLevel, &DSetQualificCat,
                           &DSetStimulateByCode, &DSetStimulateByName})
            d->Open();
        DSetEmpList.SetParam(QStringLiteral("EMP_ID"), empId);
        DSetEmpList.Open();
        // An empty result means there is no employee with this key in this organisation.
        if (DSetEmpList.IsEmpty())
            throw UserError(QStringLiteral("Работник не найден: возможно, его удалил другой пользователь"));
    }
    OpenDetails(empId);
}

void EmployeeEditorData::OpenDetails(int64_t empId)
{
    {
        Quiet q(m_quiet);
        DSetEmpStaf.SetParam(QStringLiteral("EMP_ID"), empId);
        DSetEmpsStimulate.SetParam(QStringLiteral("EMP_ID"), empId);
        // Both parameters are set before either set opens. First then makes the first assignment
        // current, so the master filter shows its allowances.
        DSetEmpStaf.Open();
        DSetEmpsStimulate.Open();
        DSetEmpStaf.First();
    }
    // The start dates are remembered so that the EMPLIST listener reacts only when one of them
    // really changes.
    if (!DSetEmpList.IsEmpty())
        m_seniorityStarts = {DSetEmpList.Field(QStringLiteral("EMP_DSTAGE")), DSetEmpList.Field(QStringLiteral("EMP_DSPECSTAG"))};
    // The listeners were silenced during opening, so the snapshots and totals are taken here by
    // hand.
    SnapshotAssignment();
    SnapshotAllowances();
    ShowAssignmentTotals();
}

void EmployeeEditorData::Close()
{
    Quiet q(m_quiet);
    // Allowances close before assignments and the employee, and the look-ups close last, after the
    // sets whose look-up fields read them.
    for (DataSet *d : {&DSetEmpsStimulate, &DSetEmpStaf, &DSetEmpList, &DSetDepartments, &DSetPositions,
                       &DSetQualificLevel, &DSetQualificCat, &DSetStimulateByCode, &DSetStimulateByName})
        d->Close();
}

QString EmployeeEditorData::Caption() const
{
    return m_mode == Mode::Add ? QStringLiteral("Добавление данных о работнике")
                               : QStringLiteral("Изменение данных о работнике");
}

int64_t EmployeeEditorData::EmployeeKey() const
{
    // Returns 0 when the employee set is closed or empty.
    if (!DSetEmpList.IsOpen() || DSetEmpList.IsEmpty()) return 0;
    return DSetEmpList.Field(QStringLiteral("EMP_ID")).toInt64();
}

int64_t EmployeeEditorData::FirstFreeNumber() const
{
    // Reads the organisation's first free personnel number through the read transaction on every
    // call.
    return FirstFreePersonnelNumber(m_read, m_organisationKey);
}

QString EmployeeEditorData::PersonnelNumberHint() const
{
    return QStringLiteral("Первый свободный табельный номер - ") + QString::number(FirstFreeNumber());
}

// --- watching what changes -------------------------------------------------------------------------

void EmployeeEditorData::WatchChanges()
{
    // Registered after the allowance set's own link to its master, so the allowances already
    // show the new assignment's rows when the totals are computed.
    DataSet::Listener staf;
    // Events that change which rows exist, or which row is current, pass -1. A changed row passes
    // its index so that AssignmentChanged can ignore edits to other rows.
    staf.rows.reset = [this] { AssignmentChanged(-1); };
    staf.rows.inserted = [this](int) { AssignmentChanged(-1); };
    staf.rows.removed = [this](int) { AssignmentChanged(-1); };
    staf.rows.currentChanged = [this] { AssignmentChanged(-1); };
    staf.rows.changed = [this](int row) { AssignmentChanged(row); };
    m_stafListener = DSetEmpStaf.AddListener(std::move(staf));

    DataSet::Listener stim;
    // There is no currentChanged handler here, because moving between allowances changes no total.
    stim.rows.reset = [this] { AllowanceChanged(-1); };
    stim.rows.inserted = [this](int) { AllowanceChanged(-1); };
    stim.rows.removed = [this](int) { AllowanceChanged(-1); };
    stim.rows.changed = [this](int row) { AllowanceChanged(row); };
    m_stimListener = DSetEmpsStimulate.AddListener(std::move(stim));

    // The seniority start dates move the seniority of every assignment.
    DataSet::Listener emp;
    // Only EMP_DSTAGE and EMP_DSPECSTAG matter; other edits of the employee row return without
    // work.
    emp.rows.changed = [this](int) {
        if (m_quiet || !DSetEmpList.IsOpen() || DSetEmpList.IsEmpty()) return;
        const Value a = DSetEmpList.Field(QStringLiteral("EMP_DSTAGE"));
        const Value b = DSetEmpList.Field(QStringLiteral("EMP_DSPECSTAG"));
        if (!Differs(a, m_seniorityStarts.first) && !Differs(b, m_seniorityStarts.second)) return;
        m_seniorityStarts = {a, b};
        // A seniority change needs a recomputation only when an assignment exists.
        if (DSetEmpStaf.IsOpen() && !DSetEmpStaf.IsEmpty()) ShowAssignmentTotals();
    };
    m_empListener = DSetEmpList.AddListener(std::move(emp));
}

void EmployeeEditorData::SnapshotAssignment()
{
    // Cleared first, so with no current assignment the snapshot holds no values.
    m_assignmentSnapshot = {};
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return;
    m_assignmentSnapshot.row = DSetEmpStaf.GetBookmark();
    // The values are kept in kPayColumns order, which AssignmentChanged relies on when it compares
    // them index by index.
    for (const QString &c : kPayColumns) m_assignmentSnapshot.values.push_back(DSetEmpStaf.Field(c));
}

void EmployeeEditorData::AssignmentChanged(int row)
{
    if (m_quiet) return;
    const bool open = DSetEmpStaf.IsOpen() && !DSetEmpStaf.IsEmpty();
    // -1 stands for having no assignment, so losing the last row also counts as a new current row.
    const Bookmark current = open ? DSetEmpStaf.GetBookmark() : -1;
    if (current != m_assignmentSnapshot.row) {
        // another assignment became current (or the last one went)
        SnapshotAssignment();
        ShowAssignmentTotals();
        return;
    }
    // Ignores a change reported for a row that is not the current one.
    if (!open || (row >= 0 && DSetEmpStaf.Table().BookmarkAt(row) != current)) return;
    bool payChanged = false, shareChanged = false;
    // Example: EMPS_QUANTRATE changing from 1.0 to 0.5 sets both flags, so totals are recomputed
    // and the vacancy check runs. An edit of EMPS_TEXT alone matches no pay column and returns at
    // the next test.
    for (int i = 0; i < int(kPayColumns.size()); ++i) {
        const Value v = DSetEmpStaf.Field(kPayColumns[i]);
        if (Differs(v, m_assignmentSnapshot.values[size_t(i)])) {
            payChanged = true;
            if (i == kShareIndex) shareChanged = true;
        }
    }
    if (!payChanged) return;
    SnapshotAssignment();
    ShowAssignmentTotals();
    // The warning goes to m_onWarning only when a handler is set and VacancyCheck returned text.
    if (shareChanged && m_onWarning) {
        const QString warning = VacancyCheck();
        if (!warning.isEmpty()) m_onWarning(warning);
    }
}

void EmployeeEditorData::SnapshotAllowances()
{
    // Records the percentage and sum of every row in the allowance table, keyed by bookmark.
    m_allowanceSnapshot.clear();
    if (!DSetEmpsStimulate.IsOpen()) return;
    const MemTable &t = DSetEmpsStimulate.Table();
    const int p = t.ColumnIndex(QStringLiteral("STIM_PERCENT")), s = t.ColumnIndex(QStringLiteral("STIM_SUM"));
    for (Bookmark b : t.Bookmarks()) {
        const RowView row = t.ViewOf(b);
        m_allowanceSnapshot[b] = {row[p], row[s]};
    }
}

void EmployeeEditorData::AllowanceChanged(int row)
{
    if (m_quiet) return;
    // Reset, insert and removal events, or a closed set, take a fresh snapshot and recompute the
    // footer.
    if (row < 0 || !DSetEmpsStimulate.IsOpen()) {
        SnapshotAllowances();
        UpdateMonthlyFund();
        NotifyTotals();
        return;
    }
    const MemTable &t = DSetEmpsStimulate.Table();
    const Bookmark b = t.BookmarkAt(row);
    const RowView view = t.RowAt(row);
    const Value percent = view.Get(QStringLiteral("STIM_PERCENT")), sum = view.Get(QStringLiteral("STIM_SUM"));
    auto &last = m_allowanceSnapshot[b];
    // The snapshot tells which value the user just set. Example: a row with percentage 10 and sum
    // 0 gets a sum of 500, so only sumSet is true; both values are now non-zero, so the percentage
    // is reset to 0. When both changed at once, the percentage wins.
    const bool percentSet = Differs(percent, last.first), sumSet = Differs(sum, last.second);
    last = {percent, sum};
    // The value entered last wins: a non-zero percentage clears a sum and the other way round.
    // Only the row being edited is changed (the grid edits the current row).
    if ((percentSet || sumSet) && !IsZero(percent) && !IsZero(sum) && t.GetBookmark() == b) {
        if (percentSet) {
            // The snapshot is updated before SetField, so the change event that SetField raises
            // finds no new difference and clears nothing further.
            last.second = Value(Money());
            DSetEmpsStimulate.SetField(QStringLiteral("STIM_SUM"), Value(Money()));
        } else {
            last.first = Value(0.0);
            DSetEmpsStimulate.SetField(QStringLiteral("STIM_PERCENT"), Value(0.0));
        }
    }
    // Any change of the row (its kind too: prorating) may move Sum_Itogo and the footer.
    UpdateMonthlyFund();
    NotifyTotals();
}

// --- live pay --------------------------------------------------------------------------------------

double EmployeeEditorData::CurrentShare() const
{
    // Returns 0 when no assignment is current.
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return 0;
    return DSetEmpStaf.Field(QStringLiteral("EMPS_QUANTRATE")).toDouble();
}

Value EmployeeEditorData::AllowanceTotal(const RowView &row) const
{
    const Value sum = row.Get(QStringLiteral("STIM_SUM"));
    const Value percent = row.Get(QStringLiteral("STIM_PERCENT"));
    // A null or zero sum and percentage are passed as zero values. The prorating flag, RatePay
    // from the last totals and the current share complete the input. When AllowanceAmountInEditor
    // gives no amount, the field is null.
    const std::optional<double> amount = AllowanceAmountInEditor(
        IsZero(sum) ? Money() : sum.toMoney(), FlagSet(row.Get(QStringLiteral("STIM_PRORATE"))),
        IsZero(percent) ? 0.0 : percent.toDouble(), m_totals.ratePay, CurrentShare());
    return amount ? Value(*amount) : Value();
}

void EmployeeEditorData::ClearAssignmentTotals()
{
    m_totals = AssignmentTotals{};
}

void EmployeeEditorData::ShowAssignmentTotals()
{
    // All totals start from their defaults and are filled only when the current assignment has a
    // profession.
    ClearAssignmentTotals();
    const bool hasPosition = DSetEmpStaf.IsOpen() && !DSetEmpStaf.IsEmpty()
                             && !DSetEmpStaf.Field(QStringLiteral("PROF_ID")).isNull();
    if (hasPosition) {
        const RowView row = DSetEmpStaf.Table().Current();
        const Value ordinary = DSetEmpList.IsEmpty() ? Value() : DSetEmpList.Field(QStringLiteral("EMP_DSTAGE"));
        const Value special = DSetEmpList.IsEmpty() ? Value() : DSetEmpList.Field(QStringLiteral("EMP_DSPECSTAG"));
        // Pay is computed for the current assignment row with the employee's two start dates and
        // the editor's report date.
        const PayBreakdown pay = m_calculator.ComputeAssignmentPay(AssignmentRowFrom(row), ordinary.toDate(),
                                                                   m_reportDate, special.toDate(), false);
        m_totals.ruralIncrease = pay.RuralIncrease;
        m_totals.ratePay = pay.RatePay;
        m_totals.ordinaryPercent = pay.OrdinarySeniorityPercent;
        m_totals.ordinarySum = pay.OrdinarySenioritySum;
        m_totals.specialPercent = pay.SpecialSeniorityPercent;
        m_totals.specialSum = pay.SpecialSenioritySum;
    }
    // Sum_Itogo depends on the share and on RatePay: computed again only when either moved.
    const double share = CurrentShare();
    // m_totalsShare and m_totalsRatePay remember what the allowance fields were last computed
    // with. Quiet keeps the row events of Recalculate from re-entering AllowanceChanged.
    if (DSetEmpsStimulate.IsOpen() && (share != m_totalsShare || m_totals.ratePay != m_totalsRatePay)) {
        m_totalsShare = share;
        m_totalsRatePay = m_totals.ratePay;
        Quiet q(m_quiet);
        DSetEmpsStimulate.Recalculate();
    }
    // Without a profession the fund fields are not recomputed, but the listeners are still told.
    if (hasPosition) UpdateMonthlyFund();
    NotifyTotals();
}

void EmployeeEditorData::UpdateMonthlyFund()
{
    // The footer adds up Sum_Itogo over every row of the allowance table.
    double footer = 0;
    if (DSetEmpsStimulate.IsOpen()) {
        const MemTable &t = DSetEmpsStimulate.Table();
        const int c = t.ColumnIndex(QStringLiteral("Sum_Itogo"));
        for (int r = 0; r < t.RecordCount(); ++r) footer += t.ValueAt(r, c).toDouble();
    }
    m_totals.allowances = footer;
    const bool hasPosition = DSetEmpStaf.IsOpen() && !DSetEmpStaf.IsEmpty()
                             && !DSetEmpStaf.Field(QStringLiteral("PROF_ID")).isNull();
    if (!hasPosition) {
        m_totals.monthlyFund = Money();
        m_totals.minimumWageTopUp = Money();
        return;
    }
    // PaidSeniority decides how much of the two seniority sums enters the fund. Example: RatePay
    // 20000, paid seniority 2000 and a footer of 3000 give a fund of 25000 after RoundMoney.
    // MinimumWageTopUp then weighs that fund, for the current share, against the calculator's
    // minimum wage.
    const Money seniority = PaidSeniority(m_totals.ordinarySum, m_totals.specialSum);
    m_totals.monthlyFund = RoundMoney(m_totals.ratePay.ToDouble() + seniority.ToDouble() + footer);
    m_totals.minimumWageTopUp = MinimumWageTopUp(CurrentShare(), m_calculator.MinimumWage(), m_totals.monthlyFund);
}

void EmployeeEditorData::NotifyTotals()
{
    if (m_onTotalsChanged) m_onTotalsChanged();
}

QString EmployeeEditorData::VacancyCheck()
{
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return {};
    const Value dep = DSetEmpStaf.Field(QStringLiteral("DEP_ID")), prof = DSetEmpStaf.Field(QStringLiteral("PROF_ID"));
    // Nothing to compare with until both are chosen.
    if (dep.isNull() || prof.isNull()) return {};
    try {
        // Takes the first STAFF row of the department and profession, by STF_ID, as the number of
        // rates on the schedule.
        const Value vacancy = QueryValue(m_read, QStringLiteral(
            "SELECT FIRST 1 STF_VACANCY FROM STAFF WHERE DEP_ID = :DEP_ID AND PROF_ID = :PROF_ID ORDER BY STF_ID"),
            {{QStringLiteral("DEP_ID"), dep}, {QStringLiteral("PROF_ID"), prof}});
        // The rates held now: assignments active on the editor's date (a dismissed employee
        // no longer fills a rate), this one as it is being edited.
        const Value others = QueryValue(m_read, QStringLiteral(
            "SELECT SUM(EMPS_QUANTRATE) FROM EMPSTAF WHERE DEP_ID = :DEP_ID AND PROF_ID = :PROF_ID "
            "AND EMPS_ID <> :EMPS_ID AND ") + CurrentOnDateSql(),
            {{QStringLiteral("DEP_ID"), dep}, {QStringLiteral("PROF_ID"), prof},
             {QStringLiteral("EMPS_ID"), DSetEmpStaf.Field(QStringLiteral("EMPS_ID"))},
             {QStringLiteral("EMPS_DATA"), m_reportDate}});
        // The other assignments come from the database, with this one excluded by EMPS_ID; this
        // assignment's share is taken from the editor, unsaved. Example: 2 rates on the schedule,
        // 1.5 held by others and 1.0 here give vacancies 2 and filled 2.5 for VacanciesExceeded.
        const double vacancies = vacancy.toDouble();
        const double filled = others.toDouble() + CurrentShare();
        if (VacanciesExceeded(vacancies, filled)) return VacanciesExceededText(vacancies, filled);
    } catch (const DbError &e) {
        // A database error becomes the warning text instead of propagating.
        return QStringLiteral("Возникла ошибка при подсчете вакансий ") + e.text();
    }
    return {};
}

// --- typed input -----------------------------------------------------------------------------------

std::optional<CheckFailure> EmployeeEditorData::SetEmployeeText(const QString &column, const QString &text)
{
    // SetFieldFromText converts the typed text into the column, and the caption names the field in
    // any failure.
    return SetFieldFromText(DSetEmpList, column, text, Caption(column));
}

std::optional<CheckFailure> EmployeeEditorData::SetAssignmentText(const QString &column, const QString &text)
{
    // With no assignment the text is refused, and the failure points at EMPSTAF.
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty())
        return CheckFailure{QStringLiteral("Сначала добавьте должность работника"), QStringLiteral("EMPSTAF")};
    return SetFieldFromText(DSetEmpStaf, column, text, Caption(column));
}

std::optional<CheckFailure> EmployeeEditorData::SetAllowanceText(const QString &column, const QString &text)
{
    // Likewise, an allowance value is refused when no allowance exists.
    if (!DSetEmpsStimulate.IsOpen() || DSetEmpsStimulate.IsEmpty())
        return CheckFailure{QStringLiteral("Сначала добавьте надбавку"), QStringLiteral("STIM_NAME")};
    return SetFieldFromText(DSetEmpsStimulate, column, text, Caption(column));
}

// --- assignments -----------------------------------------------------------------------------------

void EmployeeEditorData::AddAssignment()
{
    // The new row is filled by the OnNewRow handler set in SetUpDataSets.
    DSetEmpStaf.Append();
}

std::optional<CheckFailure> EmployeeEditorData::PostAssignment()
{
    // A closed set has nothing to post and reports no failure.
    if (!DSetEmpStaf.IsOpen()) return std::nullopt;
    return DSetEmpStaf.Post();
}

QString EmployeeEditorData::DeleteAssignmentQuestion() const
{
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return {};
    // Names the current assignment by its DEP_NAME look-up.
    return QStringLiteral("Вы действительно хотите удалить Подразделение - \"")
           + DSetEmpStaf.Field(QStringLiteral("DEP_NAME")).toString() + QStringLiteral("\"");
}

void EmployeeEditorData::DeleteAssignment()
{
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return;
    {
        // The loop deletes allowance rows until the allowance set shows none, then deletes the
        // assignment itself. Quiet stops each single delete from recomputing the totals, which are
        // recomputed once after the block.
        Quiet q(m_quiet);
        // Its allowances go first: a new allowance of a deleted post must never be written.
        while (!DSetEmpsStimulate.IsEmpty()) DSetEmpsStimulate.Delete();
        DSetEmpStaf.Delete();
    }
    SnapshotAssignment();
    SnapshotAllowances();
    ShowAssignmentTotals();
}

void EmployeeEditorData::ChooseDepartment(int64_t depId)
{
    DSetDepartments.Refresh();  // the directory may have a new department now
    // Look-up fields are recalculated after the refresh and before DEP_ID is set, so the
    // department name resolves.
    DSetEmpStaf.Recalculate();
    DSetEmpStaf.SetField(QStringLiteral("DEP_ID"), Value(depId));
    ShowAssignmentTotals();
}

void EmployeeEditorData::ChooseProfession(int64_t profId)
{
    // Follows the same order as ChooseDepartment, for the profession directory.
    DSetPositions.Refresh();
    DSetEmpStaf.Recalculate();
    DSetEmpStaf.SetField(QStringLiteral("PROF_ID"), Value(profId));
    ShowAssignmentTotals();
}

bool EmployeeEditorData::StaffChoiceAsksSalary(const StaffChoice &choice) const
{
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return false;
    const Value rate = DSetEmpStaf.Field(QStringLiteral("EMPS_RATE"));
    // Asks only when the assignment already has a salary, the schedule offers a non-zero one, and
    // the two differ. Example: 15000 now and 16000 offered asks; having no salary now never asks,
    // because ApplyStaffChoice simply takes the offer.
    return !rate.isNull() && !choice.salary.IsZero() && rate.toMoney() != choice.salary;
}

void EmployeeEditorData::ApplyStaffChoice(const StaffChoice &choice, bool replaceSalary)
{
    if (!DSetEmpStaf.IsOpen() || DSetEmpStaf.IsEmpty()) return;
    // The staff schedule may hold a department or profession added after these were read.
    DSetDepartments.Refresh();
    DSetPositions.Refresh();
    DSetEmpStaf.Recalculate();
    // Puts the row into edit state before its fields change.
    DSetEmpStaf.Edit();
    DSetEmpStaf.SetField(QStringLiteral("PROF_ID"), Value(choice.profId));
    DSetEmpStaf.SetField(QStringLiteral("DEP_ID"), Value(choice.depId));
    const Value rate = DSetEmpStaf.Field(QStringLiteral("EMPS_RATE"));
    // The schedule's salary is taken when the assignment has none, or when the caller agreed to
    // replace a differing one.
    const bool salaryTaken = rate.isNull() || (replaceSalary && StaffChoiceAsksSalary(choice));
    if (salaryTaken) DSetEmpStaf.SetField(QStringLiteral("EMPS_RATE"), Value(choice.salary));
    // a level salary names the qualification level too (the first of that code)
    if (choice.level > 0 && (salaryTaken || DSetEmpStaf.Field(QStringLiteral("QUAL_ID")).isNull())) {
        // A level is applied only when the salary was taken or QUAL_ID is empty. The look-up is
        // ordered by QUAL_KOD and then QUAL_ID, so the lowest QUAL_ID with that code is chosen:
        // code 3 with ids 7 and 9 gives 7.
        const MemTable &levels = DSetQualificLevel.Table();
        const int kod = levels.ColumnIndex(QStringLiteral("QUAL_KOD")), id = levels.ColumnIndex(QStringLiteral("QUAL_ID"));
        for (int r = 0; kod >= 0 && r < levels.RecordCount(); ++r)
            if (!levels.ValueAt(r, kod).isNull() && levels.ValueAt(r, kod).toInt64() == choice.level) {
                DSetEmpStaf.SetField(QStringLiteral("QUAL_ID"), levels.ValueAt(r, id));
                break;
            }
    }
    ShowAssignmentTotals();
}

// --- allowances ------------------------------------------------------------------------------------

std::optional<CheckFailure> EmployeeEditorData::AddAllowance(bool *added)
{
    // The out flag starts false and becomes true only when a row is appended.
    if (added) *added = false;
    if (!DSetEmpStaf.IsOpen()) return std::nullopt;
    // The pending assignment is posted first so its checks run before an allowance is attached to
    // it; a failure from them is returned.
    if (auto failure = DSetEmpStaf.Post()) return failure;
    if (DSetEmpStaf.IsEmpty()) return std::nullopt;  // refused without a word: no post to attach it to
    DSetEmpsStimulate.Append();
    if (added) *added = true;
    return std::nullopt;
}

std::optional<CheckFailure> EmployeeEditorData::PostAllowance()
{
    if (!DSetEmpsStimulate.IsOpen()) return std::nullopt;
    // Read before Post, which ends the edit or insert state, so the totals are recomputed only
    // when something was actually posted.
    const bool pending = DSetEmpsStimulate.GetState() == DataSet::State::Edit
                         || DSetEmpsStimulate.GetState() == DataSet::State::Insert;
    if (auto failure = DSetEmpsStimulate.Post()) return failure;
    if (pending) ShowAssignmentTotals();
    return std::nullopt;
}

QString EmployeeEditorData::DeleteAllowanceQuestion()
{
    return QStringLiteral("Вы действительно хотите удалить надбавку?");
}

void EmployeeEditorData::DeleteAllowance()
{
    if (!DSetEmpsStimulate.IsOpen() || DSetEmpsStimulate.IsEmpty()) return;
    // The allowance total moves, so the footer and fund are recomputed.
    DSetEmpsStimulate.Delete();
    ShowAssignmentTotals();
}

// --- save and cancel -------------------------------------------------------------------------------

std::optional<CheckFailure> EmployeeEditorData::Save()
{
    // The steps stop at the first failure, before anything is written: the employee card check,
    // posting the assignment, requiring at least one assignment, posting the employee row, then
    // posting the allowances.
    if (auto failure = CheckEmployeeCard([this](const QString &column) { return DSetEmpList.Field(column); }))
        return failure;
    if (auto failure = DSetEmpStaf.Post()) return failure;
    if (DSetEmpStaf.IsEmpty())
        return CheckFailure{QStringLiteral("Добавьте должность работника: нажмите «Добавить» и укажите подразделение"),
                            QStringLiteral("EMPSTAF")};
    if (auto failure = DSetEmpList.Post()) return failure;
    if (auto failure = DSetEmpsStimulate.Post()) return failure;
    // One transaction for the employee, the posts and the allowances: all or nothing.
    DataSet::ApplyUpdates({&DSetEmpList, &DSetEmpStaf, &DSetEmpsStimulate});
    // m_saved is set only after ApplyUpdates returns.
    m_saved = true;
    return std::nullopt;
}

bool EmployeeEditorData::HasChanges() const
{
    for (const DataSet *d : {&DSetEmpList, &DSetEmpStaf, &DSetEmpsStimulate}) {
        // A set counts as changed when it holds cached updates not yet applied, or when its
        // unposted row differs from where it started.
        if (!d->IsOpen()) continue;
        if (d->HasPendingUpdates()) return true;
        const MemTable &t = d->Table();
        if (d->GetState() == DataSet::State::Insert) {
            // the new employee's own row is there from the start; a new post or allowance is a change
            if (d != &DSetEmpList) return true;
            // The employee's new row is compared with the values copied in OpenNew, so typing a
            // surname and erasing it again is no change.
            for (int c = 0; c < t.ColumnCount() && c < int(m_newEmployee.size()); ++c)
                if (Differs(d->Field(c), m_newEmployee[size_t(c)])) return true;
        } else if (d->GetState() == DataSet::State::Edit) {
            // An edited row is compared field by field with its old values.
            for (int c = 0; c < t.ColumnCount(); ++c)
                if (Differs(d->Field(c), d->OldValue(t.Column(c).name))) return true;
        }
    }
    return false;
}

void EmployeeEditorData::Cancel()
{
    // Cached updates are dropped detail first, then the assignments and the employee, all with the
    // listeners silenced. An active write transaction is rolled back as well.
    Quiet q(m_quiet);
    if (DSetEmpsStimulate.IsOpen()) DSetEmpsStimulate.CancelUpdates();
    if (DSetEmpStaf.IsOpen()) DSetEmpStaf.CancelUpdates();
    if (DSetEmpList.IsOpen()) DSetEmpList.CancelUpdates();
    if (m_write.IsActive()) m_write.Rollback();
}
