/*
 * Exports an organisation's employees to a spreadsheet file and imports employees from such a
 * file, both from the command line. Both commands parse --org as an organisation key and check,
 * inside a snapshot transaction, that it names a top-level department. Export builds the sheet in
 * memory and detaches from the database before saving the file with owner-only permissions. Import
 * first builds a plan in a snapshot and prints every problem. It writes in a separate write
 * transaction only when the plan has no errors and --check-only is absent. Each command reports
 * counts when done.
 */
#include "db/SnapshotTransaction.h"
#include "personnel/core/EmployeeFile.h"
#include "personnel/core/EmployeeImport.h"
#include "reports/xlsx/SheetWriter.h"
#include "tools/ToolCommands.h"
#include "tools/ToolSupport.h"
#include <QFile>
#include <QFileInfo>

namespace {
bool OrganisationExists(Transaction &tr, int org)
{
    // An organisation is the department with DEP_PARENT = 0 in its own DEP_ID_INTERNAL. A NULL
    // result means no such row exists.
    return !QueryValue(tr, QStringLiteral("SELECT DEP_ID FROM DEPARTMENT WHERE DEP_ID_INTERNAL = :ORG AND DEP_PARENT = 0"),
                       {{QStringLiteral("ORG"), Value(org)}}).isNull();
}

// Both commands work inside one organisation: a key the database does not have is said plainly.
bool RequireOrganisation(Transaction &tr, int org, const QString &database)
{
    if (OrganisationExists(tr, org)) return true;
    ToolError(QStringLiteral("Организация с ключом %1 не найдена в базе %2").arg(org).arg(database));
    return false;
}
} // namespace

int RunExportEmployeesCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--org", "--date"}, {"--replace"}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("export-employees", a.error);
    if (!a.values.count("--org")) return ToolUsageError("export-employees", QStringLiteral("не указан ключ организации (--org)"));
    // A result of 0 counts as invalid input and is refused with a message naming the limit
    // OrganisationKeyMax.
    const int org = int(ParseToolKey(a.Value("--org"), OrganisationKeyMax));
    if (!org) return ToolUsageError("export-employees", ToolKeyError(QStringLiteral("ключ организации"), a.Value("--org"), OrganisationKeyMax));
    // Without --date the export is taken as of today. A date string that does not parse is a usage
    // error.
    QDate date = QDate::currentDate();
    if (a.values.count("--date")) {
        date = ParseToolDate(a.Value("--date"));
        if (!date.isValid()) return ToolUsageError("export-employees", ToolDateError("--date", a.Value("--date")));
    }
    const QString name = a.positional[0], file = a.positional[1];
    // the file holds people's data: an existing one is replaced only when asked
    if (QFileInfo::exists(file) && !a.flags.contains(QStringLiteral("--replace"))) {
        ToolError(QStringLiteral("Файл %1 уже существует. Чтобы заменить его, укажите --replace.").arg(file));
        return ToolFailed;
    }
    try {
        Database db;
        db.Attach(ToolConnection(name));
        SheetWriter sheet;
        EmployeeExportCounts counts;
        {
            SnapshotTransaction tr(db);
            // Returning from inside the block ends the snapshot without Commit.
            if (!RequireOrganisation(tr, org, name)) return ToolFailed;
            counts = WriteEmployeesSheet(tr, org, date, sheet);
            tr.Commit();
        }
        // Detached before the file is written, so the connection is not held while the sheet is
        // saved.
        db.Detach();
        QString error;
        if (!sheet.Save(file, &error)) {
            ToolError(error);
            return ToolFailed;
        }
        // Owner-only read and write, set only after a successful save.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ToolOut() << QStringLiteral("Выгружено в %1: работников %2, должностей %3, надбавок %4\n")
                         .arg(file).arg(counts.employees).arg(counts.posts).arg(counts.allowances);
        // The exit code follows ToolOutputComplete(): when it returns false, the command fails
        // even though the file was saved.
        return ToolOutputComplete() ? ToolOk : ToolFailed;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось выгрузить сотрудников из базы %1:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
}

