#include "tools/PayCommand.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffSettings.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QDate>
#include <QRegularExpression>

int RunPayCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--org", "--date"}, {"--vacancies"}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("pay", a.error);
    if (!a.values.count("--org")) return ToolUsageError("pay", QStringLiteral("не указан ключ организации (--org)"));
    if (!a.values.count("--date")) return ToolUsageError("pay", QStringLiteral("не указана дата (--date)"));

    const QString orgText = a.values.at("--org"), dateText = a.values.at("--date");
    bool ok = false;
    const int org = orgText.toInt(&ok);
    if (!ok || org < 1 || org > 32767)
        return ToolUsageError("pay", QStringLiteral("неверный ключ организации \"%1\"").arg(orgText));
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = QDate::fromString(dateText, Qt::ISODate);
    if (!isoDate.match(dateText).hasMatch() || !date.isValid())
        return ToolUsageError("pay", QStringLiteral("неверная дата \"%1\", нужна ГГГГ-ММ-ДД").arg(dateText));
    const bool vacancies = a.flags.contains(QStringLiteral("--vacancies"));
    const QString name = a.positional[0];

    try {
        Database db;
        db.Attach(ToolConnection(name));
        std::vector<PayLine> lines;
        {
            Transaction tr(db, Transaction::Kind::Read);
            const Value found = QueryValue(tr,
                QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"),
                {{QStringLiteral("DEP_ID_INTERNAL"), org}});
            if (found.isNull()) {
                ToolError(QStringLiteral("Организация с ключом %1 не найдена в базе %2").arg(org).arg(name));
                return ToolFailed;
            }
            // One load of the organisation's data, then no query per assignment.
            BatchTariffSource source(LoadTariffData(tr, org));
            lines = ComputeOrganisationPay(tr, org, date, vacancies, source, ReadTariffSettings(tr, org)).lines;
            tr.Commit();
        }
        db.Detach();
        WritePayCsv(lines, ToolOut());
        ToolOut().flush();
        return ToolOk;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось рассчитать оплату по базе %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
}
