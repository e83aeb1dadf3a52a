// Loading the large organisation's employees from a spreadsheet: its 10,000 assignments
// exported to .xlsx, then read, checked and written into a new organisation of the same
// database (departments and professions created from the file), as virmena-db import-employees
// does. Prints the time of each step and the peak memory of the process after it.
//   employee_import_bench DB.fdb     a database with the large organisation (it is written to: use a copy)
//   employee_import_bench            makes its own in /tmp first
#include "BenchSupport.h"
#include "personnel/core/EmployeeFile.h"
#include "personnel/core/EmployeeImport.h"
#include "reports/xlsx/SheetWriter.h"
#include "reports/xlsx/TableFileReader.h"
#include <QDir>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Database db;
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath(QStringLiteral("employee-import-bench.fdb"));
    if (argc > 1) {
        AttachBenchDatabase(db, path);
    } else {
        ConnectionParams params;
        params.databaseName = path;
        QFile::remove(path);
        db.Create(params);
        CreateDatabaseSchema(db);
        GenerateDemoData(db, DemoSize::Large);
        std::printf("(made %s here: the peak memory below includes making it)\n", path.toUtf8().constData());
    }
    const int org = BenchOrganisations(db).back();
    const QString file = QDir::temp().filePath(QStringLiteral("employee-import-bench.xlsx"));
    std::printf("employee load of organisation %d (peak memory before: %ld MB)\n", org, PeakKb() / 1024);

    EmployeeExportCounts counts;
    const Timing exported = Best(1, [&] {
        SheetWriter sheet;
        Transaction tr(db, Transaction::Kind::Read);
        counts = WriteEmployeesSheet(tr, org, QDate(2026, 1, 1), sheet);
        tr.Commit();
        QString error;
        if (!sheet.Save(file, &error)) std::printf("%s\n", error.toUtf8().constData());
    });
    BenchLine("export to .xlsx", exported, nullptr,
              QStringLiteral("%1 employees, %2 posts, %3 allowances; peak %4 MB").arg(counts.employees).arg(counts.posts).arg(counts.allowances).arg(PeakKb() / 1024));

    int newOrg = 0;
    {
        Transaction tr(db, Transaction::Kind::Write);
        newOrg = CreateOrganisation(tr, QStringLiteral("Загрузка"), QStringLiteral("Загрузка"));
        tr.Commit();
    }
    ImportOptions options;
    options.createMissing = true;
    options.date = QDate(2026, 1, 1);
    TableFile table;
    const Timing read = Best(1, [&] { table = ReadTableFile(file); });
    BenchLine("read the .xlsx", read, nullptr, QStringLiteral("%1 rows; peak %2 MB").arg(table.rows.size()).arg(PeakKb() / 1024));
    ImportPlan plan;
    const Timing checked = Best(1, [&] {
        Transaction tr(db, Transaction::Kind::Read);
        plan = PrepareEmployeeImport(tr, newOrg, table, QStringLiteral("bench.xlsx"), options);
        tr.Commit();
    });
    BenchLine("check every row", checked, nullptr,
              QStringLiteral("%1 errors, %2 warnings; peak %3 MB").arg(plan.ErrorCount()).arg(plan.WarningCount()).arg(PeakKb() / 1024));
    if (plan.HasErrors()) {
        for (size_t i = 0; i < plan.problems.size() && i < 5; ++i) std::printf("  %s\n", plan.problems[i].Line().toUtf8().constData());
        return 1;
    }
    ImportResult result;
    const Timing written = Best(1, [&] {
        Transaction tr(db, Transaction::Kind::Write);
        result = WriteEmployeeImport(tr, newOrg, plan, options);
    });
    BenchLine("write in one transaction", written, nullptr,
              QStringLiteral("%1 employees, %2 posts, %3 allowances; peak %4 MB").arg(result.employeesAdded).arg(result.postsAdded).arg(result.allowancesAdded).arg(PeakKb() / 1024));
    Timing total{read.wall + checked.wall + written.wall, read.cpu + checked.cpu + written.cpu};
    BenchLine("load: read + check + write", total, nullptr, QStringLiteral("peak memory of the process %1 MB").arg(PeakKb() / 1024));
    QFile::remove(file);
    return 0;
}
