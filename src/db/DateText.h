#pragma once
// What to tell the user about a typed date that cannot be read: a text written as a date
// ("31.02.2026") names a day that does not exist; anything else is not in the right form.
#include <QRegularExpression>
#include <QString>

inline bool LooksLikeDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.(\\d{2}|\\d{4})$"));
    return shape.match(text.trimmed()).hasMatch();
}
