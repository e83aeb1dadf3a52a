#pragma once
// The organisation's tariff settings (CORPORATE) and the number format of money cells.
#include "db/Money.h"
#include <QString>

class Transaction;

struct TariffSettings {
    double RuralIncreasePercent = 0;  // CORP_PERCENTCOUNTRY
    Money MinimumWage;                // CORP_MROT
};

// Both settings are 0 when the organisation has no settings row; a NULL column reads as 0.
TariffSettings ReadTariffSettings(Transaction &tr, int organisationKey);

// Number format code of money cells in .xlsx files. The file always stores "," and "." in a
// format code; the spreadsheet program shows them with the user's own thousands and decimal
// separators (a blank and a comma give "1 234,50").
QString MoneyDisplayFormat();
