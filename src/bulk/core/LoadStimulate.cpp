/*
 * Converts the allowance columns of EMPSTAF and the STF_PERCENT_BAD column of STAFF into rows of
 * EMPSSTIMULATE and STAFFSTIMULATE in one write transaction. It stops before writing anything when
 * EMPSSTIMULATE already holds a row, maps each kind code of the conversion table to a STIMULATE
 * key, reads every assignment's sum and fraction columns, and inserts one allowance per non-zero
 * table line. Position allowances are added only when a kind with code 110 exists.
 */
#include "bulk/core/LoadStimulate.h"
#include <cmath>
#include <map>

namespace LoadStimulate {

const std::vector<ConversionLine> &ConversionTable()
{
    // The order of the lines sets the order of the column pairs in the EMPSTAF select and the
    // index of each line's sum and fraction in an Assignment.
    static const std::vector<ConversionLine> table = {
        {110, "EMPS_GRADE_RATE", "EMPS_GRADE_BAD"},
        {120, "EMPS_GRADE_RATE2", "EMPS_GRADE_BAD2"},
        {140, nullptr, "EMPS_GRADE_OTHER"},
        {130, nullptr, "EMPS_GRADE_OTHER2"},
        {240, "EMPS_BOFFIN", "EMPS_COEFF_BOFFIN"},
        {250, nullptr, "EMPS_COEFF_RANK"},
        {210, nullptr, "EMPS_COEFF_EMPS"},
    };
    return table;
}

double FractionToPercent(double fraction)
{
    // stored fractions were typed as decimals: nine places after the point are more than enough
    return std::round(fraction * 100.0 * 1e9) / 1e9;
}

namespace {
struct Assignment {
    Value empsId, empId;
    std::vector<Value> sums, fractions;  // per line of the table; NULL where the line has none
};
}

Result Convert(Database &db)
{
    Result result;
    Transaction tr(db, Transaction::Kind::Write);
    // Any row at all in EMPSSTIMULATE counts as an earlier run, so a second run adds nothing.
    if (QueryValue(tr, "SELECT FIRST 1 1 FROM EMPSSTIMULATE").toInt() == 1) {
        result.alreadyLoaded = true;
        return result;  // nothing written: the transaction goes unused
    }

    // The first kind of each code (by key, so that the choice is the same on every run).
    std::map<int, int64_t> kindOfCode;
    {
        Statement st(tr, "SELECT STIM_ID, STIM_COD FROM STIMULATE WHERE STIM_COD IS NOT NULL ORDER BY STIM_ID");
        st.Open();
        while (st.Fetch()) kindOfCode.emplace(st.Get(1).toInt(), st.Get(0).toInt64());
        st.Close();
    }

    const auto &table = ConversionTable();
    QString columns = QStringLiteral("EMPS_ID, EMP_ID");
    for (const ConversionLine &l : table) {
        // A line without a sum column selects a typed NULL in its place, so every line keeps two
        // columns and line i stays at columns 2 + 2i and 3 + 2i.
        columns += QStringLiteral(", ") + (l.sumColumn ? QString::fromLatin1(l.sumColumn) : QStringLiteral("CAST(NULL AS NUMERIC(18,2))"));
        columns += QStringLiteral(", ") + QString::fromLatin1(l.fractionColumn);
    }
    // Every assignment is read before the first insert.
    std::vector<Assignment> assignments;
    {
        Statement st(tr, "SELECT " + columns + " FROM EMPSTAF");
        st.Open();
        while (st.Fetch()) {
            Assignment a;
            a.empsId = st.Get(0);
            a.empId = st.Get(1);
            for (size_t i = 0; i < table.size(); ++i) {
                a.sums.push_back(st.Get(int(2 + 2 * i)));
                a.fractions.push_back(st.Get(int(3 + 2 * i)));
            }
            assignments.push_back(std::move(a));
        }
        st.Close();
    }
    {
        Statement insert(tr, "INSERT INTO EMPSSTIMULATE(EMP_ID, EMPS_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                             "VALUES(:EMP_ID, :EMPS_ID, :STIM_ID, :STIM_PERCENT, :STIM_SUM)");
        for (const Assignment &a : assignments) {
            for (size_t i = 0; i < table.size(); ++i) {
                const auto kind = kindOfCode.find(table[i].kindCode);
                if (kind == kindOfCode.end()) continue;  // no such kind: the line is skipped
                // a null column counts as zero; negative values take part
                const Money sum = a.sums[i].toMoney();
                const double fraction = a.fractions[i].toDouble();
                // Example: a sum of 0 with a fraction of 0.15 inserts STIM_PERCENT 15 and a NULL
                // sum; a sum of 500 with the same fraction inserts the sum only; both zero inserts
                // nothing.
                if (sum.IsZero() && fraction == 0) continue;
                insert.Set(QStringLiteral("EMP_ID"), a.empId);
                insert.Set(QStringLiteral("EMPS_ID"), a.empsId);
                insert.Set(QStringLiteral("STIM_ID"), Value(kind->second));
                if (!sum.IsZero()) {  // the sum wins over the fraction
                    insert.Set(QStringLiteral("STIM_PERCENT"), Value());
                    insert.Set(QStringLiteral("STIM_SUM"), Value(sum));
                } else {
                    insert.Set(QStringLiteral("STIM_PERCENT"), Value(FractionToPercent(fraction)));
                    insert.Set(QStringLiteral("STIM_SUM"), Value());
                }
                insert.Execute();
                ++result.assignmentRows;
            }
        }
    }

    const auto kind110 = kindOfCode.find(110);
    if (kind110 != kindOfCode.end()) {
        std::vector<std::pair<Value, double>> positions;
        {
            Statement st(tr, "SELECT STF_ID, STF_PERCENT_BAD FROM STAFF");
            st.Open();
            while (st.Fetch())
                if (st.Get(1).toDouble() != 0) positions.emplace_back(st.Get(0), st.Get(1).toDouble());
            st.Close();
        }
        Statement insert(tr, "INSERT INTO STAFFSTIMULATE(STF_ID, STIM_ID, STIM_PERCENT, STIM_SUM) "
                             "VALUES(:STF_ID, :STIM_ID, :STIM_PERCENT, NULL)");
        insert.Set(QStringLiteral("STIM_ID"), Value(kind110->second));
        for (const auto &[stfId, percent] : positions) {
            insert.Set(QStringLiteral("STF_ID"), stfId);
            insert.Set(QStringLiteral("STIM_PERCENT"), Value(percent));  // already a percentage
            insert.Execute();
            ++result.positionRows;
        }
    }
    // Nothing is committed before this point, so a throw anywhere above leaves both allowance
    // tables without the new rows.
    tr.Commit();
    return result;
}
}
