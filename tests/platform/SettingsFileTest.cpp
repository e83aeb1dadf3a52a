/*
 * Tests the settings file, the code page 1251 conversion, the settings path built from the program
 * path, the process decimal point and the program's own path, each on files in a fresh TempDir so
 * nothing carries over between tests. SettingsFile falls back to the caller's default whenever a
 * file, section or key is missing or its text does not parse. Its writes reach the disk at once,
 * which the tests check by reading the raw bytes back. EnvGuard puts back the environment
 * variables the path test changes.
 */
#include "platform/Cp1251.h"
#include "platform/DecimalPoint.h"
#include "platform/ProgramFile.h"
#include "platform/SettingsFile.h"
#include "fixtures/TempDb.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

namespace {
// An open failure is not checked here, so a file that cannot be opened reads as an empty array.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// Returns void because ASSERT_TRUE may only sit in a void function; a failed open ends this
// helper, not the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Permission bits in the usual octal form (Qt's "user" bits left out).
int OwnerGroupOther(const QString &path)
{
    // Qt keeps the owner bits at 0x7000, the group bits at 0x70 and the other bits at 0x7.
    // ReadOwner|WriteOwner is 0x6000, which gives (0x6000>>12)&7 = 6 and so 0600.
    int p = int(QFile::permissions(path));
    return ((p >> 12) & 7) << 6 | ((p >> 4) & 7) << 3 | (p & 7);
}

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // m_had is kept apart from m_old because qgetenv returns an empty array both for an unset
    // variable and for an empty one.
    explicit EnvGuard(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }
private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};
}

TEST(SettingsFile, MissingFileReadsDefaultsAndIsNotCreated)
{
    TempDir dir;
    SettingsFile ini(dir.File("virmena.ini"));
    EXPECT_EQ(ini.ReadString("PATHDB", "UserName", "SYSDBA"), "SYSDBA");
    EXPECT_EQ(ini.ReadInteger("PATHDB", "CBProtocol", 0), 0);
    EXPECT_TRUE(ini.ReadBool("SetupFontTable", "CB_Table", true));
    EXPECT_FALSE(ini.SectionExists("PATHDB"));
    EXPECT_TRUE(ini.ReadSection("PATHDB").isEmpty());
    // Reads alone never create the file.
    EXPECT_FALSE(QFile::exists(ini.Path()));

    // a folder in place of the file is unreadable: still only defaults
    QDir().mkpath(dir.File("folder.ini"));
    SettingsFile odd(dir.File("folder.ini"));
    EXPECT_EQ(odd.ReadInteger("A", "B", 7), 7);
}

TEST(SettingsFile, IntegersAndBooleansFallBackOnBadText)
{
    TempDir dir;
    QString path = dir.File("s.ini");
    // "huge" does not fit in an int and "frac" is not an integer, so both fall back to the default
    // just as "word" does. The spaces around " 7 " are trimmed.
    WriteBytes(path, "[S]\nplain=12\nspaced =  7 \nneg=-3\nword=abc\nempty=\nfrac=1.5\nhuge=99999999999\n"
                     "one=1\nzero=0\nfive=5\nminus=-1\nyes=yes\n");
    SettingsFile ini(path);
    struct { const char *key; int expected; } ints[] = {
        {"plain", 12}, {"spaced", 7}, {"neg", -3}, {"word", 42}, {"empty", 42}, {"frac", 42}, {"huge", 42}, {"absent", 42}};
    for (auto c : ints) EXPECT_EQ(ini.ReadInteger("S", c.key, 42), c.expected) << c.key;

    // Any integer other than 0 reads as true, including 5 and -1. Text that is not an integer, or
    // is empty, gives the default, so "yes" follows def.
    struct { const char *key; bool def; bool expected; } bools[] = {
        {"one", false, true}, {"zero", true, false}, {"five", false, true}, {"minus", false, true},
        {"yes", false, false}, {"yes", true, true}, {"empty", true, true}, {"absent", false, false}};
    for (auto c : bools) EXPECT_EQ(ini.ReadBool("S", c.key, c.def), c.expected) << c.key;

    ini.WriteBool("S", "flagOn", true);
    ini.WriteBool("S", "flagOff", false);
    QByteArray disk = ReadBytes(path);
    // The newline on each side proves the key stands alone on its own line, written as 1 or 0.
    EXPECT_TRUE(disk.contains("\nflagOn=1\n"));
    EXPECT_TRUE(disk.contains("\nflagOff=0\n"));
}

