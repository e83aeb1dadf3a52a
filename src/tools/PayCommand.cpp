/*
 * Checks --org and --date, then reads everything inside one snapshot transaction. In that
 * transaction it confirms the organisation exists among DEPARTMENT rows with DEP_PARENT = 0, loads
 * its tariff data once into a BatchTariffSource, and computes the pay lines. The lines are written
 * as CSV only after the commit and the detach. Because all of this sits in one try block, a
 * DbError anywhere before WritePayCsv prints no CSV at all, only the error.
 */
#include "db/SnapshotTransaction.h"
#include "tools/PayCommand.h"
#include "tariff/BatchTariffSource.h"
#include "tariff/OrganisationPay.h"
#include "tariff/TariffSettings.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QDate>

int RunPayCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--org", "--date"}, {"--vacancies"}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("pay", a.error);
    if (!a.values.count("--org")) return ToolUsageError("pay", QStringLiteral("не указан ключ организации (--org)"));
    if (!a.values.count("--date")) return ToolUsageError("pay", QStringLiteral("не указана дата (--date)"));

    // The narrowing cast cannot overflow because ParseToolKey caps the value at
    // OrganisationKeyMax, the SMALLINT range; 0 means the key was rejected.
    const int org = int(ParseToolKey(a.Value("--org"), OrganisationKeyMax));
    if (!org) return ToolUsageError("pay", ToolKeyError(QStringLiteral("ключ организации"), a.Value("--org"), OrganisationKeyMax));
    const QDate date = ParseToolDate(a.Value("--date"));
    if (!date.isValid()) return ToolUsageError("pay", ToolDateError("--date", a.Value("--date")));
    const bool vacancies = a.flags.contains(QStringLiteral("--vacancies"));
    const QString name = a.positional[0];

    try {
        Database db;
        db.Attach(ToolConnection(name));
        std::vector<PayLine> lines;
        {
            SnapshotTransaction tr(db);  // the whole export as of one moment
            const Value found = QueryValue(tr,
                QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND DEP_PARENT = 0"),
                {{QStringLiteral("DEP_ID_INTERNAL"), org}});
            // A key that exists only on a subordinate department, one with DEP_PARENT other than
            // 0, is reported as not found as well.
            if (found.isNull()) {
                ToolError(QStringLiteral("Организация с ключом %1 не найдена в базе %2").arg(org).arg(name));
                // Returns from inside the snapshot scope without Commit or Detach; the destructors
                // of tr and db run on the way out.
                return ToolFailed;
            }
            // One load of the organisation's data, then no query per assignment.
            BatchTariffSource source(LoadTariffData(tr, org));
            // The settings are read in the same snapshot as the tariff data and the organisation
            // check, so all three describe the same moment.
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
