#include "fixtures/TempDb.h"
#include "platform/EmbeddedEngine.h"
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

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

TEST(EmbeddedEngine, LockFolderIsTheEnginesUnlessTheUserOrItsRightsSayOtherwise)
{
    TempDir dir;
    const QString fallback = dir.File("mine");
    Write(dir.File("a-file"), "x");
    struct Case { QString user, engineDefault, expected; };
    const Case cases[] = {
        {"/srv/locks", dir.Path(), ""},               // the user's FIREBIRD_LOCK stays in force
        {"", dir.File("not-made-yet"), ""},           // the engine makes its own folder
        {"", dir.Path(), ""},                         // ours to write: shared with every engine here
        {"", dir.File("a-file"), fallback},           // unusable: a folder of our own
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseLockFolder(c.user, c.engineDefault, fallback), c.expected) << c.engineDefault.toStdString();
}
