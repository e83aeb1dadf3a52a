/*
 * Formats money, percentages and rate shares for the screen, and tells percentage and share
 * columns apart by their names.
 */
#include "ui/DisplayRules.h"
#include <QStringList>

QString MoneyDisplay(Money amount)
{
    QString s = amount.ToString(2);
    const bool negative = s.startsWith('-');
    // Without dropping the sign first, "-100.00" would be grouped as "- 100.00".
    if (negative) s.remove(0, 1);
    int point = s.indexOf('.');
    if (point < 0) point = s.size();
    // Inserting from the point leftwards keeps the lower positions valid: "1234567.00" gets spaces
    // at 4 and then at 1, giving "1 234 567.00".
    for (int i = point - 3; i > 0; i -= 3) s.insert(i, QChar(0x00A0));
    return negative ? '-' + s : s;
}

QString PercentDisplay(double percent)
{
    return Money::FromDouble(percent).ToString(2);
}

QString PercentDisplay(Money percent)
{
    return percent.ToString(2);
}

bool IsPercentColumn(const QString &column)
{
    return column.contains(QLatin1String("PERCENT"), Qt::CaseInsensitive);
}

QString ShareDisplay(double share)
{
    // Four places, then zeros are trimmed down to two places: "0.1250" becomes "0.125" and
    // "1.0000" becomes "1.00".
    QString s = QString::number(share, 'f', 4);
    while (s.endsWith('0') && s.size() - s.indexOf('.') > 3) s.chop(1);
    if (s == QLatin1String("-0.00")) s.remove(0, 1);
    return s;
}

bool IsShareColumn(const QString &column)
{
    static const QStringList shares = {QStringLiteral("STF_VACANCY"), QStringLiteral("STF_HELD"),
                                       QStringLiteral("STF_FREE"), QStringLiteral("EMPS_QUANTRATE")};
    return shares.contains(column, Qt::CaseInsensitive);
}
