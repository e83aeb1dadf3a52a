/*
 * Prices an organisation's staffing on a date. It reads the staff positions, then the assignments
 * current on that date, and turns each assignment, and when asked each vacant share, into a
 * PayLine priced by one TariffCalculator over the given source. Positions are read first so that
 * each assignment can be given the STF_ID of the position for its department and profession. The
 * shares held are summed in SharesHeld as the assignments stream past, and afterwards they decide
 * what is vacant. WritePayCsv prints the lines as CSV rows, with amounts formatted by Amount.
 */
#include "tariff/OrganisationPay.h"
#include "db/StatementColumns.h"
#include "tariff/RoundMoney.h"
#include "tariff/Staffing.h"
#include "tariff/TariffCalculator.h"
#include "db/Database.h"
#include <unordered_map>

namespace {
// One STAFF row: the department and profession it is matched on, its staff units (STF_VACANCY),
// and the PositionRow from which the calculator prices a vacancy.
struct Position {
    int64_t depId = 0;
    int64_t profId = 0;
    double staffUnits = 0;
    PositionRow row;
};

// At least two decimals, up to four when the value has them.
QString Amount(Money m)
{
    // Trailing zeros are cut while more than two decimals remain: "12.3400" becomes "12.34", and
    // "12.3450" becomes "12.345".
    QString s = m.ToString(4);
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3) s.chop(1);
    return s;
}

// An absent key prints as an empty CSV cell.
QString Key(const std::optional<int64_t> &k) { return k ? QString::number(*k) : QString(); }
}

QString CurrentAssignmentsSql()
{
    return QStringLiteral(
               "SELECT S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_DSTAGE, E.EMP_DSPECSTAG, S.DEP_ID, S.PROF_ID, "
               "S.EMPS_RATE, S.EMPS_QUANTRATE, S.EMPS_GRADE_COUNTRY, S.EMPS_STAGE, S.EMPS_SPECSTAG "
               "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
               "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND ")
           + CurrentOnDateSql(QStringLiteral("S")) + QStringLiteral(" ORDER BY S.EMPS_ID");
}

