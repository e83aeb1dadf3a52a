/*
 * Keeps the directory rules as free functions over a FieldReader, so a window passes FieldsOf its
 * data set and a test passes a lambda of its own values. The required-field checks go through
 * Required, which treats NULL and blank text alike and returns the message with the column to
 * focus. Each Check function stops at its first refusal. The seniority checks add a count of
 * overlapping groups read through a transaction, and the department helpers pick parents from the
 * current key and the organisation row.
 */
#include "directories/DirectoryRules.h"

FieldReader FieldsOf(const DataSet &data)
{
    // The reader holds a reference to the data set, so it must not outlive it, and each call reads
    // whatever row is current at that moment.
    return [&data](const QString &column) { return data.Field(column); };
}

bool IsBlank(const Value &v)
{
    // Only text is trimmed: a number such as 0 is not blank, so a percentage of 0 passes a
    // required check.
    return v.isNull() || (v.type() == Value::Type::Text && v.toString().trimmed().isEmpty());
}

namespace {
std::optional<CheckFailure> Required(const FieldReader &row, const QString &column, const QString &message,
                                     bool focus = true)
{
    // With focus false the column stays empty, which CheckStimulate uses for all of its refusals.
    if (IsBlank(row(column))) return CheckFailure{message, focus ? column : QString()};
    return std::nullopt;
}
}

std::optional<CheckFailure> CheckPKG(const FieldReader &row)
{
    if (auto f = Required(row, "PKG_DEF_FULL", QStringLiteral("Введите наименование"))) return f;
    return Required(row, "RATL_ID", QStringLiteral("Введите тарификационный список"));
}

std::optional<CheckFailure> CheckQualificLevel(const FieldReader &row)
{
    return Required(row, "QUAL_DEF", QStringLiteral("Введите наименование квалификационного уровня"));
}

std::optional<CheckFailure> CheckQualificCat(const FieldReader &row)
{
    return Required(row, "QUAC_DEF", QStringLiteral("Введите наименование квалификационной категории"));
}

std::optional<CheckFailure> CheckETKS(const FieldReader &row)
{
    // assignments find their grade by this number
    return Required(row, "ETK_GRADE", QStringLiteral("Введите разряд"));
}

std::optional<CheckFailure> CheckCategory(const FieldReader &row)
{
    return Required(row, "CAT_DEF_FULL", QStringLiteral("Введите наименование"));
}

std::optional<CheckFailure> CheckGradeCoeff(const FieldReader &row)
{
    if (auto f = Required(row, "GRD_GRADE", QStringLiteral("Введите категорию"))) return f;
    return Required(row, "GRD_COEFF", QStringLiteral("Введите коэффициент"));
}

std::optional<CheckFailure> CheckCommission(const FieldReader &row)
{
    return Required(row, "COM_FIO", QStringLiteral("Заполните ФИО"));
}

std::optional<CheckFailure> CheckStimulate(const FieldReader &row)
{
    if (auto f = Required(row, "STIM_COD", QStringLiteral("Введите код выплаты"), false)) return f;
    if (auto f = Required(row, "STIM_NAME", QStringLiteral("Введите наименование выплаты"), false)) return f;
    return Required(row, "STIM_FLAG", QStringLiteral("Введите вид выплаты"), false);
}

void FillShortName(DataSet &data, const QString &shortColumn, const QString &fullColumn)
{
    if (IsBlank(data.Field(shortColumn)) && !IsBlank(data.Field(fullColumn)))
        data.SetField(shortColumn, data.Field(fullColumn));
}

bool IsLockedCategory(const Value &catId)
{
    // A NULL key, as on a row not yet given one, is never locked; otherwise key 2 is locked and
    // key 4 is not.
    if (catId.isNull()) return false;
    const int64_t id = catId.toInt64();
    return id >= 1 && id <= 3;
}

// --- seniority groups ----------------------------------------------------------------------------------

std::optional<CheckFailure> CheckStageSpan(const FieldReader &row)
{
    const Value begin = row("STG_BEGIN"), end = row("STG_END");
    if (IsBlank(begin)) return CheckFailure{QStringLiteral("Заполните интервал лет"), "STG_BEGIN"};
    if (IsBlank(end)) return CheckFailure{QStringLiteral("Заполните интервал лет"), "STG_END"};
    // Compared as integers: a span 10..5 is refused at STG_END, while 5..5, a single year, passes.
    if (end.toInt64() < begin.toInt64()) return CheckFailure{QStringLiteral("Неверный интервал: год «С» больше года «По»"), "STG_END"};
    if (IsBlank(row("STG_PERCENT"))) return CheckFailure{QStringLiteral("Введите процент"), "STG_PERCENT"};
    return std::nullopt;
}

