/*
 * Holds the data sets of the staff schedule for one organisation. The department tree DSetDep is
 * the master, positions in DSetStaff are its detail, and allowances in DSetStaffStimulate are the
 * detail of the current position. Lookup sets supply profession, department and allowance-kind
 * names. The constructor sets up SQL, keys, lookups, defaults and checks; Open loads occupancy and
 * the lookups before the tree, and Close shuts the details first. Typed values go through
 * EnterText, which parses numbers and returns a CheckFailure rather than throwing. SavePending
 * posts the allowance row before the position. A chosen position sort is remembered and applied
 * again each time the positions are read.
 */
#include "staff/StaffSchedule.h"
#include <cstdlib>

namespace {
// One list serves SELECT, INSERT and refresh, so these statements always carry the same columns.
// The INSERT VALUES follow the same order.
const char *const PositionFieldsSql =
    "STF_ID, DEP_ID_INTERNAL, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_BEGIN, STF_RATE_BEGIN2, STF_RATE_BEGIN3, "
    "STF_RATE_BEGIN4, STF_RATE_END, STF_RATE_AVERAGE, STF_PERCENT_BAD, STF_PERCENT_STAG, STF_COUNTRY";

QString S(const char *text) { return QString::fromUtf8(text); }

// Null and 0 both count as empty.
bool NonZero(const Value &v) { return !v.isNull() && v.toDouble() != 0; }

bool IsNumberColumn(ColumnType t)
{
    return t == ColumnType::Integer || t == ColumnType::BigInt || t == ColumnType::Double || t == ColumnType::Money2 ||
           t == ColumnType::Money4;
}
}

// The order here is the grid's column order, and '|' splits a title into two header lines.
// PROF_ID_COD and PROF_ID both hold the profession key, shown as code and as name.
const std::vector<StaffColumn> &PositionColumns()
{
    static const std::vector<StaffColumn> columns = {
        {"PROF_ID_COD", "Профессия|Код"},
        {"PROF_ID", "Профессия|Наименование"},
        {"STF_VACANCY", "Кол-во ставок"},
        {"STF_RATE_BEGIN", "Оклад в соответствии с квалификационным уровнем|1"},
        {"STF_RATE_BEGIN2", "Оклад в соответствии с квалификационным уровнем|2"},
        {"STF_RATE_BEGIN3", "Оклад в соответствии с квалификационным уровнем|3"},
        {"STF_RATE_BEGIN4", "Оклад в соответствии с квалификационным уровнем|4"},
        {"STF_RATE_END", "Оклад в соответствии с квалификационным уровнем|5"},
        {"STF_RATE_AVERAGE", "Для расчета вакансий|Средний оклад"},
        {"STF_PERCENT_STAG", "Для расчета вакансий|% За выслугу лет"},
        {"STF_COUNTRY", "Для расчета вакансий|Учитывать работу на селе в вакансиях"},
        {"DEP_ID", "Подразделение"},
    };
    return columns;
}

const std::vector<StaffColumn> &AllowanceColumns()
{
    static const std::vector<StaffColumn> columns = {
        {"STIM_ID_COD", "Выплаты для расчета фонда оплаты вакансий|Код"},
        {"STIM_ID", "Выплаты для расчета фонда оплаты вакансий|Наименование"},
        {"STIM_KIND", "Выплаты для расчета фонда оплаты вакансий|Вид"},
        {"STIM_PRORATE", "Выплаты для расчета фонда оплаты вакансий|От доли ставки"},
        {"STIM_PERCENT", "Процент"},
        {"STIM_SUM", "Сумма"},
    };
    return columns;
}

QString ColumnCaption(const QString &field)
{
    // Position columns are searched before allowance columns, ignoring case; the first match wins.
    for (const auto *list : {&PositionColumns(), &AllowanceColumns()})
        for (const StaffColumn &c : *list)
            if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
                const QString title = S(c.title);
                // Only the part after the last '|' is used. For example, "Для расчета
                // вакансий|Средний оклад" gives "Средний оклад".
                const QString last = title.section(QLatin1Char('|'), -1);
                // "1".."5" alone says nothing: name the level
                return last.size() == 1 ? QStringLiteral("Оклад %1 уровня").arg(last) : last;
            }
    // An unknown field gives an empty caption, and EnterText then uses the field name instead.
    return {};
}

