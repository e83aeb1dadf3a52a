// Two workstations against a real Firebird server on 127.0.0.1, started and stopped here.
#include "db/Database.h"
#include "db/ScriptRunner.h"
#include "db/ServiceManager.h"
#include "fixtures/TempDb.h"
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

    static void SetUpTestSuite()
    {
        if (geteuid() != 0) { skipReason = "needs root to start the server as its own user"; return; }
        if (!QFile::exists("/usr/sbin/firebird")) { skipReason = "firebird3.0-server is not installed"; return; }
        dir = new TempDir;
        port = 3300 + int(getpid() % 500);
        // The password of the stopped server's security database, set by the interactive tool.
        QProcess isql;
        isql.start("isql-fb", {"-user", "SYSDBA", "-q", "/var/lib/firebird/3.0/system/security3.fdb"});
        isql.waitForStarted();
        isql.write(QString("create or alter user SYSDBA password '%1' using plugin Srp; commit; quit;\n").arg(ServerPassword()).toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(30000);
        // a lock folder of the server's own, so that it never shares locks with the embedded engine here
        QString lockDir = dir->File("lock");
        QDir().mkpath(lockDir);
        QProcess::execute("chown", {"firebird:firebird", lockDir});
        server = new QProcess;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", lockDir);
        env.remove("FIREBIRD");  // the machine's configuration, not the private root of our embedded processes
        server->setProcessEnvironment(env);
        server->start("setpriv", {"--reuid=firebird", "--regid=firebird", "--init-groups", "/usr/sbin/firebird", "-p",
                                  QString::number(port)});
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

} // namespace