OrganisationPayRun ComputeOrganisationPay(Transaction &tr, int organisationKey, const QDate &date,
                                          bool withVacancies, TariffSource &source,
                                          const TariffSettings &settings)
{
    OrganisationPayRun run;
    // This is taken before any pricing, so that at the end the statements the source ran during
    // this computation can be added to the run's count.
    const int64_t sourceStatementsBefore = source.StatementCount();
    TariffCalculator calc(&source);
    calc.SetSettings(settings);

    // Positions first: an assignment names the position of its department and profession.
    std::vector<Position> positions;
    std::unordered_map<int64_t, size_t> positionOf;   // the first (smallest key) of a pair
    // both keys are INTEGER columns: 32 bits each
    auto pair = [](int64_t depId, int64_t profId) { return (depId << 32) ^ (profId & 0xffffffff); };
    {
        Statement st(tr, QStringLiteral(
            "SELECT STF_ID, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_AVERAGE, STF_COUNTRY, STF_PERCENT_STAG "
            "FROM STAFF WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY STF_ID"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
        st.Open();
        ++run.statementCount;
        const int cStf = RequireColumn(st, "STF_ID"), cDep = RequireColumn(st, "DEP_ID"), cProf = RequireColumn(st, "PROF_ID"),
                  cUnits = RequireColumn(st, "STF_VACANCY"), cRate = RequireColumn(st, "STF_RATE_AVERAGE"),
                  cCountry = RequireColumn(st, "STF_COUNTRY"), cStag = RequireColumn(st, "STF_PERCENT_STAG");
        while (st.Fetch()) {
            const PositionRow row{st.Get(cStf).toInt64(), st.Get(cRate).toMoney(), FlagSet(st.Get(cCountry)),
                                  st.Get(cStag).toDouble()};
            Position p{st.Get(cDep).toInt64(), st.Get(cProf).toInt64(), st.Get(cUnits).toDouble(), row};
            // emplace leaves an existing entry alone. Because rows come in STF_ID order, a
            // repeated department and profession keeps its first position.
            positionOf.emplace(pair(p.depId, p.profId), positions.size());
            positions.push_back(p);
        }
        st.Close();
    }

    SharesHeld held;
    {
        Statement st(tr, CurrentAssignmentsSql());
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey).Set(QStringLiteral("EMPS_DATA"), date);
        st.Open();
        ++run.statementCount;
        // Column positions resolved once: a lookup by name per value would cost more than the
        // pay computation itself.
        const int cEmps = RequireColumn(st, "EMPS_ID"), cEmp = RequireColumn(st, "EMP_ID"), cTab = RequireColumn(st, "EMP_TAB"),
                  cStage = RequireColumn(st, "EMP_DSTAGE"), cSpec = RequireColumn(st, "EMP_DSPECSTAG"), cDep = RequireColumn(st, "DEP_ID"),
                  cProf = RequireColumn(st, "PROF_ID"), cRate = RequireColumn(st, "EMPS_RATE"), cShare = RequireColumn(st, "EMPS_QUANTRATE"),
                  cCountry = RequireColumn(st, "EMPS_GRADE_COUNTRY"), cHasStage = RequireColumn(st, "EMPS_STAGE"),
                  cHasSpec = RequireColumn(st, "EMPS_SPECSTAG");
        while (st.Fetch()) {
            AssignmentRow a;
            a.empsId = st.Get(cEmps).toInt64();
            a.empId = st.Get(cEmp).toInt64();
            a.profId = st.Get(cProf).toInt64();
            a.rate = st.Get(cRate).toMoney();
            a.share = st.Get(cShare).toDouble();
            a.ruralWork = FlagSet(st.Get(cCountry));
            a.ordinarySeniority = FlagSet(st.Get(cHasStage));
            a.specialSeniority = FlagSet(st.Get(cHasSpec));
            const int64_t depId = st.Get(cDep).toInt64();
            // Every current assignment counts towards the shares held, whether or not a position
            // exists for its department and profession.
            held.Add(depId, a.profId, a.share);
            PayLine line;
            // The assignment is priced with allowances. Its ordinary seniority runs from
            // EMP_DSTAGE and its special seniority from EMP_DSPECSTAG, both measured up to the
            // run's date.
            line.pay = calc.ComputeAssignmentPay(a, st.Get(cStage).toDate(), date, st.Get(cSpec).toDate(), true);
            line.empsId = a.empsId;
            const Value tab = st.Get(cTab);
            // A NULL personnel number leaves empTab empty, so its CSV cell is blank.
            if (!tab.isNull()) line.empTab = tab.toInt64();
            auto pos = positionOf.find(pair(depId, a.profId));
            // When no position matches, stfId stays empty.
            if (pos != positionOf.end()) line.stfId = positions[pos->second].row.stfId;
            line.share = a.share;
            run.lines.push_back(line);
        }
        st.Close();
    }

    // This runs after all assignments are summed, so held.Of sees the final totals. With 2 staff
    // units and assignments of 1 and 0.5, the vacancy priced is 0.5; with 2 held, the position is
    // skipped.
    if (withVacancies) {
        for (const Position &p : positions) {
            const std::optional<double> vacant = VacantShare(p.staffUnits, held.Of(p.depId, p.profId));
            if (!vacant) continue;
            PayLine line;
            line.stfId = p.row.stfId;
            line.share = *vacant;
            line.pay = calc.ComputePositionPay(p.row, true, *vacant);
            run.lines.push_back(line);
        }
    }
    // Adds the statements the source ran since the run began to the two selects counted here.
    run.statementCount += source.StatementCount() - sourceStatementsBefore;
    return run;
}

void WritePayCsv(const std::vector<PayLine> &lines, QTextStream &out)
{
    // The header names the thirteen columns in the order each row writes them. A vacancy row
    // starts with two empty cells.
    out << "EMPS_ID,EMP_TAB,STF_ID,RatePay,CompensationSum,StimulationSum,RuralIncrease,"
           "OrdinarySeniorityPercent,OrdinarySenioritySum,SpecialSeniorityPercent,SpecialSenioritySum,"
           "TotalPay,MinimumWageTopUp\n";
    for (const PayLine &l : lines) {
        const PayBreakdown &p = l.pay;
        out << Key(l.empsId) << ',' << Key(l.empTab) << ',' << Key(l.stfId) << ','
            << Amount(p.RatePay) << ',' << Amount(p.CompensationSum) << ','
            << Amount(p.StimulationSum) << ',' << Amount(p.RuralIncrease) << ','
            << Amount(p.OrdinarySeniorityPercent) << ',' << Amount(p.OrdinarySenioritySum) << ','
            << Amount(p.SpecialSeniorityPercent) << ',' << Amount(p.SpecialSenioritySum) << ','
            << Amount(p.TotalPay) << ',' << Amount(p.MinimumWageTopUp) << '\n';
    }
}