// Zero levels count as unfilled and are left out of the mean. When every level is zero there is no
// average, and UpdatePositionAverage leaves STF_RATE_AVERAGE as it was.
std::optional<Money> PositionAverage(const std::array<Money, 5> &levels)
{
    int64_t sum = 0;
    int64_t count = 0;
    for (Money m : levels) {
        if (m.IsZero()) continue;
        sum += m.Raw();
        ++count;
    }
    if (count == 0) return std::nullopt;
    // exact: the mean in hundredths, rounded half away from zero
    const int64_t d = count * (Money::Scale / 100);
    int64_t q = sum / d;
    const int64_t r = sum % d;
    // In C++ the remainder takes the sign of the sum, hence llabs. A negative sum therefore also
    // rounds away from zero.
    if (2 * std::llabs(r) >= d) q += sum < 0 ? -1 : 1;
    return Money::FromScaled(q, 2);
}

// --- set-up ------------------------------------------------------------------------------------

StaffSchedule::StaffSchedule(Transaction &read, Transaction &write, int organisationKey)
    : DSetDep(read, write), DSetStaff(read, write), DSetStaffStimulate(read, write),
      DSetProfessionByName(read, write), DSetProfessionByCode(read, write), DSetDepartments(read, write),
      DSetStimulateByCode(read, write), DSetStimulateByName(read, write), m_read(read), m_write(write),
      m_org(organisationKey)
{
    // The organisation key binds DEP_ID_INTERNAL in every organisation-scoped query below.
    const Value org(organisationKey);

    // The organisation row by its short name, the others by the full one; the code in front.
    DSetDep.SetSelectSql(
        "SELECT DEP_ID, DEP_PARENT, "
        "  CASE WHEN DEP_KOD IS NOT NULL THEN DEP_KOD || ' ' ELSE '' END || "
        "  CASE WHEN DEP_PARENT = 0 THEN DEP_DEF ELSE COALESCE(NULLIF(DEP_DEF_FULL, ''), DEP_DEF) END AS DEP_TEXT "
        "FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY DEP_PARENT, 3");
    // DEP_PARENT = 0 marks the organisation row, and both OrganisationNodeCurrent and the position
    // check rely on that. Rows are ordered by parent, then by the built text in column 3.
    DSetDep.SetKey("DEP_ID");
    DSetDep.SetParam("DEP_ID_INTERNAL", org);

    // The two profession sets run one query and differ only in order. PROF_COD || '' yields the
    // code as text.
    const char *professions =
        "SELECT PROF_ID, PROF_COD, PROF_COD || '' AS PROF_COD_TEXT, PROF_DEF_FULL AS PROF_NAME "
        "FROM PROFESSION WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY ";
    DSetProfessionByName.SetSelectSql(S(professions) + "PROF_DEF_FULL, PROF_COD");
    DSetProfessionByCode.SetSelectSql(S(professions) + "PROF_COD, PROF_DEF_FULL");
    // The organisation row is left out here, so the DEP_NAME lookup lists only real departments.
    DSetDepartments.SetSelectSql(
        "SELECT DEP_ID, CASE WHEN DEP_KOD IS NOT NULL THEN DEP_KOD || ' ' || DEP_DEF ELSE DEP_DEF END AS DEP_LABEL "
        "FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT <> 0 ORDER BY DEP_DEF, DEP_ID");
    for (DataSet *s : {&DSetProfessionByName, &DSetProfessionByCode, &DSetDepartments}) {
        s->SetParam("DEP_ID_INTERNAL", org);
    }
    // STIMULATE is not filtered by organisation: every organisation sees the same allowance kinds.
    const char *kinds = "SELECT STIM_ID, STIM_COD, STIM_COD || '' AS STIM_COD_TEXT, STIM_NAME, STIM_FLAG, STIM_PRORATE "
                        "FROM STIMULATE ORDER BY ";
    DSetStimulateByCode.SetSelectSql(S(kinds) + "STIM_COD, STIM_NAME");
    DSetStimulateByName.SetSelectSql(S(kinds) + "STIM_NAME, STIM_COD");

    DefinePositions();
    DefineAllowances();
}