TEST(SettingsFile, CyrillicIsStoredInCodePage1251)
{
    TempDir dir;
    SettingsFile ini(dir.File("s.ini"));
    const QString name = QStringLiteral("Иванов Ёлкин №5");
    ini.WriteString("PATHDB", "DatabaseName", name);
    EXPECT_EQ(ini.ReadString("PATHDB", "DatabaseName"), name);
    // И в а н о в ' ' Ё л к и н ' ' № 5
    EXPECT_TRUE(ReadBytes(ini.Path()).contains(
        QByteArray("DatabaseName=\xC8\xE2\xE0\xED\xEE\xE2 \xA8\xEB\xEA\xE8\xED \xB9" "5\n")));

    // outside the code page: one '?' per character, a surrogate pair included
    ini.WriteString("PATHDB", "Other", QStringLiteral("a日本\U0001F600b"));
    // Each of the three characters outside the code page becomes one '?', so two CJK characters
    // and one emoji give three.
    EXPECT_EQ(ini.ReadString("PATHDB", "Other"), "a???b");
}

TEST(Cp1251, UpperHalfMatchesTheCodePage)
{
    QByteArray all;
    for (int b = 0x80; b <= 0xFF; ++b) all.append(char(b));
    // the code page as published (0x98 unassigned, kept as U+0098)
    const QString expected = QString::fromUtf8(
        "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—\u0098™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї"
        "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
    // The check runs both ways over all 128 upper bytes, so decoding and encoding are exact
    // inverses there.
    EXPECT_EQ(DecodeCp1251(all), expected);
    EXPECT_EQ(EncodeCp1251(expected), all);
    EXPECT_EQ(DecodeCp1251("plain ASCII 123"), "plain ASCII 123");
}

TEST(SettingsFile, WritesKeepTheRestOfTheFile)
{
    TempDir dir;
    QString path = dir.File("s.ini");
    WriteBytes(path, "; comment kept\n[PATHDB]\nCBServer=0\nDatabaseName=old.fdb\n\n[MainVirmena]\nLeft=10\nTop=20\n");
    SettingsFile ini(path);

    ini.WriteString("pathdb", "databasename", "new.fdb");  // names match without case
    ini.WriteInteger("PATHDB", "CBProtocol", 3);           // new key goes to the end of its section
    ini.WriteInteger("WinSelectDep", "DEP_ID", 5);         // new section at the end
    // CBProtocol goes in after DatabaseName but before the blank line that ends the section, and
    // that blank line is kept.
    EXPECT_EQ(ReadBytes(path).toStdString(),
              "; comment kept\n[PATHDB]\nCBServer=0\nDatabaseName=new.fdb\nCBProtocol=3\n\n"
              "[MainVirmena]\nLeft=10\nTop=20\n\n[WinSelectDep]\nDEP_ID=5\n");
    EXPECT_EQ(ini.ReadSection("PathDB"), (QStringList{"CBServer", "DatabaseName", "CBProtocol"}));
    EXPECT_EQ(ini.ReadString("MAINVIRMENA", "LEFT"), "10");

    ini.EraseSection("MainVirmena");
    EXPECT_FALSE(ini.SectionExists("MainVirmena"));
    EXPECT_EQ(ini.ReadInteger("MainVirmena", "Left", -1), -1);
    // Section names come back as first written in the file, not as they were asked for.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"PATHDB", "WinSelectDep"}));
    EXPECT_EQ(ini.ReadInteger("WinSelectDep", "DEP_ID", 0), 5);
    ini.DeleteKey("PATHDB", "CBServer");
    EXPECT_FALSE(ini.ValueExists("PATHDB", "CBServer"));
    EXPECT_TRUE(ini.ValueExists("PATHDB", "DatabaseName"));

    // a file written on the other platform keeps its line ends
    QString crlf = dir.File("crlf.ini");
    WriteBytes(crlf, "[A]\r\nx=1\r\n");
    // The temporary object writes and is destroyed at once. The new line takes the file's CRLF
    // ending.
    SettingsFile(crlf).WriteInteger("A", "y", 2);
    EXPECT_EQ(ReadBytes(crlf).toStdString(), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(SettingsFile, CreatedForItsOwnerOnlyAndFailuresNameThePath)
{
    TempDir dir;
    SettingsFile ini(dir.File("s.ini"));
    ini.WriteString("PATHDB", "Password", "secret");
    EXPECT_EQ(OwnerGroupOther(ini.Path()), 0600);
    // no temporary file is left beside it
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"s.ini"});

    // an older file readable by others is narrowed on the next write
    QFile::setPermissions(ini.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // Any write resets the mode to 0600 even when the file already exists.
    ini.WriteInteger("PATHDB", "CBServer", 1);
    EXPECT_EQ(OwnerGroupOther(ini.Path()), 0600);

    SettingsFile nowhere(dir.File("no/such/folder/s.ini"));
    try {
        nowhere.WriteInteger("A", "b", 1);
        FAIL() << "a write into a missing folder must fail";
    } catch (const std::runtime_error &e) {
        QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith("Не удалось записать файл настроек")) << e.what();
        // The path in the message is the native form of the path.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(nowhere.Path()))) << e.what();
    }
    EXPECT_THROW(ini.WriteString("A", "key", "two\nlines"), std::runtime_error);
    EXPECT_THROW(ini.WriteString("A", "k=v", "x"), std::runtime_error);
    // The refused writes above left the earlier content unchanged.
    EXPECT_EQ(ini.ReadString("PATHDB", "Password"), "secret");
}

TEST(SettingsFilePath, FolderFromProfileOrHomeAndNameFromProgram)
{
    // Both variables are saved before anything is changed; the destructors put them back when the
    // test ends.
    EnvGuard profile("USERPROFILE"), home("HOME");
    qputenv("HOME", "/home/ivanov");

    qputenv("USERPROFILE", "/profiles/petrov");
    EXPECT_EQ(SettingsFilePath("/opt/virmena/virmena"), QDir::toNativeSeparators("/profiles/petrov/virmena.ini"));
    // An empty USERPROFILE counts as unset, so HOME is used.
    qputenv("USERPROFILE", "");
    EXPECT_EQ(SettingsFilePath("/opt/virmena/virmena"), QDir::toNativeSeparators("/home/ivanov/virmena.ini"));
    qunsetenv("USERPROFILE");

    // Only the last extension is dropped, so "my.prog.bin" gives "my.prog.ini". Backslash paths
    // are split as well, and a name with no extension just gets ".ini".
    struct { const char *program; const char *file; } names[] = {
        {"/opt/virmena/virmena.exe", "virmena.ini"},
        {"D:\\Apps\\virmena.exe", "virmena.ini"},
        {"/opt/my.prog.bin", "my.prog.ini"},
        {"virmena2", "virmena2.ini"},
    };
    for (auto c : names)
        EXPECT_EQ(SettingsFilePath(c.program), QDir::toNativeSeparators(QString("/home/ivanov/") + c.file)) << c.program;

    qputenv("HOME", "/home/ivanov/");  // no doubled separator
    EXPECT_EQ(SettingsFilePath("virmena"), QDir::toNativeSeparators("/home/ivanov/virmena.ini"));
}

TEST(DecimalPoint, SetsDotForQtAndTheCLibrary)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");  // may not be installed; Qt's default alone is enough
    // Before the call, Qt's Russian default uses a comma, so the check is false even when the C
    // locale could not be set.
    EXPECT_FALSE(IsDecimalPointDot());
    SetProcessDecimalPoint();
    EXPECT_TRUE(IsDecimalPointDot());
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), "1234.5");
    char buf[32];
    // snprintf follows LC_NUMERIC, so this shows the call also reset the C library.
    std::snprintf(buf, sizeof buf, "%.1f", 1234.5);
    EXPECT_STREQ(buf, "1234.5");
}

TEST(ProgramFile, KnownWithoutAnApplicationObject)
{
    // the tests run without QCoreApplication, as the command-line tool may
    QString path = ProgramFilePath();
    ASSERT_FALSE(path.isEmpty());
    // The test executable is named platform_tests, so the settings file name comes from it.
    EXPECT_TRUE(path.endsWith("platform_tests")) << path.toStdString();
    EXPECT_TRUE(SettingsFilePath(path).endsWith(QDir::toNativeSeparators("/platform_tests.ini")));
    EXPECT_TRUE(ProgramFolder().size() > 0 && path.startsWith(ProgramFolder()));
}
