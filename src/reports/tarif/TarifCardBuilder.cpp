/*
 * Builds the tariff card data of one assignment: a one-row corporate table with the date and
 * organisation name, a one-row card table with the assignment's fields and the pay computed by
 * TariffCalculator over the live tariff source, an allowance table with one row per stimulation
 * and its amount, and the commission. The date must be valid, and the assignment must belong to
 * the organisation, or std::invalid_argument is thrown. Both tables are rewound to their first row
 * before return.
 */
#include "reports/tarif/TarifCardBuilder.h"
#include "reports/tarif/TarifListBuilder.h"
#include "reports/tarif/TarifText.h"
#include "db/Database.h"
#include "tariff/LiveTariffSource.h"
#include "tariff/PayRules.h"
#include "tariff/TariffCalculator.h"
#include <stdexcept>

TarifCardData BuildTarifCard(Transaction &tr, const TarifCardParams &p)
{
    if (!p.date.isValid()) throw std::invalid_argument("Не указана дата карточки");
    TarifCardData out;
    QString orgName = p.organisationName;
    // Without a given name, the organisation's root department (DEP_PARENT = 0) supplies it.
    if (orgName.isEmpty())
        orgName = QueryValue(tr, QStringLiteral("SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0"),
                             {{QStringLiteral("ORG"), p.organisationKey}}).toString();
    out.corporate = std::make_shared<MemTable>(TarifCorporateColumns());
    out.corporate->Open();
    out.corporate->Append({{"DATE_BEGIN", p.date}, {"DEP_DEF", orgName}});

    Statement st(tr, QStringLiteral(
        "SELECT S.EMPS_ID, S.EMP_ID, E.EMP_TAB, E.EMP_FNAME, E.EMP_NNAME, E.EMP_SNAME, E.EMP_DSTAGE, E.EMP_DSPECSTAG, "
        "S.DEP_ID, D.DEP_DEF, S.EMPS_TCAT, S.QUAC_ID, S.PROF_ID, P.PROF_COD, P.PROF_DEF_M, P.PROF_DEF_W, "
        "K.PKG_ID, K.PKG_KOD, K.PKG_DEF_SHORT, K.RATL_ID, S.QUAL_ID, Q.QUAL_DEF, S.EMPS_ETKS, S.EMPS_RATE, "
        "S.EMPS_QUANTRATE, S.EMPS_PERCDED, S.EMPS_STAGE, S.EMPS_SPECSTAG, S.EMPS_GRADE_COUNTRY, S.EMPS_BASIC, "
        "S.EMPS_TEXT, S.EMPS_DQUAC, E.EMP_SEX, P.PROF_DEF_FULL, C.QUAC_DEF "
        "FROM EMPSTAF S "
        "JOIN EMPLIST E ON E.EMP_ID = S.EMP_ID "
        "JOIN PROFESSION P ON P.PROF_ID = S.PROF_ID "
        "LEFT JOIN PKG K ON K.PKG_ID = P.PKG_ID "
        "JOIN DEPARTMENT D ON D.DEP_ID = S.DEP_ID "
        "LEFT JOIN QUALIFICLEVEL Q ON Q.QUAL_ID = S.QUAL_ID "
        "LEFT JOIN QUALIFICCAT C ON C.QUAC_ID = S.QUAC_ID "
        "WHERE S.EMPS_ID = :EMPS_ID AND E.DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
    st.Set(QStringLiteral("EMPS_ID"), p.empsId).Set(QStringLiteral("DEP_ID_INTERNAL"), p.organisationKey);
    st.Open();
    // The join on EMPLIST also limits the assignment to the organisation's employees, so an
    // assignment elsewhere is reported as not found.
    if (!st.Fetch())
        throw std::invalid_argument(QStringLiteral("Назначение с ключом %1 не найдено в организации %2")
                                        .arg(p.empsId).arg(p.organisationKey).toStdString());

    LiveTariffSource source(tr, p.organisationKey);
    TariffCalculator calc(&source);
    // The settings must be loaded before ComputeAssignmentPay runs.
    calc.LoadTariffSettings(tr, p.organisationKey);
    const AssignmentRow a = AssignmentRowFrom(st);
    const PayBreakdown pay =
        calc.ComputeAssignmentPay(a, st.Get("EMP_DSTAGE").toDate(), p.date, st.Get("EMP_DSPECSTAG").toDate(), true);

    QString category = st.Get("QUAC_DEF").toString();
    const QDate awarded = st.Get("EMPS_DQUAC").toDate();
    // Category text is QUAC_DEF, then the award date and " г." when valid, then four blanks and
    // EMPS_TCAT.
    if (awarded.isValid()) category += QLatin1Char(' ') + TarifDateText(awarded) + QStringLiteral(" г.");
    category += QStringLiteral("    ") + st.Get("EMPS_TCAT").toString();

    const QString male = st.Get("PROF_DEF_M").toString(), female = st.Get("PROF_DEF_W").toString();
    // EMP_SEX 1 takes the female profession name; an empty name falls back to PROF_DEF_FULL.
    QString profession = st.Get("EMP_SEX").toInt64() == 1 ? female : male;
    if (profession.isEmpty()) profession = st.Get("PROF_DEF_FULL").toString();

    Money percent = pay.OrdinarySeniorityPercent, seniority = pay.OrdinarySenioritySum;
    // When SpecialSeniorityPaid holds, the special seniority percent and sum replace the ordinary
    // ones on the card.
    if (SpecialSeniorityPaid(pay.OrdinarySenioritySum, pay.SpecialSenioritySum)) {
        percent = pay.SpecialSeniorityPercent;
        seniority = pay.SpecialSenioritySum;
    }
    QString text = st.Get("EMPS_TEXT").toString();
    // A positive minimum wage top-up puts its note in front of the assignment text.
    if (pay.MinimumWageTopUp > Money()) text = MinimumWageNote(pay.MinimumWageTopUp) + text;

    FieldValues row;
    // These fields are copied unchanged under their own column names.
    for (const char *name : {"EMPS_ID", "DEP_ID", "DEP_DEF", "EMP_TAB", "EMP_FNAME", "EMP_NNAME", "EMP_SNAME", "PROF_COD",
                             "EMPS_ETKS", "QUAL_DEF", "EMPS_RATE", "EMPS_BASIC", "EMPS_PERCDED", "EMPS_QUANTRATE", "PKG_ID",
                             "PKG_KOD", "PKG_DEF_SHORT", "QUAC_ID", "QUAL_ID", "EMP_DSTAGE", "EMP_DSPECSTAG"})
        row.emplace_back(QString::fromLatin1(name), st.Get(QString::fromLatin1(name)));
    row.emplace_back("EMPS_TCAT", category);
    row.emplace_back("PROF_DEF_FULL", profession);
    // The deduction and E_ITOG0 columns are always zero on the card.
    row.emplace_back("E_EMPS_PERCDED", Money());
    row.emplace_back("E_ITOG0", Money());
    row.emplace_back("EMPS_RATE_COUNTRY", pay.RuralIncrease);
    row.emplace_back("E_ITOG1", pay.RatePay);
    row.emplace_back("E_ITOG3", pay.CompensationSum);
    row.emplace_back("E_ITOG4", pay.StimulationSum);
    row.emplace_back("E_ITOG8", pay.TotalPay);
    row.emplace_back("E_PERCENT_STAGE", percent.ToDouble());
    row.emplace_back("E_SUM_STAGE", seniority);
    row.emplace_back("EMPS_TEXT", text);
    // The row already holds copies of every value needed, so the statement can be closed before
    // the allowance query.
    st.Close();
    out.card = std::make_shared<MemTable>(TarifListRowColumns());
    out.card->Open();
    out.card->Append(row);

    std::vector<MemColumn> columns = TarifAllowanceColumns(QStringLiteral("EMPS_ID"));
    // STIM_FLAG goes just before the last column so that the nine values appended below, which end
    // with the amount, match the column order.
    columns.insert(columns.end() - 1, MemColumn{QStringLiteral("STIM_FLAG"), ColumnType::Integer, 0});
    out.allowances = std::make_shared<MemTable>(columns);
    out.allowances->Open();
    Statement al(tr, QStringLiteral(
        "SELECT A.EMPS_ID, A.STIM_ID, A.STIM_PERCENT, A.STIM_SUM, T.STIM_COD, T.STIM_NAME, T.STIM_PRORATE, T.STIM_FLAG "
        "FROM EMPSSTIMULATE A JOIN STIMULATE T ON T.STIM_ID = A.STIM_ID WHERE A.EMPS_ID = :EMPS_ID "
        "ORDER BY T.STIM_FLAG, T.STIM_COD, A.EMPSS_ID"));
    al.Set(QStringLiteral("EMPS_ID"), p.empsId);
    al.Open();
    // The percentage allowances are computed from the card's rate pay E_ITOG1.
    const double ratePay = out.card->Field("E_ITOG1").toDouble();
    while (al.Fetch()) {
        // the card adds the full sum even for a prorated kind, and the percentage unrounded
        const double amount = al.Get(3).toMoney().ToDouble() + al.Get(2).toDouble() * ratePay / 100;
        out.allowances->AppendValues({al.Get(0), al.Get(1), al.Get(2), al.Get(3), al.Get(4), al.Get(5), al.Get(6),
                                      al.Get(7), amount});
    }
    // Both cursors are rewound so readers of the tables start at their first row.
    out.card->First();
    out.allowances->First();
    out.commission = ReadTarifCommission(tr, p.organisationKey);
    return out;
}
