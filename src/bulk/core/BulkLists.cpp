/*
 * Helpers for the bulk windows. ReadInto fills a MemTable from one select. BulkLookups uses it to
 * load the organisation's departments and professions and all categories, levels and allowance
 * kinds. BranchKeys asks TariffCalculator for a department's branch. ForEachKeySlice cuts a key
 * vector into IN lists of at most 1000. The Ticks functions read and write the Bool FLAG column by
 * row index or on the current row. ParseNumberBox and ToKopeckHalfEven turn typed text into
 * numbers and money.
 */
#include "bulk/core/BulkLists.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/RoundMoney.h"
#include "tariff/TariffCalculator.h"
#include <cstdlib>

namespace {
// Reads a whole select into a table whose columns are named after the select's.
void ReadInto(MemTable &table, std::vector<MemColumn> columns, Transaction &read, const QString &sql,
              const std::map<QString, Value> &params = {})
{
    // Columns are set before Open so that the table opens with this layout. Each fetched row is
    // read by position, one value per declared column, so the select's column order must match
    // `columns`.
    table.SetColumns(std::move(columns));
    table.Open();
    // Notifications are off while rows are appended one by one. They come back on before First, so
    // attached views see the finished table and its first row.
    table.DisableNotifications();
    Statement st(read, sql);
    for (const auto &[name, value] : params) st.Set(name, value);
    st.Open();
    const int n = table.ColumnCount();
    while (st.Fetch()) {
        std::vector<Value> row;
        row.reserve(size_t(n));
        for (int c = 0; c < n; ++c) row.push_back(st.Get(c));
        table.AppendValues(std::move(row));
    }
    st.Close();
    table.EnableNotifications();
    table.First();
}

// The largest number of keys that ForEachKeySlice puts into one IN list.
constexpr size_t MaxInList = 1000;
}

void BulkLookups::Read(Transaction &read, int organisationKey)
{
    const std::map<QString, Value> org{{"ORG", organisationKey}};
    // DEP_TEXT adds the code and a space only when the code is neither null nor empty. For
    // example, code 01 with a name gives "01 name", and an empty code gives just the name.
    ReadInto(Departments,
             {{"DEP_ID", ColumnType::Key}, {"DEP_PARENT", ColumnType::Integer}, {"DEP_KOD", ColumnType::Text, 10},
              {"DEP_DEF", ColumnType::Text, 100}, {"DEP_TEXT", ColumnType::Text, 120}},
             read,
             "SELECT DEP_ID, DEP_PARENT, DEP_KOD, DEP_DEF, "
             "  CASE WHEN DEP_KOD IS NOT NULL AND DEP_KOD <> '' THEN DEP_KOD || ' ' ELSE '' END || COALESCE(DEP_DEF, '') "
             "FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG ORDER BY DEP_KOD, DEP_DEF, DEP_ID",
             org);
    // A null PROF_COD makes PROF_COD || ' ' null, so COALESCE drops the separating space as well.
    ReadInto(Professions,
             {{"PROF_ID", ColumnType::Key}, {"PROF_COD", ColumnType::Integer}, {"PROF_DEF", ColumnType::Text, 200},
              {"PROF_TEXT", ColumnType::Text, 220}},
             read,
             "SELECT PROF_ID, PROF_COD, PROF_DEF, COALESCE(PROF_COD || ' ', '') || COALESCE(PROF_DEF, '') "
             "FROM PROFESSION WHERE DEP_ID_INTERNAL = :ORG ORDER BY PROF_DEF, PROF_COD, PROF_ID",
             org);
    // Categories and levels are read without the :ORG filter: every row of the database.
    ReadInto(Categories, {{"QUAC_ID", ColumnType::Key}, {"QUAC_DEF", ColumnType::Text, 100}}, read,
             "SELECT QUAC_ID, QUAC_DEF FROM QUALIFICCAT ORDER BY QUAC_DEF, QUAC_ID");
    ReadInto(Levels, {{"QUAL_ID", ColumnType::Key}, {"QUAL_DEF", ColumnType::Text, 100}}, read,
             "SELECT QUAL_ID, QUAL_DEF FROM QUALIFICLEVEL ORDER BY QUAL_KOD, QUAL_ID");
    ReadInto(Kinds,
             {{"STIM_ID", ColumnType::Key}, {"STIM_COD", ColumnType::Integer}, {"STIM_NAME", ColumnType::Text, 100},
              {"STIM_FLAG", ColumnType::Integer}, {"STIM_TEXT", ColumnType::Text, 120}},
             read,
             "SELECT STIM_ID, STIM_COD, STIM_NAME, STIM_FLAG, COALESCE(STIM_COD || ' ', '') || COALESCE(STIM_NAME, '') "
             "FROM STIMULATE ORDER BY STIM_COD, STIM_ID");
}

