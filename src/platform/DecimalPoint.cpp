/*
 * Sets the process to the C numeric locale in both Qt and the C library, and checks that both use
 * ".".
 */
#include "platform/DecimalPoint.h"
#include <QLocale>
#include <clocale>
#include <cstring>

void SetProcessDecimalPoint()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

bool IsDecimalPointDot()
{
    const std::lconv *lc = std::localeconv();
    // The check is true only when Qt's default locale and the C library both give "." as the
    // decimal point.
    return QLocale().decimalPoint() == QLatin1String(".") && lc && std::strcmp(lc->decimal_point, ".") == 0;
}
