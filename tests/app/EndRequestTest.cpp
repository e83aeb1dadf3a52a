// kill -TERM or Ctrl+C ends the program as closing its main window does, also once the database
// client library is loaded and connected (it takes these signals for itself otherwise).
#include "fixtures/SchemaDb.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(EndRequest, TermEndsTheProgramAtTheLoginWindow)
{
    SchemaTempDb tdb;
    const QString dbFile = tdb.FilePath();
    tdb.Db().Detach();  // the program opens it embedded, alone
    TempDir home;
    // the settings file of the program: the database to connect to
    QFile ini(QDir(home.Path()).filePath("virmena.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[PATHDB]\r\nDatabaseName=" + dbFile + "\r\nUserName=SYSDBA\r\n").toUtf8());
    ini.close();

    // the later starts find the window placement the earlier ones saved
    for (const int sig : {SIGTERM, SIGINT, SIGTERM}) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.Path());
        env.insert("USERPROFILE", home.Path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(VIRMENA_PROGRAM, {});
        ASSERT_TRUE(p.waitForStarted());
        // connected and showing the login window by then; the window never ends on its own
        EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), sig);
        const bool ended = p.waitForFinished(15000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_TRUE(ended) << "signal " << sig << " did not end the program";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(p.exitCode(), 0) << sig << p.readAllStandardError().toStdString();
    }
}

} // namespace
