// A bad backup never replaces a good database; a backup never overwrites a file unasked.
#include "db/Database.h"
#include "db/SafeBackupRestore.h"
#include "fixtures/SchemaDb.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// Standard input stays open (and empty) on purpose: the engine's hidden prompt must not wait on it.
ToolResult Tool(const QStringList &args)
{
    QProcess p;
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForStarted();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString OrganisationOf(const QString &file)
{
    Database d;
    d.Attach(SchemaTempDb::LocalParams(file));
    Transaction tr(d, Transaction::Kind::Read);
    const QString name = QueryValue(tr, "SELECT DEP_DEF FROM DEPARTMENT WHERE DEP_PARENT = 0").toString();
    tr.Commit();
    d.Detach();
    return name;
}

// Only the files a test made itself: no temporary file left beside a target.
QStringList FilesIn(const TempDir &dir)
{
    return QDir(dir.Path()).entryList(QDir::Files, QDir::Name);
}

class BackupSafety : public ::testing::Test {
protected:
    TempDir dir;
    QString good = dir.File("good.fdb"), fbk = dir.File("good.fbk");
    void SetUp() override
    {
        ASSERT_EQ(Tool({"create", good, "--org", "Хорошая"}).exitCode, 0);
        ASSERT_EQ(Tool({"backup", good, fbk}).exitCode, 0);
    }
};

TEST_F(BackupSafety, BackupCutShortFailsAndNeverReplacesTheDatabase)
{
    const QByteArray whole = Bytes(fbk);
    ASSERT_GT(whole.size(), 4096);
    for (const double share : {0.5, 0.9}) {
        const QString cut = dir.File(QString("cut%1.fbk").arg(int(share * 100)));
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(int(whole.size() * share)));
        f.close();

        const QByteArray before = Bytes(good);
        ToolResult r = Tool({"restore", cut, good, "--replace"});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("Восстановление завершилось аварийно. ")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("Восстановление завершено")) << r.out.toStdString();
        EXPECT_EQ(Bytes(good), before);  // not a byte of the good database touched
        EXPECT_EQ(OrganisationOf(good), "Хорошая");

        r = Tool({"restore", cut, dir.File("fresh.fdb")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.File("fresh.fdb")));
    }
    EXPECT_EQ(FilesIn(dir), QStringList({"cut50.fbk", "cut90.fbk", "good.fbk", "good.fdb"}));
}

TEST_F(BackupSafety, RestoreReplacesOnlyAfterTheWholeBackupWasRestored)
{
    // a second database with another organisation, backed up over a target that is refused first
    const QString other = dir.File("other.fdb"), otherFbk = dir.File("other.fbk");
    ASSERT_EQ(Tool({"create", other, "--org", "Другая"}).exitCode, 0);
    ToolResult r = Tool({"backup", other, fbk});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Файл копии")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--replace")) << r.err.toStdString();
    r = Tool({"backup", other, good});  // a database as the target: never overwritten unasked
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(OrganisationOf(good), "Хорошая");
    ASSERT_EQ(Tool({"backup", other, otherFbk}).exitCode, 0);

    r = Tool({"restore", otherFbk, good, "--replace"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Восстановление завершено"));
    EXPECT_EQ(OrganisationOf(good), "Другая");

    // --replace on a backup overwrites the old copy only once the new one is complete
    r = Tool({"backup", good, fbk, "--replace"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(Tool({"restore", fbk, dir.File("check.fdb")}).exitCode, 0);
    EXPECT_EQ(OrganisationOf(dir.File("check.fdb")), "Другая");

    // a failing backup (no such database) leaves the old copy as it was
    const QByteArray copy = Bytes(fbk);
    r = Tool({"backup", dir.File("missing.fdb"), fbk, "--replace"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Bytes(fbk), copy);
    EXPECT_EQ(FilesIn(dir), QStringList({"check.fdb", "good.fbk", "good.fdb", "other.fbk", "other.fdb"}));
}

TEST_F(BackupSafety, DatabaseInUseIsNotReplacedUnderItsUser)
{
    Database user;
    user.Attach(SchemaTempDb::LocalParams(good));
    ServiceParams local;
    try {
        RestoreDatabaseSafely(local, fbk, good, true, {});
        FAIL() << "a database in use was replaced";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains("работают другие пользователи")) << e.text().toStdString();
    }
    user.Detach();
    EXPECT_EQ(FilesIn(dir), QStringList({"good.fbk", "good.fdb"}));
    EXPECT_NO_THROW(RestoreDatabaseSafely(local, fbk, good, true, {}));
    EXPECT_THROW(RestoreDatabaseSafely(local, fbk, good, false, {}), DbError);
    EXPECT_THROW(BackupDatabaseSafely(local, good, fbk, false, {}), DbError);
}

TEST(ServiceFileLocality, LoopbackAndNoServerAreThisMachine)
{
    auto at = [](const char *server) { ServiceParams p; p.server = server; return ServiceFileIsLocal(p); };
    EXPECT_TRUE(at(""));
    EXPECT_TRUE(at("localhost"));
    EXPECT_TRUE(at("127.0.0.1/3051"));
    EXPECT_FALSE(at("srv"));
    EXPECT_FALSE(at("10.0.0.5/3050"));
}

} // namespace
