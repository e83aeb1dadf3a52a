/*
 * Formats the money, minimum-wage note, date and share texts the list and card print, using the
 * shared money display format and Qt's own formatting.
 */
#include "reports/tarif/TarifText.h"
#include "reports/engine/DisplayFormat.h"

QString TarifMoneyText(Money amount)
{
    return MoneyDisplayText(amount, 2);
}

QString MinimumWageNote(Money topUp)
{
    return QStringLiteral("(доплата до МРОТ - ") + TarifMoneyText(topUp) + QStringLiteral(") ");
}

QString TarifDateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TarifShareText(double share)
{
    return QString::number(share, 'g', 15);
}
