/*
 * Turns a server's foreign key error into a Russian message for the user. ForeignKeyConstraintOf
 * pulls the constraint name out of the error text, and RefusedDeleteText maps that name to what
 * still uses the row, or to a general refusal.
 */
#include "db/RefusedDelete.h"
#include "db/DbError.h"
#include <QRegularExpression>

QString ForeignKeyConstraintOf(const DbError &e)
{
    // Compiled once; only a quoted name of capitals, digits, "_" and "$" matches, so any other
    // name gives "".
    static const QRegularExpression re(QStringLiteral("FOREIGN KEY constraint \"([A-Z0-9_$]+)\""));
    const auto m = re.match(e.text());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString RefusedDeleteText(const DbError &e)
{
    const QString constraint = ForeignKeyConstraintOf(e);
    // Any error that is not a foreign key violation gives an empty text, leaving the message to
    // the caller.
    if (constraint.isEmpty()) return {};
    // only the delete (or key change) of a row in use; a missing target is another fault
    if (!e.text().contains(QLatin1String("references are present"), Qt::CaseInsensitive)) return {};
    struct Use { const char *constraint; const char *what; };
    // Searched in order; a constraint missing from this table gets the general text at the end.
    static const Use uses[] = {
        {"FK_PKG_VIRMENALIST", "тарификационный список указан в профессиональных квалификационных группах"},
        {"FK_PROFESSION_PKG", "профессиональная квалификационная группа указана у профессий"},
        {"FK_PROFESSION_TPS_ORDINARY", "тип стажа указан у профессий (стаж по выслуге лет)"},
        {"FK_PROFESSION_TPS_SPECIAL", "тип стажа указан у профессий (специальный стаж)"},
        {"FK_EMPSTAF_DEPARTMENT", "подразделение указано в должностях работников"},
        {"FK_EMPSTAF_PROFESSION", "профессия указана в должностях работников"},
        {"FK_EMPSTAF_QUALIFICLEVEL", "квалификационный уровень указан в должностях работников"},
        {"FK_EMPSTAF_QUALIFICCAT", "квалификационная категория указана в должностях работников"},
        {"FK_STAFF_DEPARTMENT", "подразделение указано в штатном расписании"},
        {"FK_STAFF_PROFESSION", "профессия указана в штатном расписании"},
        {"FK_EMPSSTIMULATE_STIMULATE", "вид выплаты указан в выплатах работников"},
        {"FK_STAFFSTIMULATE_STIMULATE", "вид выплаты указан в выплатах штатного расписания"},
    };
    for (const Use &u : uses)
        if (constraint == QLatin1String(u.constraint))
            return QStringLiteral("Удаление невозможно: %1.\nСначала измените или удалите эти записи.")
                .arg(QString::fromUtf8(u.what));
    return QStringLiteral("Удаление невозможно: запись используется в других данных.");
}