int RunImportEmployeesCommand(const QStringList &args)
{
    const ToolArgs a = ParseToolArgs(args, {"--org"}, {"--create-missing", "--update-existing", "--check-only"}, 2);
    if (!a.error.isEmpty()) return ToolUsageError("import-employees", a.error);
    if (!a.values.count("--org")) return ToolUsageError("import-employees", QStringLiteral("не указан ключ организации (--org)"));
    const int org = int(ParseToolKey(a.Value("--org"), OrganisationKeyMax));
    if (!org) return ToolUsageError("import-employees", ToolKeyError(QStringLiteral("ключ организации"), a.Value("--org"), OrganisationKeyMax));
    const QString name = a.positional[0], file = a.positional[1];
    ImportOptions options;
    options.createMissing = a.flags.contains(QStringLiteral("--create-missing"));
    options.updateExisting = a.flags.contains(QStringLiteral("--update-existing"));
    const bool checkOnly = a.flags.contains(QStringLiteral("--check-only"));
    try {
        Database db;
        db.Attach(ToolConnection(name));
        ImportPlan plan;
        {
            SnapshotTransaction tr(db);
            if (!RequireOrganisation(tr, org, name)) return ToolFailed;
            plan = PrepareEmployeeImportFile(tr, org, file, options);
            tr.Commit();
        }
        // Errors go through ToolError, and every other problem is printed to ToolOut, one line
        // each.
        for (const ImportProblem &p : plan.problems) {
            if (p.severity == ImportProblem::Severity::Error) ToolError(p.Line());
            else ToolOut() << p.Line() << '\n';
        }
        // Departments and professions to be added are listed only when --create-missing is given.
        if (!plan.missingDepartments.isEmpty() && options.createMissing)
            ToolOut() << QStringLiteral("Будут добавлены подразделения: %1\n").arg(plan.missingDepartments.join(QStringLiteral(", ")));
        if (!plan.missingProfessions.isEmpty() && options.createMissing)
            ToolOut() << QStringLiteral("Будут добавлены должности: %1\n").arg(plan.missingProfessions.join(QStringLiteral(", ")));
        // Any error stops the run before a write transaction is opened. ToolOutputComplete is
        // still called, but its result does not change the failure.
        if (plan.HasErrors()) {
            ToolError(QStringLiteral("Ошибок: %1. Ничего не записано.").arg(plan.ErrorCount()));
            ToolOutputComplete();
            return ToolFailed;
        }
        ToolOut() << plan.Summary() << '\n';
        // A clean plan under --check-only still prints the summary and the warning count, then
        // ends without writing.
        if (checkOnly) {
            ToolOut() << QStringLiteral("Проверка прошла без ошибок (предупреждений: %1); ничего не записано (--check-only).\n")
                             .arg(plan.WarningCount());
            return ToolOutputComplete() ? ToolOk : ToolFailed;
        }
        // The write transaction is opened only after the snapshot is committed.
        // WriteEmployeeImport gets the same plan and options that were checked.
        Transaction write(db, Transaction::Kind::Write);
        const ImportResult r = WriteEmployeeImport(write, org, plan, options);
        db.Detach();
        ToolOut() << QStringLiteral("Записано: работников %1, должностей %2, надбавок %3").arg(r.employeesAdded).arg(r.postsAdded).arg(r.allowancesAdded);
        // Update and creation counts are appended only when non-zero, so the result stays one line
        // ended by the newline below.
        if (r.employeesUpdated || r.postsUpdated)
            ToolOut() << QStringLiteral("; изменено работников %1, должностей %2").arg(r.employeesUpdated).arg(r.postsUpdated);
        if (r.departmentsCreated || r.professionsCreated)
            ToolOut() << QStringLiteral("; добавлено подразделений %1, должностей в справочник %2").arg(r.departmentsCreated).arg(r.professionsCreated);
        ToolOut() << '\n';
        return ToolOutputComplete() ? ToolOk : ToolFailed;
    } catch (const DbError &e) {
        ToolError(QStringLiteral("Не удалось загрузить сотрудников в базу %1, ничего не записано:\n%2").arg(name, e.text()));
        return ToolFailed;
    }
}
