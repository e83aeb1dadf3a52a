#include "fixtures/TempDb.h"
#include "platform/EmbeddedEngine.h"
#include "platform/EngineMutexes.h"
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

TEST(EmbeddedEngine, PrivateRootHoldsTheSharedModeAndARealCopyOfTheCharsetModule)
{
    TempDir dir;
    const QString module = dir.File("libfbintl.so"), root = dir.File("root");
    Write(module, "module, first build");
    QString error;
    ASSERT_TRUE(MakeEngineRoot(root, module, &error)) << error.toStdString();
    EXPECT_TRUE(Read(root + "/firebird.conf").contains("\nServerMode = SuperClassic\n"));
    const QFileInfo copy(root + "/intl/libfbintl.so");
    EXPECT_FALSE(copy.isSymLink());  // the engine loses every character set through a link
    EXPECT_EQ(Read(copy.filePath()), "module, first build");

    // an updated engine package: the copy follows it
    Write(module, "module, second, longer build");
    ASSERT_TRUE(MakeEngineRoot(root, module, &error)) << error.toStdString();
    EXPECT_EQ(Read(copy.filePath()), "module, second, longer build");

    EXPECT_FALSE(MakeEngineRoot(dir.File("other"), dir.File("missing.so"), &error));
    EXPECT_TRUE(error.contains("missing.so"));
}

#ifdef Q_OS_LINUX
TEST(EmbeddedEngine, LockFolderIsAFolderOfTheUsersAlone)
{
    TempDir dir;
    QString error;
    const QString fresh = dir.File("fresh");
    ASSERT_TRUE(MakePrivateFolder(fresh, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(fresh).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);
    EXPECT_TRUE(MakePrivateFolder(fresh, &error)) << error.toStdString();  // every later start finds it

    // made first by someone else in the shared /tmp: refused, with the reason
    const QString open = dir.File("open"), link = dir.File("link"), file = dir.File("file"), foreign = dir.File("foreign");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(fresh, link));
    Write(file, "x");
    struct Case { QString path, reason; };
    std::vector<Case> cases = {{open, "may be written by other users"}, {link, "is not a folder"}, {file, "is not a folder"}};
    if (getuid() == 0) {  // only root can give a folder away
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        cases.push_back({foreign, "belongs to another user"});
    }
    for (const Case &c : cases) {
        EXPECT_FALSE(MakePrivateFolder(c.path, &error)) << c.path.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    EXPECT_TRUE(PrivateLockFolder().endsWith(QString::number(getuid())));
}

TEST(EmbeddedEngine, AFileIsClaimedForOneLockFolderAtATime)
{
    TempDir dir;
    const QString file = dir.File("base.fdb");
    Write(file, "pages");
    const QByteArray before = qgetenv("FIREBIRD_LOCK");
    auto claimWith = [&](const QString &lockDir, bool *conflict) {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
        return LockFolderClaim(file, conflict);
    };
    bool conflict = true;
    LockFolderClaim mine = claimWith(dir.File("locks"), &conflict);
    EXPECT_TRUE(mine.Held());
    EXPECT_FALSE(conflict);
    LockFolderClaim sameFolder = claimWith(dir.File("locks"), &conflict);  // a second window, the tool
    EXPECT_TRUE(sameFolder.Held());
    EXPECT_FALSE(conflict);
    LockFolderClaim otherFolder = claimWith(dir.File("other-locks"), &conflict);  // another user's process
    EXPECT_FALSE(otherFolder.Held());
    EXPECT_TRUE(conflict);

    mine.Release();
    sameFolder = LockFolderClaim();
    otherFolder = claimWith(dir.File("other-locks"), &conflict);  // once the others let go
    EXPECT_TRUE(otherFolder.Held());
    EXPECT_FALSE(conflict);
    LockFolderClaim notAFile = claimWith(dir.File("locks"), &conflict);
    notAFile = LockFolderClaim("server:/srv/base.fdb", &conflict);  // a server's path: nothing to claim
    EXPECT_FALSE(notAFile.Held());
    EXPECT_FALSE(conflict);
    if (before.isNull()) qunsetenv("FIREBIRD_LOCK"); else qputenv("FIREBIRD_LOCK", before);
}

TEST(EmbeddedEngine, TheEnginesSharedMutexesAreMadeRobust)
{
    // the engine reaches our definitions through the program's exported symbols
    ASSERT_TRUE(EngineMutexesRecoverable());
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    ASSERT_EQ(pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED), 0);
    int robust = PTHREAD_MUTEX_STALLED;
    pthread_mutexattr_getrobust(&attr, &robust);
    EXPECT_EQ(robust, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_destroy(&attr);

    // a mutex of this process alone stays as it was
    pthread_mutexattr_init(&attr);
    ASSERT_EQ(pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_PRIVATE), 0);
    pthread_mutexattr_getrobust(&attr, &robust);
    EXPECT_EQ(robust, PTHREAD_MUTEX_STALLED);
    pthread_mutexattr_destroy(&attr);
}

TEST(EmbeddedEngine, AMutexWhoseOwnerDiedIsTakenOver)
{
    // a shared robust mutex, as the engine's are now, locked by a thread that ends without
    // unlocking it: the next lock gets it at once, usable as before
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutex_t mutex;
    ASSERT_EQ(pthread_mutex_init(&mutex, &attr), 0);
    pthread_mutexattr_destroy(&attr);
    std::thread([&] { pthread_mutex_lock(&mutex); }).join();
    ASSERT_EQ(pthread_mutex_trylock(&mutex), 0);  // a stalled mutex would say EBUSY for ever
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_lock(&mutex), 0);
    EXPECT_EQ(pthread_mutex_unlock(&mutex), 0);
    pthread_mutex_destroy(&mutex);
}
#endif