StaffSchedule::~StaffSchedule()
{
    // The listener is removed only if one was registered.
    if (m_staffListener) DSetStaff.RemoveListener(m_staffListener);
}

void StaffSchedule::DefinePositions()
{
    const QString fields = S(PositionFieldsSql);
    // PROF_ID_COD: the key again, set by the code column's drop-down (the name column sets
    // PROF_ID), so that a refusal can put the cursor on the name column; never written.
    DSetStaff.SetSelectSql("SELECT " + fields +
                           ", PROF_ID AS PROF_ID_COD FROM STAFF WHERE DEP_ID = :DEP_ID AND DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY STF_ID");
    // PROF_ID_COD is not among the inserted or updated columns. STF_ID is inserted because its
    // value is drawn before the post.
    DSetStaff.SetInsertSql("INSERT INTO STAFF (" + fields +
                           ") VALUES (:STF_ID, :DEP_ID_INTERNAL, :DEP_ID, :PROF_ID, :STF_VACANCY, :STF_RATE_BEGIN, "
                           ":STF_RATE_BEGIN2, :STF_RATE_BEGIN3, :STF_RATE_BEGIN4, :STF_RATE_END, :STF_RATE_AVERAGE, "
                           ":STF_PERCENT_BAD, :STF_PERCENT_STAG, :STF_COUNTRY)");
    // The row is found by the key as it was read (OLD_STF_ID), and STF_ID itself is never changed.
    DSetStaff.SetUpdateSql(
        "UPDATE STAFF SET DEP_ID_INTERNAL = :DEP_ID_INTERNAL, DEP_ID = :DEP_ID, PROF_ID = :PROF_ID, "
        "STF_VACANCY = :STF_VACANCY, STF_RATE_BEGIN = :STF_RATE_BEGIN, STF_RATE_BEGIN2 = :STF_RATE_BEGIN2, "
        "STF_RATE_BEGIN3 = :STF_RATE_BEGIN3, STF_RATE_BEGIN4 = :STF_RATE_BEGIN4, STF_RATE_END = :STF_RATE_END, "
        "STF_RATE_AVERAGE = :STF_RATE_AVERAGE, STF_PERCENT_BAD = :STF_PERCENT_BAD, "
        "STF_PERCENT_STAG = :STF_PERCENT_STAG, STF_COUNTRY = :STF_COUNTRY WHERE STF_ID = :OLD_STF_ID");
    DSetStaff.SetDeleteSql("DELETE FROM STAFF WHERE STF_ID = :OLD_STF_ID");
    // After a post, a single row is read back by its key.
    DSetStaff.SetRefreshSql("SELECT " + fields + ", PROF_ID AS PROF_ID_COD FROM STAFF WHERE STF_ID = :STF_ID");
    // STF_ID comes from GEN_STAFF before the post, which is why a saved position always has the
    // key its allowances need.
    DSetStaff.SetKey("STF_ID", "GEN_STAFF", DataSet::KeyTiming::BeforePost);
    DSetStaff.SetParam("DEP_ID_INTERNAL", Value(m_org));
    // Two lookups show the same PROF_ID as code and as name, each through the matching profession
    // set; DEP_NAME is resolved through DSetDepartments.
    DSetStaff.AddLookupField("PROF_COD", "PROF_ID", DSetProfessionByCode, "PROF_ID", "PROF_COD");
    DSetStaff.AddLookupField("PROF_NAME", "PROF_ID", DSetProfessionByName, "PROF_ID", "PROF_NAME");
    DSetStaff.AddLookupField("DEP_NAME", "DEP_ID", DSetDepartments, "DEP_ID", "DEP_LABEL");
    // occupancy on the date of LoadOccupancy, never written
    auto held = [this](const RowView &r) {
        return m_held.Of(r.Get(QStringLiteral("DEP_ID")).toInt64(), r.Get(QStringLiteral("PROF_ID")).toInt64());
    };
    // STF_FREE is the number of rates minus the shares held, so 2.5 rates with 1.5 held leave 1.0.
    // An overfilled post gives a negative value.
    DSetStaff.AddCalculatedField({"STF_HELD", ColumnType::Double}, [held](const RowView &r) { return Value(held(r)); });
    DSetStaff.AddCalculatedField({"STF_FREE", ColumnType::Double}, [held](const RowView &r) {
        return Value(r.Get(QStringLiteral("STF_VACANCY")).toDouble() - held(r));
    });
    // New rows take DEP_ID from the current department through the link.
    DSetStaff.SetMaster(&DSetDep, {{"DEP_ID", "DEP_ID"}});

    // A new row gets the organisation, the current department, zero rates and zero level salaries.
    // PROF_ID stays null, so the first check refuses the post until a profession is chosen.
    DSetStaff.SetOnNewRow([this](DataSet &s) {
        s.SetField("DEP_ID_INTERNAL", Value(m_org));
        s.SetField("DEP_ID", DSetDep.Field("DEP_ID"));
        s.SetField("STF_VACANCY", Value(0.0));
        for (const char *f : LevelSalaryFields) s.SetField(f, Value(Money()));
    });
    DSetStaff.AddCheck([](const DataSet &s) -> std::optional<CheckFailure> {
        // Each failure names its column so the window can place the cursor there.
        if (s.Field("PROF_ID").isNull()) return CheckFailure{S(ProfessionMissing), "PROF_ID"};
        return std::nullopt;
    });
    DSetStaff.AddCheck([this](const DataSet &s) -> std::optional<CheckFailure> {
        const Value dep = s.Field("DEP_ID");
        if (dep.isNull()) return CheckFailure{S(DepartmentMissing), "DEP_ID"};
        // the organisation row is never a position's department
        const MemTable &tree = DSetDep.Table();
        // The organisation test scans the loaded tree row by row. With the tree closed, only the
        // null test applies.
        if (tree.IsOpen()) {
            const int id = tree.ColumnIndex("DEP_ID"), parent = tree.ColumnIndex("DEP_PARENT");
            for (int r = 0; r < tree.RecordCount(); ++r)
                if (tree.ValueAt(r, id).toInt64() == dep.toInt64() && tree.ValueAt(r, parent).toInt64() == 0)
                    return CheckFailure{S(TopLevelRefused), "DEP_ID"};
        }
        return std::nullopt;
    });
    // Field changes keep PROF_ID and PROF_ID_COD equal and keep the average in step with the level
    // salaries.
    DSetStaff.SetOnFieldChanged([this](DataSet &, int column) { PositionFieldChanged(column); });

    DataSet::Listener l;
    l.stateChanged = [this](DataSet::State s) { StaffStateChanged(s); };
    // The state listener is what applies the remembered sort again after the positions are read
    // anew.
    m_staffListener = DSetStaff.AddListener(std::move(l));
}

