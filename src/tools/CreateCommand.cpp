/*
 * Creates a new database from the command line, either with one organisation or with generated
 * demonstration data. Both commands first note whether a local file of that name already exists.
 * They then create the file and its schema through CreateStructuredDatabase and fill it in a
 * separate step. Any failure after creation goes through DiscardNewDatabase, which drops the
 * half-made database and removes a file only when this run made it. Each command returns ToolOk or
 * ToolFailed after printing the outcome.
 */
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QFile>
#include <QFileInfo>

namespace {

// A database this run made and could not finish: dropped, and its file removed if the engine
// left one (a 0-byte file after a full disk, half a structure), so that the next run does not
// meet "File exists". A file that was there before the run is never touched.
void DiscardNewDatabase(Database &db, const QString &name, bool existedBefore)
{
    // Drop is tried first, and Detach only when the connection is still open afterwards. Errors of
    // both are swallowed, so the cleanup never replaces the error already printed.
    if (db.IsConnected()) {
        try { db.Drop(); } catch (const DbError &) {}
        try { if (db.IsConnected()) db.Detach(); } catch (const DbError &) {}
    }
    const DatabaseLocation where = SplitDatabaseName(name);
    // Only a name without a server part has a file the tool can see and remove.
    if (!existedBefore && where.server.isEmpty() && QFileInfo::exists(where.path)) QFile::remove(where.path);
}

// A name with a server part always gives false, since the tool cannot look at files on a server.
bool LocalFileExists(const QString &name)
{
    const DatabaseLocation where = SplitDatabaseName(name);
    return where.server.isEmpty() && QFileInfo::exists(where.path);
}

// Creates the file with the structure and fixed rows; a half-made database is removed again,
// so that a failed run leaves nothing behind. Returns false after printing the error.
bool CreateStructuredDatabase(Database &db, const QString &name, bool existedBefore)
{
    try {
        db.Create(ToolConnection(name));
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось создать базу %1:\n%2").arg(name, e.text()));
        // the engine refused because the file is there: not ours to remove
        if (!e.text().contains(QLatin1String("exists"), Qt::CaseInsensitive)) DiscardNewDatabase(db, name, existedBefore);
        return false;
    }
    try {
        CreateDatabaseSchema(db);
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const DbError *>(&e);
        ToolError(QStringLiteral("Не удалось создать структуру базы %1:\n%2").arg(name, dbe ? dbe->text() : QString::fromUtf8(e.what())));
        DiscardNewDatabase(db, name, existedBefore);
        return false;
    }
    return true;
}

} // namespace

int RunCreateCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--org"}, {}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("create", a.error);
    const QString name = a.positional[0];
    // --org defaults to a fixed organisation name. A value that is blank after trimming is refused
    // rather than stored.
    const QString org = a.values.count("--org") ? a.values.at("--org").trimmed() : QStringLiteral("Организация");
    if (org.isEmpty()) return ToolUsageError("create", QStringLiteral("пустое имя организации"));

    // Checked before creation: afterwards the file exists either way, and the cleanup must know
    // whether this run made it.
    const bool existedBefore = LocalFileExists(name);
    Database db;
    if (!CreateStructuredDatabase(db, name, existedBefore)) return ToolFailed;
    try {
        Transaction tr(db, Transaction::Kind::Write);
        // The organisation text is passed as both arguments. The returned key is printed as
        // DEP_ID_INTERNAL, the key that --org of the employee commands expects.
        const int key = CreateOrganisation(tr, org, org);
        tr.Commit();
        // Detached before printing, so success is reported only after both the commit and the
        // detach went through.
        db.Detach();
        ToolOut() << QStringLiteral("База создана: %1\nОрганизация \"%2\" (DEP_ID_INTERNAL = %3), пароль на вход не задан.\n")
                         .arg(name, org).arg(key);
        ToolOut().flush();
        return ToolOk;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось добавить организацию \"%1\":\n%2").arg(org, e.text()));
        DiscardNewDatabase(db, name, existedBefore);
        return ToolFailed;
    } catch (const std::exception &e) {
        ToolError(QStringLiteral("Не удалось записать демонстрационные данные в %1:\n%2").arg(name, QString::fromUtf8(e.what())));
        DiscardNewDatabase(db, name, existedBefore);
        return ToolFailed;
    }
}

int RunDemoCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--size", "--scale"}, {}, 1);
    if (!a.error.isEmpty()) return ToolUsageError("demo", a.error);
    const QString size = a.values.count("--size") ? a.values.at("--size") : QStringLiteral("demo");
    if (size != "demo" && size != "large")
        return ToolUsageError("demo", QStringLiteral("размер должен быть demo или large, а не \"%1\"").arg(size));
    // the large organisation several times over, for the benchmarks of long lists
    int scale = 1;
    if (a.values.count("--scale")) {
        bool ok = false;
        scale = a.values.at("--scale").trimmed().toInt(&ok);
        // --scale must be a whole number from 1 to 16 and is accepted only with --size large. For
        // example, --scale 4 with --size demo is a usage error.
        if (!ok || scale < 1 || scale > 16 || size != "large")
            return ToolUsageError("demo", QStringLiteral("--scale: число от 1 до 16, и только с --size large"));
    }
    const QString name = a.positional[0];

    const bool existedBefore = LocalFileExists(name);
    Database db;
    if (!CreateStructuredDatabase(db, name, existedBefore)) return ToolFailed;
    try {
        // The keys of the organisations made are each described from one read transaction: name,
        // whether a password is set, and employee count.
        const std::vector<int> orgs = GenerateDemoData(db, size == "large" ? DemoSize::Large : DemoSize::Demo, scale);
        Transaction tr(db, Transaction::Kind::Read);
        ToolOut() << QStringLiteral("База с демонстрационными данными создана: %1\n").arg(name);
        for (int org : orgs) {
            const QString orgName = QueryValue(tr, "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", org}}).toString();
            // A non-empty DEP_PASSWORD marks the organisation as password-protected in the printed
            // line.
            const bool locked = !QueryValue(tr, "SELECT DEP_PASSWORD FROM DEPARTMENT WHERE DEP_ID = :K", {{"K", org}})
                                     .toString().isEmpty();
            const int64_t people = QueryValue(tr, "SELECT COUNT(*) FROM EMPLIST WHERE DEP_ID_INTERNAL = :K", {{"K", org}}).toInt64();
            ToolOut() << QStringLiteral("  %1 (DEP_ID_INTERNAL = %2): работников %3, %4\n")
                             .arg(orgName).arg(org).arg(people)
                             .arg(locked ? QStringLiteral("вход по паролю (см. README)") : QStringLiteral("без пароля"));
        }
        tr.Commit();
        db.Detach();
        ToolOut().flush();
        return ToolOk;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось записать демонстрационные данные в %1:\n%2").arg(name, e.text()));
        DiscardNewDatabase(db, name, existedBefore);
        return ToolFailed;
    } catch (const std::exception &e) {
        ToolError(QStringLiteral("Не удалось записать демонстрационные данные в %1:\n%2").arg(name, QString::fromUtf8(e.what())));
        DiscardNewDatabase(db, name, existedBefore);
        return ToolFailed;
    }
}
