/*
 * Builds the message for a pay figure that overflowed Money. It names whose pay it is by looking
 * up the employee and post, or the staff position, in the computation's transaction. The lookups
 * are best effort: a database error or a missing row leaves a name made from the key alone, so a
 * message can always be built.
 */
#include "tariff/PayRangeError.h"
#include "db/Database.h"

QString PayRangeText(const QString &whose, const MoneyRangeError &e)
{
    // When the error names no field, the message names the total sum instead.
    return QStringLiteral("Сумма вне допустимого диапазона (не больше 922 337 203 685 по модулю): %1, %2. "
                          "Проверьте оклад, ставку и доплаты.")
        .arg(whose, e.field().isEmpty() ? QStringLiteral("итоговая сумма") : e.field());
}

namespace {
QString Trimmed(const Value &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
}

UserError AssignmentRangeError(Transaction &tr, int64_t empsId, const MoneyRangeError &e)
{
    return UserError(PayRangeText(AssignmentWhose(tr, empsId), e));
}

QString AssignmentWhose(Transaction &tr, int64_t empsId)
{
    QString whose = QStringLiteral("назначение %1").arg(empsId);
    // Any DbError below is swallowed, and the key-only text set above is then returned.
    try {
        Statement st(tr, "SELECT E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_TAB, P.PROF_DEF FROM EMPSTAF S "
                         "JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID LEFT JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                         "WHERE S.EMPS_ID = :EMPS_ID");
        st.Set("EMPS_ID", empsId);
        st.Open();
        if (st.Fetch()) {
            // Empty name parts would leave extra spaces, which simplified() collapses. When every
            // part is empty, the employee is called "без фамилии".
            const QString name = QStringList{Trimmed(st.Get(0)), Trimmed(st.Get(1)), Trimmed(st.Get(2))}.join(' ').simplified();
            whose = QStringLiteral("работник %1").arg(name.isEmpty() ? QStringLiteral("без фамилии") : name);
            if (!st.Get(3).isNull()) whose += QStringLiteral(" (таб. № %1)").arg(st.Get(3).toInt64());
            whose += QStringLiteral(", должность \"%1\"").arg(Trimmed(st.Get(4)));
        }
        st.Close();
    } catch (const DbError &) {
        // the keys alone still say which row it is
    }
    return whose;
}

UserError PositionRangeError(Transaction &tr, int64_t stfId, const MoneyRangeError &e)
{
    QString whose = QStringLiteral("штатная единица %1").arg(stfId);
    try {
        Statement st(tr, "SELECT P.PROF_DEF, D.DEP_DEF FROM STAFF S LEFT JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
                         "LEFT JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID WHERE S.STF_ID = :STF_ID");
        st.Set("STF_ID", stfId);
        st.Open();
        // Only a found row replaces the key-only text. PROF_DEF and DEP_DEF come through LEFT
        // JOINs, so a missing profession or department reads as empty quotes.
        if (st.Fetch())
            whose = QStringLiteral("вакансия, должность \"%1\", подразделение \"%2\"").arg(Trimmed(st.Get(0)), Trimmed(st.Get(1)));
        st.Close();
    } catch (const DbError &) {
    }
    return UserError(PayRangeText(whose, e));
}