void StaffSchedule::DefineAllowances()
{
    DataSet &a = DSetStaffStimulate;
    a.SetSelectSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD FROM STAFFSTIMULATE "
                   "WHERE STF_ID = :STF_ID ORDER BY STFS_ID");
    a.SetInsertSql("INSERT INTO STAFFSTIMULATE (STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                   "VALUES (:STFS_ID, :STF_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
    a.SetUpdateSql("UPDATE STAFFSTIMULATE SET STF_ID = :STF_ID, STIM_ID = :STIM_ID, STIM_PERCENT = :STIM_PERCENT, "
                   "STIM_SUM = :STIM_SUM WHERE STFS_ID = :OLD_STFS_ID");
    a.SetDeleteSql("DELETE FROM STAFFSTIMULATE WHERE STFS_ID = :OLD_STFS_ID");
    a.SetRefreshSql("SELECT STFS_ID, STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM, STIM_ID AS STIM_ID_COD "
                    "FROM STAFFSTIMULATE WHERE STFS_ID = :STFS_ID");
    a.SetKey("STFS_ID", "GEN_STAFFSTIMULATE", DataSet::KeyTiming::BeforePost);
    a.AddLookupField("STIM_COD", "STIM_ID", DSetStimulateByCode, "STIM_ID", "STIM_COD");
    a.AddLookupField("STIM_NAME", "STIM_ID", DSetStimulateByName, "STIM_ID", "STIM_NAME");
    // STIM_FLAG and STIM_PRORATE come from the allowance kind. They are not columns of
    // STAFFSTIMULATE and are not written.
    a.AddLookupField("STIM_FLAG", "STIM_ID", DSetStimulateByCode, "STIM_ID", "STIM_FLAG");
    a.AddLookupField("STIM_PRORATE", "STIM_ID", DSetStimulateByCode, "STIM_ID", "STIM_PRORATE");
    // STIM_KIND turns flag 1 into compensatory and flag 2 into incentive; any other value or a
    // missing kind gives an empty cell.
    a.AddCalculatedField({"STIM_KIND", ColumnType::Text, 20}, [](const RowView &row) -> Value {
        const Value flag = row.Get("STIM_FLAG");
        if (flag.isNull()) return {};
        const int f = flag.toInt();
        return f == 1 ? Value("Компенсационные") : f == 2 ? Value("Стимулирующие") : Value();
    });
    // Allowances follow the current position through STF_ID.
    a.SetMaster(&DSetStaff, {{"STF_ID", "STF_ID"}});
    a.AddCheck([](const DataSet &s) -> std::optional<CheckFailure> {
        if (s.Field("STIM_ID").isNull()) return CheckFailure{S(AllowanceKindMissing), "STIM_ID"};
        return std::nullopt;
    });
    a.SetOnFieldChanged([this](DataSet &, int column) { AllowanceFieldChanged(column); });
}

// The shares are collected in a local object and moved in only after the query finishes, so a
// failing query keeps the previous occupancy and its date.
void StaffSchedule::LoadOccupancy(const QDate &date)
{
    SharesHeld held;
    Statement st(m_read, QStringLiteral("SELECT S.DEP_ID, S.PROF_ID, S.EMPS_QUANTRATE FROM EMPSTAF S "
                                        "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
                                        "WHERE D.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND ")
                             + CurrentOnDateSql(QStringLiteral("S")) + QStringLiteral(" ORDER BY S.EMPS_ID"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), Value(m_org)).Set(QStringLiteral("EMPS_DATA"), Value(date));
    st.Open();
    // Each current assignment's rate share is passed on under its department and profession, and
    // Of later reads the result for one pair.
    while (st.Fetch())
        held.Add(st.Get(0).toInt64(), st.Get(1).toInt64(), st.Get(2).toDouble());
    m_held = std::move(held);
    m_heldOn = date;
    // Recalculate refreshes STF_HELD and STF_FREE for the rows already loaded.
    if (DSetStaff.IsOpen()) DSetStaff.Recalculate();
}

void StaffSchedule::Open()
{
    // Occupancy is taken for today whenever the schedule is opened.
    LoadOccupancy(QDate::currentDate());
    for (DataSet *s : {&DSetProfessionByName, &DSetProfessionByCode, &DSetDepartments, &DSetStimulateByCode,
                       &DSetStimulateByName})
        s->Open();
    // the positions and their allowances follow as details
    DSetDep.Open();
}

void StaffSchedule::Close()
{
    // Sets are closed details first, then the tree, then the lookups, which is the reverse of
    // Open.
    DSetStaffStimulate.Close();
    DSetStaff.Close();
    DSetDep.Close();
    for (DataSet *s : {&DSetProfessionByName, &DSetProfessionByCode, &DSetDepartments, &DSetStimulateByCode,
                       &DSetStimulateByName})
        s->Close();
}

// --- departments -------------------------------------------------------------------------------

bool StaffSchedule::SelectDepartment(int64_t depId)
{
    if (!DSetDep.IsOpen()) return false;
    // Choosing the department that is already current succeeds without saving anything.
    if (!DSetDep.IsEmpty() && DSetDep.Field("DEP_ID").toInt64() == depId) return true;
    // A pending row that cannot be saved is thrown as a CheckError, so the tree stays on the
    // department the row belongs to.
    if (auto failure = SavePending()) throw CheckError(*failure);
    // The result is false when no tree row has this DEP_ID.
    return DSetDep.Locate({{"DEP_ID", Value(depId)}});
}

int64_t StaffSchedule::CurrentDepartment() const
{
    // With no tree row, 0 is returned.
    if (!DSetDep.IsOpen() || DSetDep.IsEmpty()) return 0;
    return DSetDep.Field("DEP_ID").toInt64();
}

bool StaffSchedule::OrganisationNodeCurrent() const
{
    if (!DSetDep.IsOpen() || DSetDep.IsEmpty()) return false;
    return DSetDep.Field("DEP_PARENT").toInt64() == 0;
}

// --- positions ---------------------------------------------------------------------------------

std::optional<CheckFailure> StaffSchedule::InsertPosition()
{
    // The organisation node, or an empty tree, refuses the insert with no column to focus.
    if (!DSetDep.IsOpen() || DSetDep.IsEmpty() || OrganisationNodeCurrent())
        return CheckFailure{S(TopLevelRefused), {}};
    // Pending edits are saved before a new row is appended; if that save fails, nothing is
    // appended.
    if (auto failure = SavePending()) return failure;
    try {
        DSetStaff.Append();
    } catch (const CheckError &e) {
        return e.failure();
    }
    return std::nullopt;
}

std::optional<CheckFailure> StaffSchedule::EditPosition()
{
    // An empty list is not an error; the call simply does nothing.
    if (!DSetStaff.IsOpen() || DSetStaff.IsEmpty()) return std::nullopt;
    DSetStaff.Edit();
    return std::nullopt;
}

std::optional<CheckFailure> StaffSchedule::PostPosition()
{
    if (!DSetStaff.IsOpen()) return std::nullopt;
    // Only a successful post goes on to drop rows that have moved to another department.
    if (auto failure = DSetStaff.Post()) return failure;
    try {
        DropMovedPositions();
    } catch (const CheckError &e) {
        return e.failure();
    }
    return std::nullopt;
}

QString StaffSchedule::PositionDeleteQuestion(const QString &firstColumnText)
{
    return QStringLiteral("Вы действительно хотите удалить профессию - \"%1\"").arg(firstColumnText);
}

void StaffSchedule::DeletePosition()
{
    if (!DSetStaff.IsOpen() || DSetStaff.IsEmpty()) return;
    DSetStaff.Delete();
}

void StaffSchedule::UpdatePositionAverage()
{
    if (!DSetStaff.IsOpen() || DSetStaff.IsEmpty()) return;
    std::array<Money, 5> levels;
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = DSetStaff.Field(LevelSalaryFields[i]).toMoney();
    // The average is overwritten only when at least one level is non-zero.
    if (auto average = PositionAverage(levels)) DSetStaff.SetField("STF_RATE_AVERAGE", Value(*average));
}

void StaffSchedule::PositionFieldChanged(int column)
{
    const QString name = DSetStaff.Table().Column(column).name;
    // PROF_ID and PROF_ID_COD always carry the same key. Whichever one the user set is copied into
    // the other.
    if (name == QLatin1String("PROF_ID")) return DSetStaff.SetField("PROF_ID_COD", DSetStaff.Field(column));
    if (name == QLatin1String("PROF_ID_COD")) return DSetStaff.SetField("PROF_ID", DSetStaff.Field(column));
    // A change to any level salary, matched ignoring case, recomputes the average.
    for (const char *f : LevelSalaryFields)
        if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) {
            UpdatePositionAverage();
            return;
        }
}

