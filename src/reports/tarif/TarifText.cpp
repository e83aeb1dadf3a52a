#include "reports/tarif/TarifText.h"

QString TarifMoneyText(Money amount)
{
    QString s = amount.ToString(2);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    for (int i = s.indexOf(QLatin1Char('.')) - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(' '));
    return negative ? QLatin1Char('-') + s : s;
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
