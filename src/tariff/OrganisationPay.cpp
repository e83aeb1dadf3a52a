#include "tariff/OrganisationPay.h"
#include "tariff/RoundMoney.h"
#include "tariff/TariffCalculator.h"
#include "db/Database.h"
#include <map>

namespace {
struct Position {
    int64_t depId = 0;
    int64_t profId = 0;
    double staffUnits = 0;
    PositionRow row;
};

// At least two decimals, up to four when the value has them.
QString Amount(Money m)
{
    QString s = m.ToString(4);
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3) s.chop(1);
    return s;
}

QString Key(const std::optional<int64_t> &k) { return k ? QString::number(*k) : QString(); }
}

const char *CurrentAssignmentsSql()
{
    return "SELECT S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_DSTAGE, E.EMP_DSPECSTAG, S.DEP_ID, S.PROF_ID, "
           "S.EMPS_RATE, S.EMPS_QUANTRATE, S.EMPS_GRADE_COUNTRY, S.EMPS_STAGE, S.EMPS_SPECSTAG "
           "FROM EMPSTAF S JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
           "WHERE E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL "
           "AND (S.EMPS_DDISM IS NULL OR S.EMPS_DDISM >= :EMPS_DATA) "
           "AND (S.EMPS_DADM IS NULL OR S.EMPS_DADM <= :EMPS_DATA) "
           "ORDER BY S.EMPS_ID";
}

OrganisationPayRun ComputeOrganisationPay(Transaction &tr, int organisationKey, const QDate &date,
                                          bool withVacancies, TariffSource &source,
                                          const TariffSettings &settings)
{
    OrganisationPayRun run;
    const int64_t sourceStatementsBefore = source.StatementCount();
    TariffCalculator calc(&source);
    calc.SetSettings(settings);

    // Positions first: an assignment names the position of its department and profession.
    std::vector<Position> positions;
    std::map<std::pair<int64_t, int64_t>, size_t> positionOf;   // the first (smallest key) of a pair
    {
        Statement st(tr, QStringLiteral(
            "SELECT STF_ID, DEP_ID, PROF_ID, STF_VACANCY, STF_RATE_AVERAGE, STF_COUNTRY, STF_PERCENT_STAG "
            "FROM STAFF WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL ORDER BY STF_ID"));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
        st.Open();
        ++run.statementCount;
        while (st.Fetch()) {
            const PositionRow row{st.Get(0).toInt64(), st.Get(4).toMoney(), FlagSet(st.Get(5)), st.Get(6).toDouble()};
            Position p{st.Get(1).toInt64(), st.Get(2).toInt64(), st.Get(3).toDouble(), row};
            positionOf.emplace(std::make_pair(p.depId, p.profId), positions.size());
            positions.push_back(p);
        }
        st.Close();
    }

    std::map<std::pair<int64_t, int64_t>, double> occupied;
    {
        Statement st(tr, QString::fromUtf8(CurrentAssignmentsSql()));
        st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey).Set(QStringLiteral("EMPS_DATA"), date);
        st.Open();
        ++run.statementCount;
        // Columns by position, in the order of CurrentAssignmentsSql: a lookup by name per
        // value would cost more than the pay computation itself.
        while (st.Fetch()) {
            AssignmentRow a;
            a.empsId = st.Get(0).toInt64();
            a.empId = st.Get(1).toInt64();
            a.profId = st.Get(6).toInt64();
            a.rate = st.Get(7).toMoney();
            a.share = st.Get(8).toDouble();
            a.ruralWork = FlagSet(st.Get(9));
            a.ordinarySeniority = FlagSet(st.Get(10));
            a.specialSeniority = FlagSet(st.Get(11));
            const std::pair<int64_t, int64_t> depProf{st.Get(5).toInt64(), a.profId};
            occupied[depProf] += a.share;
            calc.ComputeAssignmentPay(a, st.Get(3).toDate(), date, st.Get(4).toDate(), true);
            PayLine line;
            line.empsId = a.empsId;
            const Value tab = st.Get(2);
            if (!tab.isNull()) line.empTab = tab.toInt64();
            auto pos = positionOf.find(depProf);
            if (pos != positionOf.end()) line.stfId = positions[pos->second].row.stfId;
            line.share = a.share;
            line.pay = calc.Pay();
            run.lines.push_back(line);
        }
        st.Close();
    }

    if (withVacancies) {
        for (const Position &p : positions) {
            auto occ = occupied.find({p.depId, p.profId});
            const double held = occ == occupied.end() ? 0 : occ->second;
            if (!(held < p.staffUnits)) continue;
            const double vacant = p.staffUnits - held;
            calc.ComputePositionPay(p.row, true, vacant);
            PayLine line;
            line.stfId = p.row.stfId;
            line.share = vacant;
            line.pay = calc.Pay();
            // A position has no seniority of its own: it carries the percentage fixed on it,
            // and nothing of a special seniority or a minimum-wage top-up.
            line.pay.OrdinarySeniorityPercent = ToFixedPoint(p.row.seniorityPercent);
            line.pay.SpecialSeniorityPercent = Money();
            line.pay.SpecialSenioritySum = Money();
            line.pay.MinimumWageTopUp = Money();
            run.lines.push_back(line);
        }
    }
    run.statementCount += source.StatementCount() - sourceStatementsBefore;
    return run;
}

void WritePayCsv(const std::vector<PayLine> &lines, QTextStream &out)
{
    out << "EMPS_ID,EMP_TAB,STF_ID,RatePay,CompensationSum,StimulationSum,RuralIncrease,"
           "OrdinarySeniorityPercent,OrdinarySenioritySum,SpecialSeniorityPercent,SpecialSenioritySum,"
           "TotalPay,MinimumWageTopUp\n";
    for (const PayLine &l : lines) {
        const PayBreakdown &p = l.pay;
        out << Key(l.empsId) << ',' << Key(l.empTab) << ',' << Key(l.stfId) << ','
            << Amount(ToFixedPoint(p.RatePay)) << ',' << Amount(ToFixedPoint(p.CompensationSum)) << ','
            << Amount(ToFixedPoint(p.StimulationSum)) << ',' << Amount(p.RuralIncrease) << ','
            << Amount(p.OrdinarySeniorityPercent) << ',' << Amount(p.OrdinarySenioritySum) << ','
            << Amount(p.SpecialSeniorityPercent) << ',' << Amount(p.SpecialSenioritySum) << ','
            << Amount(p.TotalPay) << ',' << Amount(p.MinimumWageTopUp) << '\n';
    }
}