bool StaffSchedule::DropMovedPositions()
{
    // Nothing is dropped while a row is being inserted or edited.
    if (DSetStaff.GetState() != DataSet::State::Browse) return false;
    const int64_t current = CurrentDepartment();
    const MemTable &t = DSetStaff.Table();
    const int dep = t.ColumnIndex("DEP_ID");
    for (int r = 0; r < t.RecordCount(); ++r)
        if (t.ValueAt(r, dep).toInt64() != current) {
            DSetStaff.Refresh();
            return true;
        }
    return false;
}

void StaffSchedule::SortPositions(const std::vector<SortKey> &keys)
{
    // The sort is remembered even while the list is closed, and StaffStateChanged applies it when
    // the list next opens.
    m_positionSort = keys;
    if (DSetStaff.IsOpen()) DSetStaff.Sort(keys);
}

// A list read again (another department, a refresh) keeps the user's sort.
void StaffSchedule::StaffStateChanged(DataSet::State state)
{
    const DataSet::State previous = m_staffState;
    m_staffState = state;
    // Only a re-read counts here: Browse following Browse or Inactive. A post from Insert or Edit
    // also ends in Browse, but it is not re-sorted, so the saved row stays where it was.
    const bool reopened = state == DataSet::State::Browse &&
                          (previous == DataSet::State::Browse || previous == DataSet::State::Inactive);
    if (!reopened || m_positionSort.empty() || m_sorting) return;
    // m_sorting blocks re-entry in case Sort or First report a state change. The flag is cleared
    // again when either of them throws.
    m_sorting = true;
    try {
        DSetStaff.Sort(m_positionSort);
        DSetStaff.First();
    } catch (...) {
        m_sorting = false;
        throw;
    }
    m_sorting = false;
}

