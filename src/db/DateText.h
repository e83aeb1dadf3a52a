#pragma once
// Dates as the users type them, read in one place for every date field of the program:
// "12.03.2024", "12.3.2024", "12032024" (eight digits), and with a two-digit year "12.03.24",
// "120324" (50..99 are the 1900s). A comma, slash or dash may stand for the dot.
// A text written as a date ("31.02.2026") that names no day is told apart from one that is not
// in the right form at all.
#include <QDate>
#include <QRegularExpression>
#include <QString>

inline QString NormalisedDateText(const QString &text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.')).replace(QLatin1Char('/'), QLatin1Char('.')).replace(QLatin1Char('-'), QLatin1Char('.'));
    return s;
}

inline QDate ReadTypedDate(const QString &text)
{
    const QString s = NormalisedDateText(text);
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy", "ddMMyyyy"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d;
    }
    for (const char *f : {"dd.MM.yy", "d.M.yy", "ddMMyy"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d.year() < 1950 ? d.addYears(100) : d;  // "24" is 2024, not 1924
    }
    return {};
}

inline bool LooksLikeDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2}\\.\\d{1,2}\\.(\\d{2}|\\d{4})|\\d{6}|\\d{8})$"));
    return shape.match(NormalisedDateText(text)).hasMatch();
}
