/*
 * Reads the organisation's rural increase percentage and minimum wage from CORPORATE, and gives
 * the fixed format code for money cells.
 */
#include "tariff/TariffSettings.h"
#include "db/Database.h"

TariffSettings ReadTariffSettings(Transaction &tr, int organisationKey)
{
    Statement st(tr, QStringLiteral(
        "SELECT CORP_PERCENTCOUNTRY, CORP_MROT FROM CORPORATE WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    st.Open();
    TariffSettings s;
    // Only the first row fetched is read; any further row is ignored.
    if (st.Fetch()) {
        s.RuralIncreasePercent = st.Get(0).toDouble();
        s.MinimumWage = st.Get(1).toMoney();
    }
    st.Close();
    return s;
}

QString MoneyDisplayFormat()
{
    return QStringLiteral("#,##0.00");
}