// --- allowances --------------------------------------------------------------------------------

std::optional<CheckFailure> StaffSchedule::InsertAllowance()
{
    // The position is saved before an allowance is added, because a new allowance needs a saved
    // position with an STF_ID.
    if (auto failure = PostPosition()) return failure;
    if (!DSetStaff.IsOpen() || DSetStaff.IsEmpty() || DSetStaff.Field("STF_ID").isNull())
        return CheckFailure{S(NoPositionForAllowance), {}};
    try {
        DSetStaffStimulate.Append();
    } catch (const CheckError &e) {
        return e.failure();
    }
    return std::nullopt;
}

std::optional<CheckFailure> StaffSchedule::PostAllowance()
{
    if (!DSetStaffStimulate.IsOpen()) return std::nullopt;
    // A refusal is returned; it is not thrown.
    return DSetStaffStimulate.Post();
}

void StaffSchedule::DeleteAllowance()
{
    if (!DSetStaffStimulate.IsOpen() || DSetStaffStimulate.IsEmpty()) return;
    DSetStaffStimulate.Delete();
}

// An allowance is a percentage or a sum: entering one clears the other.
void StaffSchedule::AllowanceFieldChanged(int column)
{
    DataSet &a = DSetStaffStimulate;
    const QString name = a.Table().Column(column).name;
    // STIM_ID and STIM_ID_COD always carry the same key, mirrored in whichever direction the user
    // typed.
    if (name == QLatin1String("STIM_ID")) return a.SetField("STIM_ID_COD", a.Field(column));
    if (name == QLatin1String("STIM_ID_COD")) return a.SetField("STIM_ID", a.Field(column));
    const Value percent = a.Field("STIM_PERCENT"), sum = a.Field("STIM_SUM");
    // Action is taken only when both values are non-zero, and the field just typed wins. Percent
    // 10 with a sum of 500 typed in sets the percent to 0.
    if (!NonZero(percent) || !NonZero(sum)) return;
    if (name == QLatin1String("STIM_SUM")) a.SetField("STIM_PERCENT", Value(0.0));
    else if (name == QLatin1String("STIM_PERCENT")) a.SetField("STIM_SUM", Value(Money()));
}

