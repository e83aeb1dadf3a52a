// Every command of virmena-db fed what an unlucky user or an attacker would give it: the exit code
// (2 for wrong usage, 1 for a failure), a Russian message, and nothing half-written left behind.
#include "fixtures/SchemaDb.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The exit code stays -1 whenever the tool did not end normally, because Tool maps a crash or a
// kill to -1 instead of reading an exit code.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// With no shellRedirect the tool is started directly. Otherwise shellRedirect is a template whose
// %1 receives the quoted command line, which bash -c then runs. For example, "%1 > /dev/full"
// sends standard output to a device that refuses every write.
ToolResult Tool(const QStringList &args, const QString &shellRedirect = {})
{
    QProcess p;
    if (shellRedirect.isEmpty()) {
        p.start(VIRMENA_DB_TOOL, args);
    } else {
        // through the shell: output redirections and limits of the file size
        QStringList quoted;
        // Each argument is wrapped in single quotes, and any quote inside it is closed, escaped
        // and reopened. So it's becomes 'it'\''s', and spaces, empty strings and Cyrillic reach
        // the tool as one unchanged argument.
        for (const QString &a : args) quoted << "'" + QString(a).replace("'", "'\\''") + "'";
        p.start("bash", {"-c", shellRedirect.arg(QString(VIRMENA_DB_TOOL) + ' ' + quoted.join(' '))});
    }
    p.waitForStarted();
    // Closing standard input gives the tool end of file at once, so nothing it reads from the
    // terminal side can hold the run until the timeout.
    p.closeWriteChannel();
    // After two minutes the process is killed. Its exit status is then a crash, so the result
    // carries -1 and the caller's exit code check fails instead of hanging.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Takes a snapshot of a directory as sorted "name:size" entries, hidden files included. Comparing
// two snapshots shows any file created, removed or resized; for example, a leftover "new.fdb:0" is
// an extra entry.
QStringList Listing(const QString &dir)
{
    QStringList all;
    for (const QString &f : QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        all << f + ':' + QString::number(QFileInfo(QDir(dir).filePath(f)).size());
    return all;
}

// The class lists Ё and ё on their own because in Unicode they lie outside the А–я range.
bool HasCyrillic(const QString &s)
{
    static const QRegularExpression cyr(QStringLiteral("[А-Яа-яЁё]"));
    return cyr.match(s).hasMatch();
}

// The files are made once for the whole suite and shared by every test. The tests only read them
// or write beside them, and the directory comparisons rely on them staying as set up.
class BadInput : public ::testing::Test {
protected:
    // A static pointer keeps the directory alive across tests until TearDownTestSuite deletes it.
    static inline TempDir *dir = nullptr;
    static inline QString db, fbk, text, folder, sql;

    // Builds, in order: a database with one organisation, its backup, a text file that is neither,
    // an empty folder, and a one-statement script. The script sets a column to its own value, so
    // running it changes no data.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->File("base.fdb");
        fbk = dir->File("base.fbk");
        text = dir->File("notes.txt");
        folder = dir->File("folder");
        sql = dir->File("update.sql");
        QDir().mkpath(folder);
        ASSERT_EQ(Tool({"create", db, "--org", "Больница"}).exitCode, 0);
        ASSERT_EQ(Tool({"backup", db, fbk}).exitCode, 0);
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("это не база данных и не резервная копия\n");
        t.close();
        QFile s(sql);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("UPDATE CORPORATE SET CORP_MROT = CORP_MROT;\n");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
};

// Each case is one command line, the exit code it must end with, and a fragment its standard error
// must contain.
struct Case {
    QStringList args;
    int exitCode;
    QString message;  // a part of the text on standard error
};

TEST_F(BadInput, EveryCommandRefusesWithTheRightCodeAndLeavesNothingBehind)
{
    const QString newDb = dir->File("new.fdb"), newFbk = dir->File("new.fbk"), pdf = dir->File("out.pdf");
    const QString xlsx = dir->File("out.xlsx"), missing = dir->File("missing.fdb"), noFolder = dir->File("no/such/x");
    const QString date = "2024-01-01";
    // Code 2 marks wrong usage, caught from the arguments alone. Code 1 marks a failure once the
    // tool acts on a file. The inputs of the wrong kind reuse the suite's files: the text file as
    // a database or backup, the database as a backup, the folder as a file, and a path under
    // folders that do not exist.
    const std::vector<Case> cases = {
        // the tool itself
        {{}, 2, "Использование"},
        {{"frobnicate"}, 2, "Неизвестная команда"},
        {{"--version"}, 2, "Неизвестная команда"},
        // create
        {{"create"}, 2, "ожидается аргументов: 1"},
        {{"create", newDb, "extra"}, 2, "ожидается аргументов: 1"},
        {{"create", newDb, "--org"}, 2, "после --org нужно значение"},
        {{"create", newDb, "--org", ""}, 2, "после --org нужно значение"},
        {{"create", newDb, "--org", "   "}, 2, "после --org нужно значение"},
        {{"create", newDb, "--org", "А", "--org", "Б"}, 2, "указан дважды"},
        {{"create", newDb, "--password", "secret"}, 2, "неизвестный параметр --password"},
        {{"create", ""}, 2, "пустой аргумент"},
        {{"create", db}, 1, "Не удалось создать базу"},
        {{"create", folder}, 1, "Не удалось создать базу"},
        {{"create", noFolder}, 1, "Не удалось создать базу"},
        {{"create", "/proc/virmena.fdb"}, 1, "Не удалось создать базу"},
        {{"create", newDb, "--org", QString("Больница ") + QChar(0x6F22)}, 1, "Не удалось добавить организацию"},
        // demo
        {{"demo"}, 2, "ожидается аргументов: 1"},
        {{"demo", newDb, "--size"}, 2, "после --size нужно значение"},
        {{"demo", newDb, "--size", "huge"}, 2, "demo или large"},
        {{"demo", db}, 1, "Не удалось создать базу"},
        {{"demo", noFolder}, 1, "Не удалось создать базу"},
        // backup
        {{"backup", db}, 2, "ожидается аргументов: 2"},
        {{"backup", db, fbk}, 1, "уже существует"},
        {{"backup", db, db}, 1, "уже существует"},
        {{"backup", db, folder}, 1, "уже существует"},
        {{"backup", db, newFbk, "--replace", "--replace"}, 2, "указан дважды"},
        {{"backup", missing, newFbk}, 1, "Сохранение завершилось аварийно. "},
        {{"backup", text, newFbk}, 1, "Сохранение завершилось аварийно. "},
        {{"backup", folder, newFbk}, 1, "Сохранение завершилось аварийно. "},
        {{"backup", db, noFolder}, 1, "Сохранение завершилось аварийно. "},
        // restore
        {{"restore", fbk}, 2, "ожидается аргументов: 2"},
        {{"restore", fbk, newDb, "--force"}, 2, "неизвестный параметр --force"},
        {{"restore", fbk, db}, 1, "Восстановление невозможно. Файл базы существует."},
        {{"restore", dir->File("none.fbk"), newDb}, 1, "Восстановление завершилось аварийно. "},
        {{"restore", text, newDb}, 1, "Восстановление завершилось аварийно. "},
        {{"restore", db, newDb}, 1, "Восстановление завершилось аварийно. "},
        {{"restore", text, db, "--replace"}, 1, "Восстановление завершилось аварийно. "},
        {{"restore", fbk, noFolder}, 1, "Восстановление завершилось аварийно. "},
        // script
        {{"script", db}, 2, "ожидается аргументов: 2"},
        {{"script", missing, sql}, 1, "Не удалось подключиться к базе"},
        {{"script", text, sql}, 1, "Не удалось подключиться к базе"},
        {{"script", db, dir->File("none.sql")}, 1, "Возникла ошибка при выполнении скрипта"},
        {{"script", db, folder}, 1, "Возникла ошибка при выполнении скрипта"},
        // pay
        {{"pay", db}, 2, "не указан ключ организации"},
        {{"pay", db, "--org", "1"}, 2, "не указана дата"},
        {{"pay", db, "--org", "1", "--date", ""}, 2, "после --date нужно значение"},
        {{"pay", db, "--org", "", "--date", date}, 2, "после --org нужно значение"},
        {{"pay", db, "--org", "0", "--date", date}, 2, "от 1 до 32767"},
        {{"pay", db, "--org", "-1", "--date", date}, 2, "от 1 до 32767"},
        {{"pay", db, "--org", "40000", "--date", date}, 2, "от 1 до 32767"},
        {{"pay", db, "--org", "99999999999999999999", "--date", date}, 2, "от 1 до 32767"},
        {{"pay", db, "--org", "1x", "--date", date}, 2, "от 1 до 32767"},
        {{"pay", db, "--org", "1", "--date", "2024-02-30"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"pay", db, "--org", "1", "--date", "31.02.2024"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"pay", db, "--org", "1", "--date", "2024/01/01"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"pay", db, "--org", "1", "--date", "1.1.2024"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"pay", db, "--org", "1", "--date", "сегодня"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"pay", db, "--org", "999", "--date", date}, 1, "не найдена"},
        {{"pay", missing, "--org", "1", "--date", date}, 1, "Не удалось рассчитать оплату"},
        {{"pay", text, "--org", "1", "--date", date}, 1, "Не удалось рассчитать оплату"},
        // report
        {{"report"}, 2, "ожидается аргументов: 2"},
        {{"report", "nosuch", db, "--pdf", pdf}, 2, "нет отчёта \"nosuch\""},
        {{"report", "department", db}, 2, "--pdf ФАЙЛ или --xlsx ФАЙЛ"},
        {{"report", "department", db, "--pdf", pdf, "--xlsx", xlsx}, 2, "--pdf ФАЙЛ или --xlsx ФАЙЛ"},
        {{"report", "department", db, "--xlsx", xlsx}, 2, "не выводится в Excel"},
        {{"report", "department", db, "--pdf", pdf, "--date", ""}, 2, "после --date нужно значение"},
        {{"report", "department", db, "--pdf", pdf, "--date", "2024-13-01"}, 2, "ГГГГ-ММ-ДД или ДД.ММ.ГГГГ"},
        {{"report", "tarif", db, "--pdf", pdf, "--form", ""}, 2, "после --form нужно значение"},
        {{"report", "tarif", db, "--pdf", pdf, "--form", "7"}, 2, "неверный номер формы"},
        {{"report", "department", db, "--pdf", pdf, "--org", "40000"}, 2, "от 1 до 32767"},
        {{"report", "card", db, "--pdf", pdf, "--emps-id", "99999999999"}, 2, "от 1 до 2147483647"},
        {{"report", "department", db, "--pdf", pdf, "--bogus"}, 2, "неизвестный параметр --bogus"},
        {{"report", "department", db, "--pdf", pdf, "--org", "999"}, 1, "нет организации с ключом 999"},
        {{"report", "department", missing, "--pdf", pdf}, 1, "Не удалось построить отчёт"},
        {{"report", "department", text, "--pdf", pdf}, 1, "Не удалось построить отчёт"},
        {{"report", "department", db, "--pdf", noFolder}, 1, "Не удалось записать файл"},
        {{"report", "department", db, "--pdf", folder}, 1, "Не удалось записать файл"},
        {{"report", "tarif", db, "--xlsx", noFolder}, 1, "Не удалось записать файл"},
    };
    int tried = 0;
    for (const Case &c : cases) {
        // The snapshot is retaken before every case, so a file left behind fails only the case
        // that made it and does not shift the comparison for later cases.
        const QStringList before = Listing(dir->Path());
        const ToolResult r = Tool(c.args);
        const std::string what = ("virmena-db " + c.args.join(' ')).toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << what << "\n" << r.err.toStdString();
        // Requiring Cyrillic in standard error checks that the user sees the tool's Russian
        // message, not only a library's English text.
        EXPECT_TRUE(HasCyrillic(r.err)) << what;
        // a failed script run is logged in the database by design: there only the names count
        if (c.args.value(0) == "script") {
            QStringList names = Listing(dir->Path()), was = before;
            for (QString &n : names) n = n.section(':', 0, 0);
            for (QString &n : was) n = n.section(':', 0, 0);
            EXPECT_EQ(names, was) << what;
        } else {
            EXPECT_EQ(Listing(dir->Path()), before) << what;
        }
        ++tried;
    }
    // The count goes into the test's XML report as a property and is also printed, so the number
    // of inputs tried shows in both.
    RecordProperty("bad_inputs", tried);
    std::cout << "bad inputs tried: " << tried << std::endl;
}

// Both date forms are the same date for every command that takes one.
TEST_F(BadInput, BothDateFormsGiveTheSameResult)
{
    // Identical standard output from the two runs shows that 2024-03-15 and 15.03.2024 parse to
    // the same date.
    const ToolResult iso = Tool({"pay", db, "--org", "1", "--date", "2024-03-15"});
    const ToolResult russian = Tool({"pay", db, "--org", "1", "--date", "15.03.2024"});
    ASSERT_EQ(iso.exitCode, 0) << iso.err.toStdString();
    EXPECT_EQ(russian.exitCode, 0) << russian.err.toStdString();
    EXPECT_EQ(iso.out, russian.out);
}

// A full disk or a closed output is a failure with a Russian message, and no cut-short file stays.
TEST_F(BadInput, FullDiskIsAFailureAndLeavesNoPartialFile)
{
    // Every write to /dev/full fails for lack of space, so the tool cannot print its result and
    // must end with code 1 and its own message.
    ToolResult r = Tool({"pay", db, "--org", "1", "--date", "2024-01-01"}, "%1 > /dev/full");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Не удалось записать вывод")) << r.err.toStdString();

    // Only the second half needs root and unshare. The /dev/full check above has already recorded
    // its expectations before any skip.
    if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "a full disk is a small file system mounted in a private namespace: needs root and unshare";
    const QString big = dir->File("big.fdb");
    // The demo database gives a report larger than the 8 KB file system, so the write runs out of
    // space partway through.
    ASSERT_EQ(Tool({"demo", big}).exitCode, 0);
    // a file system of 8 KB, seen only by this one run of the tool, stands in for a full disk
    const QString full = dir->File("full");
    QDir().mkpath(full);
    for (const QString &option : {QStringLiteral("--pdf"), QStringLiteral("--xlsx")}) {
        QProcess p;
        // unshare -m gives the shell a private mount namespace, so the tmpfs on full is seen only
        // by it and the tool. In the script, $0 is the folder and "$@" is the tool with its
        // arguments. Exit 99 marks a failed mount; otherwise ls -A prints what stayed after
        // "LISTING:", and the tool's own exit code is passed on.
        p.start("unshare", {"-m", "sh", "-c",
                            "mount -t tmpfs -o size=8k tmpfs \"$0\" || exit 99; \"$@\"; rc=$?; echo \"LISTING:$(ls -A \"$0\")\"; exit $rc",
                            full, VIRMENA_DB_TOOL, "report", "tarif", big, option, full + "/report.out"});
        p.waitForFinished(120000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()), err = QString::fromUtf8(p.readAllStandardError());
        // Code 99 can only come from the mount step, so it skips the test instead of failing it.
        if (p.exitCode() == 99) GTEST_SKIP() << "cannot mount here: " << err.toStdString();
        EXPECT_EQ(p.exitCode(), 1) << option.toStdString() << err.toStdString();
        EXPECT_TRUE(err.contains("Не удалось записать файл")) << err.toStdString();
        EXPECT_FALSE(err.contains("[ERROR]")) << err.toStdString();  // the library's English lines held back
        // The text right after "LISTING:" is empty only if neither the report nor a temporary file
        // remained in the 8 KB file system.
        EXPECT_TRUE(out.contains("LISTING:\n") || out.endsWith("LISTING:")) << "left behind: " << out.toStdString();
    }
    // The large database is deleted so the shared directory holds only the suite's own files
    // again.
    QFile::remove(big);
}

} // namespace

namespace {

// A template that is there but cannot be read, names a data set or field the report does not
// have, or holds elements the engine does not know is an error of the tool naming its line, not
// a PDF with only its title and footer.
TEST_F(BadInput, BrokenTemplateIsAnErrorNamingItsLine)
{
    // the tool reads templates from Report/ beside itself: a copy of it with a broken one
    TempDir place;
    // The copy keeps the original's permissions so it can run. It reads templates from the Report
    // folder beside it, which lets each case swap in one broken template.
    ASSERT_TRUE(QFile::copy(VIRMENA_DB_TOOL, place.File("virmena-db")));
    QFile::setPermissions(place.File("virmena-db"), QFile::permissions(VIRMENA_DB_TOOL));
    QDir().mkpath(place.File("Report"));
    const QByteArray head = "<Report name=\"x\">\n<ReportTitle height=\"5\"><Text left=\"0\" top=\"0\" width=\"50\" height=\"5\">Заголовок</Text></ReportTitle>\n";
    struct Case {
        const char *what;
        QByteArray xml;
        const char *line, *problem;
    };
    const Case cases[] = {
        {"not well formed", "<Report name=\"x\">\n<ReportTitle height=\"5\">\n</Report>\n", "строка 3", ""},
        {"a data set the report lacks",
         head + "<MasterData dataSet=\"frxNoSuchSet\" height=\"5\">\n<Text left=\"0\" top=\"0\" width=\"50\" height=\"5\">x</Text>\n</MasterData></Report>\n",
         "строка 3", "frxNoSuchSet"},
        {"a field the data set lacks",
         head + "<MasterData dataSet=\"frxDSetDepReport\" height=\"5\">\n<Text left=\"0\" top=\"0\" width=\"50\" height=\"5\">[frxDSetDepReport.NO_FIELD]</Text>\n</MasterData></Report>\n",
         "строка 4", "NO_FIELD"},
        {"an element the engine does not know",
         head + "<MasterData dataSet=\"frxDSetDepReport\" height=\"5\">\n<Picture left=\"0\" top=\"0\" width=\"50\" height=\"5\"/>\n</MasterData></Report>\n",
         "строка 4", "Picture"},
    };
    const QString pdf = dir->File("broken.pdf");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Truncate replaces the previous case's template fully, so no tail of a longer one stays
        // after a shorter write.
        QFile t(place.File("Report/Department.xml"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write(c.xml);
        t.close();
        QProcess p;
        p.start(place.File("virmena-db"), {"report", "department", db, "--pdf", pdf});
        p.waitForFinished(120000);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("Шаблон") && err.contains(c.line) && err.contains(c.problem)) << err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        // No file with "broken" in its name may remain, which covers a temporary file named after
        // the target as well as the PDF itself.
        EXPECT_EQ(Listing(dir->Path()).filter("broken").size(), 0) << Listing(dir->Path()).join(' ').toStdString();
    }
    // the shipped template over the same data is fine
    QFile::remove(place.File("Report/Department.xml"));
    // The shipped template comes from Report beside the real tool. Its success through the copied
    // tool shows that the failures above come from the templates, not from the copy.
    ASSERT_TRUE(QFile::copy(QFileInfo(VIRMENA_DB_TOOL).absolutePath() + "/Report/Department.xml", place.File("Report/Department.xml")));
    QProcess p;
    p.start(place.File("virmena-db"), {"report", "department", db, "--pdf", pdf});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);
}

// A termination signal once the data are read (while the pages are laid out and written) stops
// the report: a Russian line, a failure exit code, and no file, whole or partial.
TEST_F(BadInput, TerminationSignalDuringALongReportStopsItAndLeavesNoFile)
{
    // The large demo database keeps the page layout busy long enough for a signal to arrive while
    // the file is being written.
    const QString big = dir->File("large.fdb");
    ASSERT_EQ(Tool({"demo", big, "--size", "large"}).exitCode, 0);
    TempDir out;
    const QString pdf = out.File("list.pdf");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess p;
        p.start(VIRMENA_DB_TOOL, {"report", "tarif", big, "--form", "0", "--pdf", pdf});
        ASSERT_TRUE(p.waitForStarted());
        // the writing has begun once the tool holds its (unnamed) temporary file in the output
        // folder: the database is read by then
        const std::string folder = out.Path().toStdString() + '/';
        // Returns true once any open descriptor of the tool, read through /proc/<pid>/fd, points
        // into the output folder. rfind at position 0 is a prefix test, and the trailing slash
        // keeps a sibling such as a folder named out2 from matching.
        auto writing = [&] {
            std::error_code ec;
            // The error_code overloads make a vanished /proc entry, after the tool has exited, end
            // the scan with false instead of throwing.
            for (const auto &fd : std::filesystem::directory_iterator("/proc/" + std::to_string(p.processId()) + "/fd", ec)) {
                const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
                if (!ec && target.rfind(folder, 0) == 0) return true;
            }
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        while (!writing() && p.state() == QProcess::Running && clock.elapsed() < 120000) QThread::msleep(2);
        // A tool that already finished cannot be interrupted, so the case stops here rather than
        // sending a signal to a reused process id.
        ASSERT_EQ(p.state(), QProcess::Running) << "the report ended before it could be stopped";
        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // A normal exit with code 1 shows the tool handled the signal and exited by itself; a
        // process ended by the signal would report a crash exit instead.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("прервано"))) << err.toStdString();
        // The output folder must be empty: no finished PDF and no temporary file left by the
        // interrupted write.
        EXPECT_TRUE(QDir(out.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(out.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
    }
    QFile::remove(big);
}

} // namespace