int CountStageOverlaps(Transaction &read, const Value &typeId, const Value &stageId, int begin, int end)
{
    // a row that was never saved has no key yet: then no row is left out
    const QString other = stageId.isNull() ? QString() : QStringLiteral(" AND STG_ID <> :STG_ID");
    // Three COUNT queries on the same type are added up; the caller only compares the total with
    // zero.
    int total = 0;
    const QString conditions[] = {
        QStringLiteral("STG_BEGIN <= :Y1 AND STG_END >= :Y1"),  // holds the first year
        QStringLiteral("STG_BEGIN <= :Y2 AND STG_END >= :Y2"),  // holds the last year
        QStringLiteral("STG_BEGIN >= :Y1 AND STG_END <= :Y2"),  // lies inside
    };
    for (const QString &cond : conditions) {
        Statement st(read, QStringLiteral("SELECT COUNT(*) FROM STAGE WHERE TPS_ID = :TPS_ID AND ") + cond + other);
        st.Set("TPS_ID", typeId);
        // Each condition holds only some of Y1 and Y2, so a value is bound only where the
        // statement has that parameter. Example: the span 3..7 meets a stored group 5..10 through
        // the last-year condition, since 5 <= 7 and 10 >= 7.
        if (st.HasParam("Y1")) st.Set("Y1", begin);
        if (st.HasParam("Y2")) st.Set("Y2", end);
        if (!stageId.isNull()) st.Set("STG_ID", stageId);
        st.Open();
        if (st.Fetch()) total += st.Get(0).toInt();
        st.Close();
    }
    return total;
}

std::optional<CheckFailure> CheckStageGroup(Transaction &read, const Value &typeId, const FieldReader &row)
{
    if (auto f = CheckStageSpan(row)) return f;
    // The span has passed CheckStageSpan here, so both ends are present when they are turned into
    // integers for the count.
    if (CountStageOverlaps(read, typeId, row("STG_ID"), row("STG_BEGIN").toInt(), row("STG_END").toInt()) > 0)
        return CheckFailure{QStringLiteral("Пересечение периодов"), "STG_BEGIN"};
    return std::nullopt;
}

// --- professions -----------------------------------------------------------------------------------------

std::optional<CheckFailure> CheckProfession(const FieldReader &row)
{
    if (auto f = Required(row, "PKG_ID", QStringLiteral("Введите профессиональную квалификационную группу."))) return f;
    return Required(row, "PROF_DEF_FULL", QStringLiteral("Введите наименование."));
}

// --- departments ---------------------------------------------------------------------------------------------

std::optional<CheckFailure> CheckDepartmentEditor(const FieldReader &row)
{
    if (IsBlank(row("DEP_DEF_FULL"))) return CheckFailure{QStringLiteral("Введите полное наименование подразделения."), "DEP_DEF_FULL"};
    return std::nullopt;
}

bool CanAddSibling(const Value &currentParent)
{
    // A current row whose parent is NULL or 0 is the organisation row, so no sibling may be added
    // beside it; a parent of 15 allows one.
    return !currentParent.isNull() && currentParent.toInt64() != 0;
}

bool IsOrganisationRow(const Value &parent)
{
    return !CanAddSibling(parent);
}

Value ChildParentOnTree(const Value &currentKey)
{
    // With no current row the child goes to the top level, parent 0.
    return currentKey.isNull() ? Value(0) : currentKey;
}

Value ChildParentOnGrid(const Value &currentKey, const Value &organisationRowKey)
{
    // The organisation row key comes from OrganisationRowKey and can itself be NULL when the
    // organisation has no such row.
    if (!currentKey.isNull()) return currentKey;
    return organisationRowKey;
}

QString DeleteWithChildrenRefused(const QString &name)
{
    return QStringLiteral("Перед удалением \"%1\" необходимо удалить подчиненные структуры").arg(name);
}

Value OrganisationRowKey(Transaction &read, int organisationKey)
{
    // FIRST 1 with ORDER BY DEP_ID picks the lowest key when several rows of the organisation have
    // parent 0.
    return QueryValue(read, "SELECT FIRST 1 DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0 "
                            "ORDER BY DEP_ID",
                      {{"ORG", organisationKey}});
}

QString DeleteQuestion(const QString &beginning, const QString &name)
{
    return beginning + '"' + name + '"';
}