std::optional<CheckFailure> StaffSchedule::SavePending(bool allowances)
{
    // The allowance row first: reading the positions again would post it anyway.
    if (allowances)
        if (auto failure = PostAllowance()) return failure;
    // The position is posted only when the allowance row, if requested, was posted successfully.
    return PostPosition();
}

// --- typed entry -------------------------------------------------------------------------------

std::optional<CheckFailure> StaffSchedule::EnterText(DataSet &set, const QString &column, const QString &text)
{
    const int c = set.Table().RequireColumn(column);
    const MemColumn &mc = set.Table().Column(c);
    if (!IsNumberColumn(mc.type)) {
        // Text columns store the text exactly as typed, without trimming.
        set.SetField(c, Value(text));
        return std::nullopt;
    }
    const QString t = text.trimmed();
    Value v;
    // Blank input leaves v as a default Value, so the field is cleared instead of refused.
    if (!t.isEmpty()) {
        bool ok = false;
        if (mc.type == ColumnType::Money2 || mc.type == ColumnType::Money4) {
            if (auto m = Money::Parse(t)) {
                v = Value(*m);
                ok = true;
            }
        } else {
            QString plain = t;
            // Spaces are removed and a comma becomes a point, so "1 234,5" reads as 1234.5.
            plain.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
            const double d = plain.toDouble(&ok);
            v = mc.type == ColumnType::Double ? Value(d) : Value(int64_t(d));
            // Integer columns refuse fractions: "2.5" typed into an Integer column is rejected.
            if (ok && mc.type != ColumnType::Double && double(int64_t(d)) != d) ok = false;
        }
        if (!ok) {
            // On a refusal the row is put into Edit, so it stays open with the bad value never
            // stored.
            if (set.GetState() == DataSet::State::Browse && !set.IsEmpty()) set.Edit();
            QString caption = ColumnCaption(column);
            if (caption.isEmpty()) caption = column;
            // The message names the column's caption, for example "Оклад 2 уровня: «abc» …".
            return CheckFailure{QStringLiteral("%1: «%2» не является числом. Введите число, например 1234.50")
                                    .arg(caption, t),
                                column};
        }
    }
    set.SetField(c, v);
    return std::nullopt;
}

