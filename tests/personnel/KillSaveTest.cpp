// A save of an employee with posts and allowances, interrupted by killing the process that saves
// at random moments: each employee is in the database with all of it or not at all, and the
// database passes the engine's full validation.
#include "db/Database.h"
#include "fixtures/TempDb.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString Validate(const QString &file)
{
    QProcess gfix;
    gfix.start("gfix", {"-v", "-full", "-user", "SYSDBA", file});
    gfix.waitForFinished(120000);
    const QString out = QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError()).trimmed();
    // A process killed while writing may leave orphan pages (allocated, never linked in): the
    // engine's careful write order makes that the only trace, and it costs space, not data.
    // Validation counts them as page warnings; any error fails.
    QStringList findings = out.split('\n', Qt::SkipEmptyParts);
    findings.removeIf([](const QString &line) {
        return line.trimmed() == QLatin1String("Summary of validation errors") ||
               line.trimmed().startsWith(QLatin1String("Number of database page warnings"));
    });
    return gfix.exitCode() == 0 && findings.isEmpty() ? QString() : QStringLiteral("gfix %1: %2").arg(gfix.exitCode()).arg(out);
}

TEST(KillDuringSave, EachEmployeeIsSavedWholeOrNotAtAll)
{
    TempDir dir;
    const QString file = dir.File("kill.fdb");
    int org = 0;
    {
        Database db;
        ConnectionParams p;
        p.databaseName = file;
        db.Create(p);
        CreateDatabaseSchema(db);
        org = GenerateDemoData(db, DemoSize::Demo).at(0);
        db.Detach();
    }
    const int killPoints = 6;
    int survived = 0, savedBeforeKills = 0;
    for (int point = 0; point < killPoints; ++point) {
        QProcess helper;
        helper.start(EMPLOYEE_SAVE_HELPER, {file, QString::number(org), QString::number(90000 + 1000 * point), "200"});
        ASSERT_TRUE(helper.waitForStarted());
        // a random moment once the saves run: wait for the first, then up to a second more
        helper.waitForReadyRead(60000);
        QThread::msleep(QRandomGenerator::global()->bounded(1000));
        ::kill(pid_t(helper.processId()), SIGKILL);
        helper.waitForFinished();
        savedBeforeKills += int(QString::fromUtf8(helper.readAllStandardOutput()).count("saved"));
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << "the helper ended before the kill: "
                                                             << helper.readAllStandardError().toStdString();

        Database db;
        ConnectionParams p;
        p.databaseName = file;
        db.Attach(p);
        {
            Transaction tr(db, Transaction::Kind::Read);
            // employees of the helper with anything but 3 posts and 6 allowances
            const int64_t partial = QueryValue(tr,
                "SELECT COUNT(*) FROM EMPLIST E WHERE E.EMP_FNAME = 'Прерванный' AND ("
                "(SELECT COUNT(*) FROM EMPSTAF S WHERE S.EMP_ID = E.EMP_ID) <> 3 OR "
                "(SELECT COUNT(*) FROM EMPSSTIMULATE A WHERE A.EMP_ID = E.EMP_ID) <> 6)").toInt64();
            EXPECT_EQ(partial, 0) << "kill point " << point;
            // posts or allowances without their employee
            EXPECT_EQ(QueryValue(tr, "SELECT COUNT(*) FROM EMPSTAF S WHERE NOT EXISTS "
                                     "(SELECT 1 FROM EMPLIST E WHERE E.EMP_ID = S.EMP_ID)").toInt64(), 0);
            EXPECT_EQ(QueryValue(tr, "SELECT COUNT(*) FROM EMPSSTIMULATE A WHERE NOT EXISTS "
                                     "(SELECT 1 FROM EMPSTAF S WHERE S.EMPS_ID = A.EMPS_ID)").toInt64(), 0);
            tr.Commit();
        }
        db.Detach();
        const QString problem = Validate(file);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        if (!HasFailure()) ++survived;
    }
    std::cout << "kill points survived: " << survived << " of " << killPoints << ", saves completed before the kills: "
              << savedBeforeKills << std::endl;
    EXPECT_GT(savedBeforeKills, 0);
}

} // namespace
