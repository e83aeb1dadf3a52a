// Two workstations against a real Firebird server on 127.0.0.1, started and stopped here.
#include "db/Database.h"
#include "db/ScriptRunner.h"
#include "db/ServiceManager.h"
#include "fixtures/FirebirdServerFixture.h"
#include "fixtures/TempDb.h"
#include "reports/ReportRegistry.h"
#include "schema/DatabaseSchema.h"
#include "schema/DemoData.h"
#include <QCryptographicHash>
#include <QDate>
#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST_F(FirebirdServer, TwoWorkstationsOverTcpAndBackupThroughServer)
{
    Database first;
    first.Create(Params("server.fdb"));
    {
        Transaction w(first, Transaction::Kind::Write);
        ScriptRunner(w).Run("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20)); COMMIT;"
                            "INSERT INTO T VALUES (1, 'Склад'); COMMIT;");
    }
    {
        Transaction r(first, Transaction::Kind::Read);
        EXPECT_EQ(QueryValue(r, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                      .toString().trimmed(),
                  "TCPv4");
    }
    Database second;
    second.Attach(Params("server.fdb"));
    Transaction w1(first, Transaction::Kind::Write), w2(second, Transaction::Kind::Write);
    ExecSql(w1, "UPDATE T SET NAME = 'Аптека' WHERE ID = 1");
    try {
        ExecSql(w2, "UPDATE T SET NAME = 'Гараж' WHERE ID = 1");
        FAIL() << "second workstation was not refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), "40001") << e.text().toStdString();
    }
    w1.Commit();
    w2.Rollback();
    Transaction r2(second, Transaction::Kind::Read);
    EXPECT_EQ(QueryValue(r2, "SELECT NAME FROM T WHERE ID = 1").toString(), "Аптека");

    ServiceParams sp;
    sp.server = Host();
    sp.protocol = 3;
    sp.password = ServerPassword();
    ServiceManager svc(sp);
    EXPECT_EQ(svc.ServiceName(), Host() + ":service_mgr");
    QStringList lines;
    svc.Backup(dir->File("server.fdb"), dir->File("server.fbk"), [&](const QString &l) { lines << l; });
    EXPECT_TRUE(QFile::exists(dir->File("server.fbk")));
    EXPECT_TRUE(lines.join('\n').contains("closing file")) << lines.join('\n').toStdString();

    ServiceParams wrong = sp;
    wrong.password = "not-the-password";
    EXPECT_THROW(ServiceManager(wrong).Backup(dir->File("server.fdb"), dir->File("x.fbk"), {}), DbError);
}

// Two workstations edit one employee: the second is refused after the lock timeout, and
// after the first saves nothing of either edit is lost or mixed.
TEST_F(FirebirdServer, ConcurrentEditsOfOneEmployee)
{
    Database first;
    first.Create(Params("people.fdb"));
    CreateDatabaseSchema(first);
    const std::vector<int> orgs = GenerateDemoData(first, DemoSize::Demo);
    ASSERT_FALSE(orgs.empty());
    Database second;
    second.Attach(Params("people.fdb"));
    int64_t emp = 0;
    {
        Transaction r(first, Transaction::Kind::Read);
        emp = QueryValue(r, "SELECT MIN(EMP_ID) FROM EMPLIST WHERE DEP_ID_INTERNAL = :O", {{"O", orgs[0]}}).toInt64();
    }
    Transaction w1(first, Transaction::Kind::Write), w2(second, Transaction::Kind::Write);
    ExecSql(w1, "UPDATE EMPLIST SET EMP_FNAME = 'Первая' WHERE EMP_ID = :E", {{"E", emp}});
    ExecSql(w1, "UPDATE EMPSTAF SET EMPS_RATE = 20000 WHERE EMP_ID = :E", {{"E", emp}});
    QElapsedTimer t;
    t.start();
    try {
        ExecSql(w2, "UPDATE EMPLIST SET EMP_FNAME = 'Вторая' WHERE EMP_ID = :E", {{"E", emp}});
        FAIL() << "the second workstation was not refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), "40001") << e.text().toStdString();
        EXPECT_TRUE(e.text().contains("lock conflict", Qt::CaseInsensitive) || e.text().contains("update conflicts", Qt::CaseInsensitive))
            << e.text().toStdString();
    }
    // a bounded wait for the other workstation's lock, then the refusal
    EXPECT_GE(t.elapsed(), (kLockTimeoutSeconds - 1) * 1000);
    EXPECT_LT(t.elapsed(), (kLockTimeoutSeconds + 5) * 1000);
    w1.Commit();
    w2.Rollback();
    Transaction r(second, Transaction::Kind::Read);
    EXPECT_EQ(QueryValue(r, "SELECT EMP_FNAME FROM EMPLIST WHERE EMP_ID = :E", {{"E", emp}}).toString(), "Первая");
    EXPECT_EQ(QueryValue(r, "SELECT COUNT(*) FROM EMPSTAF WHERE EMP_ID = :E AND EMPS_RATE <> 20000", {{"E", emp}}).toInt64(), 0);
}

// A report and the pay export read one state of the database while another workstation commits
// salary changes: each is consistent as of one moment.
TEST_F(FirebirdServer, ReportsReadOneSnapshotWhileAnotherWorkstationCommits)
{
    Database db;
    db.Create(Params("reports.fdb"));
    CreateDatabaseSchema(db);
    const std::vector<int> orgs = GenerateDemoData(db, DemoSize::Demo);
    ASSERT_FALSE(orgs.empty());
    const int org = orgs[0];

    // A report whose builder reads the salaries, lets the other workstation commit a raise, and
    // reads them again: both reads must see the same state.
    Database writer;
    writer.Attach(Params("reports.fdb"));
    ReportDefinition def;
    def.name = "test-snapshot";
    def.build = [&](Transaction &tr, const ReportParams &, ReportDataSet &) {
        const QString sum = "SELECT CAST(SUM(EMPS_RATE) AS NUMERIC(18,2)) FROM EMPSTAF";
        const Value before = QueryValue(tr, sum);
        Transaction w(writer, Transaction::Kind::Write);
        ExecSql(w, "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE + 100");
        w.Commit();
        EXPECT_EQ(QueryValue(tr, sum).toString(), before.toString());
    };
    ReportParams params;
    params.organisationKey = org;
    BuildReportData(def, db, params);
    db.Detach();

    // The pay export as a whole, run again and again while the other workstation switches every
    // salary between two states, one commit each: every export is one of the two states' exports.
    auto exportPay = [&] {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("VIRMENA_PASSWORD", ServerPassword());
        p.setProcessEnvironment(env);
        p.start(VIRMENA_DB_TOOL, {"pay", Params("reports.fdb").databaseName, "--org", QString::number(org), "--date",
                                  QDate::currentDate().toString(Qt::ISODate)});
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    };
    auto shift = [&](Database &w, int amount) {
        Transaction tr(w, Transaction::Kind::Write);
        ExecSql(tr, "UPDATE EMPSTAF SET EMPS_RATE = EMPS_RATE + :A", {{"A", amount}});
        tr.Commit();
    };
    Database w;
    w.Attach(Params("reports.fdb"));
    const QByteArray stateA = exportPay();
    shift(w, 100);
    const QByteArray stateB = exportPay();
    shift(w, -100);
    ASSERT_NE(stateA, stateB);
    ASSERT_GT(stateA.count('\n'), 10);

    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread switcher([&] {
        while (!stop) {
            shift(w, 100);
            shift(w, -100);
            commits += 2;
        }
    });
    int mixed = 0;
    const int runs = 8;
    for (int run = 0; run < runs; ++run) {
        const QByteArray now = exportPay();
        if (now != stateA && now != stateB) ++mixed;
    }
    stop = true;
    switcher.join();
    w.Detach();
    EXPECT_GT(commits.load(), runs) << "the other workstation hardly committed";
    EXPECT_EQ(mixed, 0) << "exports that mixed salaries of different moments";
}

// The system's Firebird files are as they were, and the server listened on the loopback only.
TEST_F(FirebirdServer, SystemFilesUntouchedAndLoopbackOnly)
{
    EXPECT_EQ(Checksum("/var/lib/firebird/3.0/system/security3.fdb"), systemSecurityChecksum);
    EXPECT_EQ(Checksum("/etc/firebird/3.0/firebird.conf"), systemConfChecksum);
    // /proc/net/tcp: local address 0100007F (127.0.0.1) with our port in hex, state 0A (listen)
    QFile tcp("/proc/net/tcp");
    ASSERT_TRUE(tcp.open(QIODevice::ReadOnly));
    const QString portHex = QString("%1").arg(port, 4, 16, QChar('0')).toUpper();
    int loopback = 0, other = 0;
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || f[3] != "0A" || !f[1].endsWith(":" + portHex.toLatin1())) continue;
        if (f[1].startsWith("0100007F")) ++loopback;
        else ++other;
    }
    EXPECT_EQ(loopback, 1);
    EXPECT_EQ(other, 0);
    QFile tcp6("/proc/net/tcp6");
    if (tcp6.open(QIODevice::ReadOnly))
        EXPECT_FALSE(tcp6.readAll().toUpper().contains(":" + portHex.toLatin1() + " 00000000000000000000000000000000:0000 0A"));
}

} // namespace