std::optional<CheckFailure> StaffSchedule::EnterPositionText(const QString &column, const QString &text)
{
    return EnterText(DSetStaff, column, text);
}

std::optional<CheckFailure> StaffSchedule::EnterAllowanceText(const QString &column, const QString &text)
{
    return EnterText(DSetStaffStimulate, column, text);
}

// --- choose mode -------------------------------------------------------------------------------

std::optional<PositionChoice> StaffSchedule::Choice(const QString &selectedColumn) const
{
    // No choice is made when there is no position or it has no profession.
    if (!DSetStaff.IsOpen() || DSetStaff.IsEmpty() || DSetStaff.Field("PROF_ID").isNull()) return std::nullopt;
    PositionChoice choice;
    choice.professionKey = DSetStaff.Field("PROF_ID").toInt64();
    choice.departmentKey = DSetStaff.Field("DEP_ID").toInt64();
    QString salaryField = QStringLiteral("STF_RATE_AVERAGE");
    // The selected column, compared ignoring case, picks a level salary and sets level to its
    // index in LevelSalaryFields plus one. Any other column picks the average and leaves level at
    // its default.
    for (size_t i = 0; i < std::size(LevelSalaryFields); ++i)
        if (selectedColumn.compare(QLatin1String(LevelSalaryFields[i]), Qt::CaseInsensitive) == 0) {
            salaryField = QLatin1String(LevelSalaryFields[i]);
            choice.level = int(i) + 1;
        }
    choice.salary = DSetStaff.Field(salaryField).toMoney();
    return choice;
}