int64_t BulkLookups::OrganisationDepartment() const
{
    const int id = Departments.ColumnIndex("DEP_ID"), parent = Departments.ColumnIndex("DEP_PARENT");
    // The first row in the table's order whose DEP_PARENT reads as 0 is taken. A table with no
    // such row gives 0.
    for (int r = 0; r < Departments.RecordCount(); ++r)
        if (Departments.ValueAt(r, parent).toInt64() == 0) return Departments.ValueAt(r, id).toInt64();
    return 0;
}

QString BulkLookups::LevelName(const Value &qualId) const
{
    // The lookup is a linear search by QUAL_ID. A null key, an unread table or a key not found all
    // give an empty string.
    if (qualId.isNull() || !Levels.IsOpen()) return {};
    const int id = Levels.ColumnIndex("QUAL_ID"), name = Levels.ColumnIndex("QUAL_DEF");
    for (int r = 0; r < Levels.RecordCount(); ++r)
        if (Levels.ValueAt(r, id).toInt64() == qualId.toInt64()) return Levels.ValueAt(r, name).toString();
    return {};
}

std::vector<int64_t> BranchKeys(Transaction &read, int organisationKey, int64_t depId)
{
    LiveTariffSource source(read, organisationKey);
    TariffCalculator calc(&source);
    return calc.DepartmentBranch(std::vector<int64_t>{depId}, 1);
}

void ForEachKeySlice(const std::vector<int64_t> &keys, const std::function<void(const QString &)> &run)
{
    // Example: 2500 keys give the slices [0,1000), [1000,2000) and [2000,2500), so run is called
    // three times. An empty vector gives no calls.
    for (size_t from = 0; from < keys.size(); from += MaxInList) {
        const std::vector<int64_t> slice(keys.begin() + from, keys.begin() + std::min(keys.size(), from + MaxInList));
        run(IntegerKeyList(slice));
    }
}

namespace Ticks {
namespace {
int Flag(const MemTable &list) { return list.RequireColumn("FLAG"); }
}

bool IsTicked(const MemTable &list, int row)
{
    return list.ValueAt(row, Flag(list)).toBool();
}

void SetCurrent(MemTable &list, bool ticked)
{
    // Writes the current row through SetField. A closed or empty list is left alone.
    if (!list.IsOpen() || list.IsEmpty()) return;
    list.SetField(Flag(list), Value::FromBool(ticked));
}

void SetAll(MemTable &list, bool ticked)
{
    if (!list.IsOpen()) return;
    const int flag = Flag(list);
    // Only rows whose tick differs are written, so rows already in the wanted state get no write.
    for (int r = 0; r < list.RecordCount(); ++r)
        if (IsTicked(list, r) != ticked) list.SetValueAt(r, flag, Value::FromBool(ticked));
}

void Invert(MemTable &list)
{
    if (!list.IsOpen()) return;
    const int flag = Flag(list);
    for (int r = 0; r < list.RecordCount(); ++r) list.SetValueAt(r, flag, Value::FromBool(!IsTicked(list, r)));
}

void FlipAndNext(MemTable &list)
{
    // The current row's FLAG is toggled, then the current row moves on by one.
    if (!list.IsOpen() || list.IsEmpty()) return;
    const int flag = Flag(list);
    list.SetField(flag, Value::FromBool(!list.Field(flag).toBool()));
    list.Next();
}

int CountTicked(const MemTable &list)
{
    if (!list.IsOpen()) return 0;
    int n = 0;
    for (int r = 0; r < list.RecordCount(); ++r) n += IsTicked(list, r) ? 1 : 0;
    return n;
}
}

std::optional<double> ParseNumberBox(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

Money ToKopeckHalfEven(long double x)
{
    // unit is the number of raw units per kopeck. q is the whole kopecks, truncated toward zero,
    // and r is the remainder, which keeps raw's sign.
    const int64_t raw = ToFixedPoint(x).Raw();  // ten-thousandths, ties to even
    constexpr int64_t unit = Money::Scale / 100;
    int64_t q = raw / unit;
    const int64_t r = raw % unit;  // same sign as raw
    const int64_t twice = 2 * std::llabs(r);
    // q moves away from zero when the remainder is more than half a unit, or exactly half with q
    // odd. Example with unit 100: raw 12350 gives q 123, r 50, odd, so the result is 1.24. Raw
    // 12250 stays at 1.22. Raw -12350 gives -1.24.
    if (twice > unit || (twice == unit && (q % 2) != 0)) q += raw < 0 ? -1 : 1;
    return Money::FromScaled(q, 2);
}
