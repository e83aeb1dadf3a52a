/*
 * Sets up one employee's seniority breaks as an editable dataset over EMPSPEC. The dataset carries
 * SQL for select, insert, update, delete and refresh, and takes its key from GEN_EMPSPEC before
 * post. A lookup shows each kind's name from a two-row in-memory table. The employee key is put on
 * new rows and again before post. Posting runs a chain of checks whose last step counts
 * overlapping breaks in the read transaction. Open and Close pass straight to the dataset.
 * DeleteQuestion and DeleteCurrent act on the current row and do nothing when the dataset is
 * closed or empty.
 */
#include "personnel/SeniorityBreaksData.h"

SeniorityBreaksData::SeniorityBreaksData(Transaction &read, Transaction &write, int64_t empId)
    : DSetEmpsSpec(read, write),
      Kinds({MemColumn{QStringLiteral("STG_TYPE"), ColumnType::Integer, 0},
             MemColumn{QStringLiteral("STG_TYPE_NAME"), ColumnType::Text, 20}}),
      m_read(read), m_empId(empId)
{
    // Kinds is opened and filled here, before the lookup field below refers to it, so that every
    // EMPSS_STG_TYPE of 1 or 2 finds a name.
    Kinds.Open();
    Kinds.Append({{QStringLiteral("STG_TYPE"), 1}, {QStringLiteral("STG_TYPE_NAME"), QStringLiteral("Обычный")}});
    Kinds.Append({{QStringLiteral("STG_TYPE"), 2}, {QStringLiteral("STG_TYPE_NAME"), QStringLiteral("Специальный")}});
    Kinds.First();

    // EMPSS_ID is the last sort key, so breaks of the same kind with the same begin date keep a
    // fixed order between refreshes.
    DSetEmpsSpec.SetSelectSql(QStringLiteral(
        "SELECT EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE FROM EMPSPEC WHERE EMP_ID = :EMP_ID "
        "ORDER BY EMPSS_STG_TYPE, EMPSS_BEGIN, EMPSS_ID"));
    // The parameter ties the select to the employee given at construction; this instance never
    // lists another employee's breaks.
    DSetEmpsSpec.SetParam(QStringLiteral("EMP_ID"), empId);
    DSetEmpsSpec.SetInsertSql(QStringLiteral(
        "INSERT INTO EMPSPEC (EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE) "
        "VALUES (:EMPSS_ID, :EMP_ID, :EMPSS_BEGIN, :EMPSS_END, :EMPSS_STG_TYPE)"));
    // OLD_EMPSS_ID is the key as it was before editing, so the update finds the stored row even
    // while the row is being edited.
    DSetEmpsSpec.SetUpdateSql(QStringLiteral(
        "UPDATE EMPSPEC SET EMP_ID = :EMP_ID, EMPSS_BEGIN = :EMPSS_BEGIN, EMPSS_END = :EMPSS_END, "
        "EMPSS_STG_TYPE = :EMPSS_STG_TYPE WHERE EMPSS_ID = :OLD_EMPSS_ID"));
    DSetEmpsSpec.SetDeleteSql(QStringLiteral("DELETE FROM EMPSPEC WHERE EMPSS_ID = :OLD_EMPSS_ID"));
    DSetEmpsSpec.SetRefreshSql(QStringLiteral(
        "SELECT EMPSS_ID, EMP_ID, EMPSS_BEGIN, EMPSS_END, EMPSS_STG_TYPE FROM EMPSPEC WHERE EMPSS_ID = :EMPSS_ID"));
    DSetEmpsSpec.SetKey(QStringLiteral("EMPSS_ID"), QStringLiteral("GEN_EMPSPEC"), DataSet::KeyTiming::BeforePost);
    // STG_TYPE_NAME is computed by matching EMPSS_STG_TYPE against Kinds.STG_TYPE and showing
    // Kinds.STG_TYPE_NAME; a kind outside 1 and 2 finds no name.
    DSetEmpsSpec.AddLookupField(QStringLiteral("STG_TYPE_NAME"), QStringLiteral("EMPSS_STG_TYPE"), Kinds,
                                QStringLiteral("STG_TYPE"), QStringLiteral("STG_TYPE_NAME"));
    // New rows start with the employee's key so the editor need not fill it.
    DSetEmpsSpec.SetOnNewRow([empId](DataSet &d) { d.SetField(QStringLiteral("EMP_ID"), Value(empId)); });

    // The checks in their order; the first refusal is shown and the row stays in edit.
    DSetEmpsSpec.AddCheck([this](const DataSet &d) -> std::optional<CheckFailure> {
        const Value b = d.Field(QStringLiteral("EMPSS_BEGIN")), e = d.Field(QStringLiteral("EMPSS_END"));
        if (b.isNull())
            return CheckFailure{QStringLiteral("Введите дату начала прерывания стажа"), QStringLiteral("EMPSS_BEGIN")};
        if (e.isNull())
            return CheckFailure{QStringLiteral("Введите дату окончания прерывания стажа"), QStringLiteral("EMPSS_END")};
        // Equal dates pass, so a one-day break is accepted; only an end strictly before the begin
        // is refused.
        if (e.toDate() < b.toDate())
            return CheckFailure{QStringLiteral("Дата начала прерывания стажа не может быть позже даты окончания"),
                                QStringLiteral("EMPSS_BEGIN")};
        const Value kind = d.Field(QStringLiteral("EMPSS_STG_TYPE"));
        if (kind.isNull())
            return CheckFailure{QStringLiteral("Введите вид стажа"), QStringLiteral("EMPSS_STG_TYPE")};
        // Another break of the same employee and kind sharing at least one day (touching
        // periods share their end day). A row not yet keyed has no other key to exclude.
        const Value own = d.Field(QStringLiteral("EMPSS_ID"));
        // The four BETWEEN tests catch every inclusive overlap: another break starting or ending
        // inside this one, or containing its begin or its end. Example in day numbers: a stored
        // break 10–20 and a new one 20–25 match on EMPSS_END BETWEEN 20 AND 25, so the count is 1
        // and the row is refused.
        const Value overlaps = QueryValue(m_read, QStringLiteral(
            "SELECT COUNT(*) FROM EMPSPEC WHERE EMP_ID = :EMP_ID AND EMPSS_STG_TYPE = :KIND AND EMPSS_ID <> :OWN "
            "AND ((EMPSS_BEGIN BETWEEN :B AND :E) OR (EMPSS_END BETWEEN :B AND :E) "
            "OR (:B BETWEEN EMPSS_BEGIN AND EMPSS_END) OR (:E BETWEEN EMPSS_BEGIN AND EMPSS_END))"),
            {{QStringLiteral("EMP_ID"), Value(m_empId)}, {QStringLiteral("KIND"), kind},
             {QStringLiteral("OWN"), own.isNull() ? Value(int64_t(-1)) : own},
             {QStringLiteral("B"), b}, {QStringLiteral("E"), e}});
        // Any overlapping break at all refuses the row; the count is not shown to the user.
        if (overlaps.toInt64() > 0)
            return CheckFailure{QStringLiteral("Пересечение периодов"), QStringLiteral("EMPSS_BEGIN")};
        return std::nullopt;
    });
    // The employee key is written again just before post, so a row is stored for this employee
    // even if its EMP_ID was changed while editing.
    DSetEmpsSpec.SetBeforePost([empId](DataSet &d) { d.SetField(QStringLiteral("EMP_ID"), Value(empId)); });
}

void SeniorityBreaksData::Open()
{
    DSetEmpsSpec.Open();
}

void SeniorityBreaksData::Close()
{
    DSetEmpsSpec.Close();
}

QString SeniorityBreaksData::DeleteQuestion() const
{
    // Also empty while the dataset is closed, so a caller can take an empty question as nothing to
    // delete.
    if (!DSetEmpsSpec.IsOpen() || DSetEmpsSpec.IsEmpty()) return {};
    return QStringLiteral("Вы действительно хотите удалить перерыв стажа с ")
           + DSetEmpsSpec.Field(QStringLiteral("EMPSS_BEGIN")).toString() + QStringLiteral(" по ")
           + DSetEmpsSpec.Field(QStringLiteral("EMPSS_END")).toString();
}

void SeniorityBreaksData::DeleteCurrent()
{
    // Same guard as DeleteQuestion: Delete is reached only with an open dataset that has a current
    // row.
    if (!DSetEmpsSpec.IsOpen() || DSetEmpsSpec.IsEmpty()) return;
    DSetEmpsSpec.Delete();
}
