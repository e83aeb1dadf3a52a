#pragma once
// Texts the tarification list and the card build the same way.
#include "db/Money.h"
#include <QDate>
#include <QString>

// "1 042.93": two decimals, a point, thousands separated by a blank.
QString TarifMoneyText(Money amount);

// "(доплата до МРОТ - 1 042.93) ": put in front of the additional information of an
// assignment whose pay lies below the minimum wage for its share.
QString MinimumWageNote(Money topUp);

// "05.01.2024".
QString TarifDateText(const QDate &date);

// A share of a rate as the lists print it: "0.5", "1", "0.3333".
QString TarifShareText(double share);
