// Two workstations against a real Firebird server on 127.0.0.1, started and stopped here.
#include "db/Database.h"
#include "db/ScriptRunner.h"
#include "db/ServiceManager.h"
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

QString ServerPassword()
{
    QByteArray p = qgetenv("VIRMENA_TEST_SERVER_PASSWORD");
    return p.isEmpty() ? QStringLiteral("masterkey") : QString::fromUtf8(p);
}

class FirebirdServer : public ::testing::Test {
protected:
    static inline QProcess *server = nullptr;
    static inline TempDir *dir = nullptr;
    static inline int port = 0;
    static inline QString skipReason;

    static inline QString root;
    static inline QByteArray systemSecurityChecksum, systemConfChecksum;

    static QByteArray Checksum(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return "unreadable";
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }

    // A private Firebird root: a full copy of the engine's folder (a root of symlinks loses the
    // character sets) with its own firebird.conf and its own security database. The system's
    // configuration and security database are never touched, and the server listens on the
    // loopback address only.
    static bool MakePrivateRoot()
    {
        const QString engine = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        const QString security = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
        if (!QFile::exists(engine) || !QFile::exists(security)) return false;
        root = dir->File("fbroot");
        QDir().mkpath(root);
        for (const QString &entry : QDir(engine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (entry == "include" || entry.endsWith(".conf")) continue;
            if (QProcess::execute("cp", {"-rL", engine + '/' + entry, root + '/' + entry}) != 0) return false;
        }
        if (QProcess::execute("cp", {"-L", "/etc/firebird/3.0/fbintl.conf", root + "/intl/fbintl.conf"}) != 0) return false;
        if (QProcess::execute("cp", {"-L", "/etc/firebird/3.0/plugins.conf", root + "/plugins.conf"}) != 0) return false;
        if (QProcess::execute("cp", {security, root + "/security3.fdb"}) != 0) return false;
        auto write = [](const QString &file, const QString &text) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) == text.toUtf8().size();
        };
        if (!write(root + "/firebird.conf", QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                                          "SecurityDatabase = %2/security3.fdb\nUdfAccess = None\n")
                                                   .arg(port).arg(root)))
            return false;
        if (!write(root + "/databases.conf", QStringLiteral("security.db = %1/security3.fdb\n{\n\tRemoteAccess = false\n}\n").arg(root)))
            return false;
        // the password of SYSDBA in the private security database, set through the embedded engine
        const QString isqlLock = dir->File("isql-lock");
        QDir().mkpath(isqlLock);
        QProcess isql;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("FIREBIRD_LOCK", isqlLock);
        isql.setProcessEnvironment(env);
        isql.start("isql-fb", {"-user", "SYSDBA", "-q", root + "/security3.fdb"});
        if (!isql.waitForStarted()) return false;
        isql.write(QString("create or alter user SYSDBA password '%1' using plugin Srp; commit; quit;\n").arg(ServerPassword()).toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(30000);
        if (isql.exitCode() != 0) return false;
        return QProcess::execute("chown", {"-R", "firebird:firebird", root}) == 0;
    }

    static void SetUpTestSuite()
    {
        if (geteuid() != 0) { skipReason = "needs root to start the server as its own user"; return; }
        if (!QFile::exists("/usr/sbin/firebird")) { skipReason = "firebird3.0-server is not installed"; return; }
        systemSecurityChecksum = Checksum("/var/lib/firebird/3.0/system/security3.fdb");
        systemConfChecksum = Checksum("/etc/firebird/3.0/firebird.conf");
        dir = new TempDir;
        port = 3300 + int(getpid() % 500);
        if (!MakePrivateRoot()) { skipReason = "could not make a private Firebird root"; return; }
        // a lock folder of the server's own, so that it never shares locks with the embedded engine here
        QString lockDir = dir->File("lock");
        QDir().mkpath(lockDir);
        QProcess::execute("chown", {"firebird:firebird", lockDir});
        server = new QProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD", root);
        env.insert("FIREBIRD_LOCK", lockDir);  // the private root, not the one of our embedded processes
        server->setProcessEnvironment(env);
        server->start("setpriv", {"--reuid=firebird", "--regid=firebird", "--init-groups", "/usr/sbin/firebird"});
        if (!server->waitForStarted(5000)) { skipReason = "server did not start"; return; }
        for (int i = 0; i < 50; ++i) {  // ready in well under a second as a rule
            QProcess probe;
            probe.start("bash", {"-c", QString("exec 3<>/dev/tcp/127.0.0.1/%1").arg(port)});
            probe.waitForFinished(1000);
            if (probe.exitCode() == 0) return;
            QThread::msleep(100);
        }
        skipReason = "server did not listen";
    }

    static void TearDownTestSuite()
    {
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000)) server->kill();
            delete server;
            server = nullptr;
        }
        delete dir;
        dir = nullptr;
    }

    void SetUp() override
    {
        // Root is how CI runs; elsewhere the reason is printed rather than failing.
        if (!skipReason.isEmpty()) GTEST_SKIP() << skipReason.toStdString();
    }

    static QString Host() { return QString("127.0.0.1/%1").arg(port); }
    static ConnectionParams Params(const QString &file)
    {
        ConnectionParams p;
        p.databaseName = BuildDatabaseName(3, Host(), dir->File(file));
        p.password = ServerPassword();
        return p;
    }
};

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

// Two workstations edit one employee: the second is refused at once with the server's text, and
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
    EXPECT_LT(t.elapsed(), 2000);  // nowait: at once, not after a timeout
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
