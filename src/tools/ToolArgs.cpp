/*
 * Implements the argument parsing shared by the commands. ParseToolArgs sorts the words into
 * positionals, value options and flags, and it stops at the first problem with an error text.
 * ParseToolDate returns an invalid date and ParseToolKey returns 0 on bad input, so their paired
 * error builders can quote the offending text.
 */
#include "tools/ToolArgs.h"
#include <QRegularExpression>

ToolArgs ParseToolArgs(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
                       int positionalCount)
{
    ToolArgs r;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            // This check comes before the kind of option is known, so a repeated flag and a
            // repeated value option are both errors.
            if (r.Has(a)) {
                r.error = QStringLiteral("параметр %1 указан дважды").arg(a);
                return r;
            }
            if (valueOptions.contains(a)) {
                // the next word is the value, unless it is missing, blank or another option
                if (i + 1 >= args.size() || args[i + 1].trimmed().isEmpty() ||
                    (args[i + 1].startsWith(QLatin1String("--")) && args[i + 1].size() > 2)) {
                    r.error = QStringLiteral("после %1 нужно значение").arg(a);
                    return r;
                }
                // ++i consumes the value word so that the loop does not read it again as a
                // positional.
                r.values[a] = args[++i];
            } else if (flagOptions.contains(a)) {
                r.flags << a;
            } else {
                r.error = QStringLiteral("неизвестный параметр %1").arg(a);
                return r;
            }
        } else {
            if (a.trimmed().isEmpty()) {
                r.error = QStringLiteral("пустой аргумент");
                return r;
            }
            r.positional << a;
        }
    }
    // The count is checked only after all words are read, so an unknown option or an empty word is
    // reported ahead of a wrong count.
    if (r.positional.size() != positionalCount)
        r.error = QStringLiteral("ожидается аргументов: %1, задано: %2").arg(positionalCount).arg(r.positional.size());
    return r;
}

QDate ParseToolDate(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression russian(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = iso.match(t);
    // QDate is invalid for a day the month lacks, so a well-formed but impossible date still comes
    // back invalid.
    if (m.hasMatch()) return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = russian.match(t);
    // In the dotted form the groups are day, month, year, hence the reversed capture order.
    if (m.hasMatch()) return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return QDate();
}

QString ToolDateError(const QString &option, const QString &text)
{
    return QStringLiteral("неверная дата \"%1\" в %2: нужна ГГГГ-ММ-ДД или ДД.ММ.ГГГГ").arg(text, option);
}

int64_t ParseToolKey(const QString &text, int64_t max)
{
    // Capping the input at 18 digits keeps toLongLong within int64. A sign, a blank inside or more
    // digits fails the pattern and returns 0.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return 0;
    const int64_t v = t.toLongLong();
    // 0 doubles as the rejection value, which is why keys start at 1.
    return v >= 1 && v <= max ? v : 0;
}

QString ToolKeyError(const QString &what, const QString &text, int64_t max)
{
    return QStringLiteral("неверный %1 \"%2\": нужно целое число от 1 до %3").arg(what, text).arg(max);
}
