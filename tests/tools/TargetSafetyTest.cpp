// What an export, a backup or a script of virmena-db may never do: write over a file it was not
// meant to (a device, a link, a folder, a fifo, a database, its own source), leave salaries
// readable by everyone, report a wrapped amount as a result, hang on a pipe nobody writes to, or
// show an organisation's pay without its entry password.
#include "db/Database.h"
#include "db/SafeBackupRestore.h"
#include "fixtures/OrgMaker.h"
#include "fixtures/SchemaDb.h"
#include "session/EntryPassword.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <gtest/gtest.h>

namespace {

// Result of one tool run: -1 stays when the tool did not exit normally, and -2 marks a run ended
// here for taking too long, so neither can be mistaken for the tool's own exit code; out and err
// hold its output read as UTF-8.
struct ToolResult {
    int exitCode = -1;
    QString out, err;
};

// Runs the tool with the given environment and waits up to two minutes; a stalled run is killed
// and reported as -2 with "timed out" so that the suite goes on instead of hanging.
ToolResult Tool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(VIRMENA_DB_TOOL, args);
    p.waitForStarted();
    // The tool sees end of input at once on its standard input, which is then no terminal, so a
    // command that would ask for something there cannot wait for an answer.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A null pointer means no password at all: the variable is removed first, so a value set in the
// environment the tests were started from never reaches the tool.
QProcessEnvironment WithEntryPassword(const QString *password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VIRMENA_ENTRY_PASSWORD");
    if (password) env.insert("VIRMENA_ENTRY_PASSWORD", *password);
    return env;
}

// What a name is on disk: its kind (without following a link), its mode and, for a regular file, its bytes.
QString Fingerprint(const QString &path)
{
    struct stat st {};
    // lstat describes a link itself instead of what it points to, so a run that wrote through a
    // link, or replaced the link with a file, changes the result; a name that is not there reads
    // "missing".
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
    QString kind = S_ISREG(st.st_mode) ? "file" : S_ISDIR(st.st_mode) ? "dir" : S_ISLNK(st.st_mode) ? "link"
                 : S_ISFIFO(st.st_mode) ? "fifo" : S_ISCHR(st.st_mode) ? "chardev" : "other";
    // The permission bits as four octal digits: mode 0640 adds " 0640", so a run that changed a
    // target's mode without touching its bytes is still caught.
    kind += QStringLiteral(" %1").arg(st.st_mode & 07777, 4, 8, QChar('0'));
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // a database changes its header whenever it is opened: there it is enough that it still is one
        const bool database = bytes.size() > 20 && bytes[0] == 1 && (uchar(bytes[19]) & 0x80);
        // A file taken for a database keeps only that fact, since its header changes whenever it
        // is opened; any other regular file is reduced to a hash of its bytes, and one that cannot
        // be read hashes as empty.
        kind += database ? QStringLiteral(" database") : ' ' + QString::number(qHash(bytes));
    }
    return kind;
}

// stat follows links here, unlike Fingerprint; a name that cannot be stat'ed gives 0, which
// differs from every mode the tests expect.
unsigned ModeOf(const QString &path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

QStringList FilesIn(const QString &dir)
{
    // Hidden and system entries are listed too, so a dotfile, fifo or device node left beside a
    // target counts; sorting by name makes two listings comparable as strings.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

void WriteFile(const QString &path, const QByteArray &bytes, unsigned mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The mode is set after writing because the one a new file gets on open depends on the process
    // umask.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The suite's databases are made once and shared by every test in it, so a test that changes one
// (salaries, the password, the file mode) puts it back before it ends.
class TargetSafety : public ::testing::Test {
protected:
    // Created in SetUpTestSuite and deleted in TearDownTestSuite; all suite files live in it.
    static inline TempDir *dir = nullptr;
    static inline QString db, other;
    static inline int org = 0;
    static inline int64_t emps = 0;

    // Makes the two databases through the tool itself, then adds to the first one a department, a
    // profession, an employee and one assignment of 30000.00 under the top department, the one
    // whose DEP_PARENT is 0.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        db = dir->File("d.fdb");
        other = dir->File("other.fdb");
        ASSERT_EQ(Tool({"create", db, "--org", "Больница"}).exitCode, 0);
        // A second database, used as "another database" among the bad targets.
        ASSERT_EQ(Tool({"create", other, "--org", "Другая"}).exitCode, 0);
        Database d;
        d.Attach(SchemaTempDb::LocalParams(db));
        Transaction tr(d, Transaction::Kind::Write);
        org = QueryValue(tr, "SELECT DEP_ID_INTERNAL FROM DEPARTMENT WHERE DEP_PARENT = 0").toInt();
        const int64_t top = QueryValue(tr, "SELECT DEP_ID FROM DEPARTMENT WHERE DEP_PARENT = 0").toInt64();
        OrgMaker m(tr);
        const int64_t dep = m.Department(org, top, "01", "Терапия");
        const int64_t prof = m.Profession(org, {1, m.Pkg(1, 1, "ПКГ"), "Врач"});
        const int64_t emp = m.Employee(org, {12, "Иванов", "Иван", "Иванович"});
        // The value Assignment returns is used as EMPS_ID in the tests' updates.
        emps = m.Assignment(emp, dep, prof, {"30000.00", 1, 0, 0, 0, 0, QDate(2020, 1, 1)});
        tr.Commit();
        // No connection is kept open between tests; each check attaches on its own and the tool
        // works on a file this process does not hold.
        d.Detach();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // One write transaction per call, committed before returning, so a tool process started
    // afterwards sees the change.
    static void Sql(const QString &sql, const std::map<QString, Value> &params = {})
    {
        Database d;
        d.Attach(SchemaTempDb::LocalParams(db));
        Transaction tr(d, Transaction::Kind::Write);
        ExecSql(tr, sql, params);
        tr.Commit();
        d.Detach();
    }
};

// One target to be refused: what labels failures, path is the name handed to the tool, message is
// the part the refusal must contain.
struct BadTarget {
    const char *what;
    QString path;
    const char *message;  // part of the refusal
};

// The targets nobody meant to write over; made fresh for each command.
std::vector<BadTarget> BadTargets(const TempDir &place, const QString &db, const QString &other)
{
    const QString plain = place.File("plain.txt"), folder = place.File("folder"), fifo = place.File("fifo");
    const QString link = place.File("link.pdf"), dangling = place.File("dangling.pdf"), device = place.File("null-device");
    // The lambda gives WriteFile's assertions a function returning void to leave, which this
    // function, returning a vector, cannot be.
    [&] { WriteFile(plain, "keep me", 0600); }();
    QDir().mkpath(folder);
    mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // link.pdf points at plain.txt, so a tool following it would write over "keep me".
    QFile::link(plain, link);
    // The dangling link points to a name that does not exist, so writing through it would create a
    // file elsewhere.
    QFile::link(place.File("nowhere"), dangling);
    // The second entry names the same file by another spelling: /t/d.fdb becomes /t/./../t/d.fdb,
    // so the tool must compare resolved files, not strings.
    std::vector<BadTarget> t = {
        {"the database read", db, "файл базы данных"},
        {"the database spelled another way",
         QFileInfo(db).absolutePath() + "/./../" + QFileInfo(QFileInfo(db).absolutePath()).fileName() + "/" + QFileInfo(db).fileName(),
         "файл базы данных"},
        {"another database", other, "файл базы данных"},
        {"a folder", folder, "не обычный файл"},
        {"a fifo", fifo, "не обычный файл"},
        {"a link to a file", link, "не обычный файл"},
        {"a link to nothing", dangling, "не обычный файл"},
    };
    // a device node of one's own (as the null device), where the system lets us make one
    if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        t.push_back({"a device", device, "не обычный файл"});
    // Seven targets, or eight when mknod was allowed to make the device node.
    return t;
}

TEST_F(TargetSafety, ReportExportRefusesEveryTargetItWasNotMeantToOverwrite)
{
    TempDir place;
    const auto targets = BadTargets(place, db, other);
    for (const char *option : {"--pdf", "--xlsx"}) {
        for (const BadTarget &t : targets) {
            // Captured anew for each target, so an earlier failing run does not shift the next
            // comparison.
            const QString before = Fingerprint(t.path), dbBefore = Fingerprint(db), placeBefore = FilesIn(place.Path()).join(',');
            // --replace allows an existing regular file, never these
            const ToolResult r = Tool({"report", "tarif", db, "--org", QString::number(org), "--date", "2024-01-01", "--form", "0",
                                       option, t.path, "--replace"});
            const std::string what = std::string(option) + " onto " + t.what;
            EXPECT_EQ(r.exitCode, 1) << what << "\n" << r.out.toStdString() << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(t.message))) << what << "\n" << r.err.toStdString();
            EXPECT_EQ(Fingerprint(t.path), before) << what;
            EXPECT_EQ(Fingerprint(db), dbBefore) << what;
            // A changed listing means the run left something behind, such as a temporary file,
            // even though it refused the target.
            EXPECT_EQ(FilesIn(place.Path()).join(','), placeBefore) << what << ": something left beside the target";
        }
    }
    // an existing regular file only with --replace, in the wording of backup
    const QString plain = place.File("plain.txt");
    const QString before = Fingerprint(plain);
    // Without --replace even a plain existing file is refused and left as it was.
    const ToolResult r = Tool({"report", "department", db, "--pdf", plain});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("уже существует. Чтобы заменить его, укажите --replace.")) << r.err.toStdString();
    EXPECT_EQ(Fingerprint(plain), before);
}

TEST_F(TargetSafety, ReportFilesAreTheOwnersAloneAndAReplacedFileKeepsItsMode)
{
    TempDir place;
    for (const char *option : {"--pdf", "--xlsx"}) {
        const QString fresh = place.File(QString("fresh") + option), kept = place.File(QString("kept") + option);
        ASSERT_EQ(Tool({"report", "tarif", db, "--org", QString::number(org), "--date", "2024-01-01", "--form", "0", option, fresh})
                      .exitCode,
                  0);
        // A new report is readable by its owner alone whatever the umask.
        EXPECT_EQ(ModeOf(fresh), 0600u) << option;
        WriteFile(kept, "old", 0640);
        ASSERT_EQ(Tool({"report", "tarif", db, "--org", QString::number(org), "--date", "2024-01-01", "--form", "0", option, kept,
                        "--replace"})
                      .exitCode,
                  0);
        EXPECT_EQ(ModeOf(kept), 0640u) << option;
        // The old three-byte content has been replaced by a real report while the 0640 mode stays.
        EXPECT_GT(QFileInfo(kept).size(), 100) << option;
    }
    // Exactly the four outputs, with no temporary left; names are "fresh"/"kept" joined with the
    // option, as in "fresh--pdf".
    EXPECT_EQ(FilesIn(place.Path()), QStringList({"fresh--pdf", "fresh--xlsx", "kept--pdf", "kept--xlsx"}));
}

TEST_F(TargetSafety, BackupRefusesItsOwnDatabaseAnyDatabaseAndEveryNonRegularTarget)
{
    TempDir place;
    for (const BadTarget &t : BadTargets(place, db, other)) {
        const QString before = Fingerprint(t.path), dbBefore = Fingerprint(db);
        const ToolResult r = Tool({"backup", db, t.path, "--replace"});
        EXPECT_EQ(r.exitCode, 1) << t.what << "\n" << r.out.toStdString() << r.err.toStdString();
        // Both spellings of the suite's own database expect the refusal naming the database being
        // saved; every other target expects its own message.
        const bool self = QString(t.what).startsWith("the database");
        EXPECT_TRUE(r.err.contains(self ? QStringLiteral("это сама сохраняемая база") : QString::fromUtf8(t.message)))
            << t.what << "\n" << r.err.toStdString();
        EXPECT_EQ(Fingerprint(t.path), before) << t.what;
        EXPECT_EQ(Fingerprint(db), dbBefore) << t.what;
    }
    // Temporaries would sit beside the databases, which are in the suite folder, so that is where
    // leftovers are looked for.
    EXPECT_TRUE(FilesIn(dir->Path()).filter(".tmp-").isEmpty()) << FilesIn(dir->Path()).join(' ').toStdString();
}

TEST_F(TargetSafety, BackupsAreTheOwnersAloneOrTheGroupsWhenTheDatabaseIs)
{
    TempDir place;
    // The backup grants the owner read and write, and the group read only, and only when the
    // database grants the group any access: 0644 and 0660 both give 0640; others never get access.
    struct Case { unsigned dbMode, backupMode; } cases[] = {{0600, 0600}, {0644, 0640}, {0660, 0640}};
    const unsigned original = ModeOf(db);
    for (const Case &c : cases) {
        ASSERT_EQ(chmod(QFile::encodeName(db).constData(), c.dbMode), 0);
        // The database's mode in octal names each copy, as copy644.fbk.
        const QString fbk = place.File(QString("copy%1.fbk").arg(c.dbMode, 0, 8));
        const ToolResult r = Tool({"backup", db, fbk});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ModeOf(fbk), c.backupMode) << std::oct << c.dbMode;
        // a restore's temporary and result likewise: a new database is its owner's alone
        const QString restored = place.File(QString("restored%1.fdb").arg(c.dbMode, 0, 8));
        ASSERT_EQ(Tool({"restore", fbk, restored}).exitCode, 0);
        // A restored database is 0600 in every case, whatever the mode of the database the backup
        // came from.
        EXPECT_EQ(ModeOf(restored), 0600u);
    }
    // Put back because the database is shared by the whole suite.
    chmod(QFile::encodeName(db).constData(), original);
}

TEST_F(TargetSafety, TemporaryOfAKilledRunIsRemovedByTheNextRunOfThatTarget)
{
    TempDir place;
    // a process that has ended: its number names the temporaries it left
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished());
    // When processId() gives 0 for the finished process, 999999 stands in as the number in the
    // temporaries' names.
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    const QString fbk = place.File("x.fbk"), restored = place.File("x.fdb");
    const QString leftFbk = fbk + QString(".tmp-%1-00c0ffee00").arg(deadPid);
    const QString leftDb = restored + QString(".tmp-%1-00c0ffee01").arg(deadPid);
    // Named after this running test process, so it belongs to a run still at work and must
    // survive.
    const QString live = fbk + QString(".tmp-%1-00c0ffee02").arg(QCoreApplication::applicationPid());
    // Does not follow the temporary naming pattern, so no run may take it for its own.
    const QString stranger = fbk + ".tmp-notes";
    for (const QString &f : {leftFbk, leftDb, live, stranger}) WriteFile(f, QByteArray(4096, 'x'), 0600);

    const ToolResult b = Tool({"backup", db, fbk});
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    // Backup removes only the temporary of its own target; leftDb belongs to x.fdb and waits for
    // the restore.
    EXPECT_TRUE(b.out.contains("Удалён временный файл прерванной операции: " + leftFbk)) << b.out.toStdString();
    const ToolResult r = Tool({"restore", fbk, restored});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Удалён временный файл прерванной операции: " + leftDb)) << r.out.toStdString();
    // a run still at work and a file of another name stay
    EXPECT_EQ(FilesIn(place.Path()),
              QStringList({"x.fbk", QFileInfo(live).fileName(), "x.fbk.tmp-notes", "x.fdb"}));
}

// The database's full path in UTF-8 is kept at 256 bytes or more, the size the header's one-byte
// length cannot hold (see the next test).
TEST_F(TargetSafety, DatabaseWithANameTooLongForItsBackupIsRefusedBeforeStarting)
{
    TempDir place;
    // folders of Cyrillic names: two bytes a letter, about 300 bytes in all
    QString deep = place.Path();
    // Three folders of 50 two-byte letters: 300 bytes before the rest of the path.
    for (int i = 0; i < 3; ++i) deep += '/' + QString(50, QChar(0x0431));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longDb = deep + "/база.fdb";
    ASSERT_TRUE(QFile::copy(db, longDb));
    ASSERT_GE(longDb.toUtf8().size(), 256);
    const QString fbk = place.File("long.fbk");
    const ToolResult r = Tool({"backup", longDb, fbk});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("нельзя будет восстановить")) << r.err.toStdString();
    // Refused before starting: neither the backup nor a temporary of it exists.
    EXPECT_FALSE(QFileInfo::exists(fbk));
    EXPECT_TRUE(FilesIn(place.Path()).filter(".tmp-").isEmpty());
}

// A copy is called done only when its start (the database description) and its end are there.
TEST_F(TargetSafety, BackupIsCheckedWholeBeforeItIsCalledDone)
{
    TempDir place;
    const QString fbk = place.File("whole.fbk");
    ASSERT_EQ(Tool({"backup", db, fbk}).exitCode, 0);
    QFile f(fbk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    QString why;
    EXPECT_TRUE(BackupFileLooksComplete(fbk, &why)) << why.toStdString();

    // the database name in the header written with a length one byte cannot hold (as the server
    // does for 256 bytes or more): the description is not where a restore looks for it
    const QByteArray name = QFileInfo(db).absoluteFilePath().toUtf8();
    // The name must be found after at least two bytes, so the byte before it (its length) can be
    // rewritten.
    const qsizetype at = whole.indexOf(name);
    ASSERT_GT(at, 1);
    QByteArray misnamed = whole;
    // The length is made four short: a name of 40 bytes is recorded as 36, so the reader ends
    // inside the name and takes its tail for the description.
    misnamed[at - 1] = char(name.size() - 4);
    // and a copy cut short
    const QByteArray cut = whole.left(whole.size() / 2);
    // Each damaged form must be refused with a reason; the empty file checks a copy with no start
    // at all.
    for (const auto &[what, bytes] : {std::pair{"misnamed", misnamed}, {"cut", cut}, {"empty", QByteArray()}}) {
        const QString bad = place.File(QString::fromLatin1(what) + ".fbk");
        WriteFile(bad, bytes, 0600);
        EXPECT_FALSE(BackupFileLooksComplete(bad, &why)) << what;
        EXPECT_FALSE(why.isEmpty()) << what;
    }
}

TEST_F(TargetSafety, ScriptFromAFifoNobodyWritesToEndsAtOnceOnASignal)
{
    TempDir place;
    const QString fifo = place.File("script.sql");
    // Opening a fifo for reading blocks until a writer opens it, so the tool waits as long as
    // nobody writes.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const int sig : {SIGTERM, SIGINT}) {
        QProcess p;
        p.start(VIRMENA_DB_TOOL, {"script", db, fifo});
        ASSERT_TRUE(p.waitForStarted());
        QThread::msleep(1500);  // well inside the wait for a writer
        ASSERT_EQ(p.state(), QProcess::Running);
        QElapsedTimer t;
        t.start();
        kill(pid_t(p.processId()), sig);
        const bool ended = p.waitForFinished(10000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_TRUE(ended) << "signal " << sig << " did not end the wait";
        EXPECT_LT(t.elapsed(), 5000) << sig;
        // A normal exit with a nonzero code shows the tool handled the signal and ended itself
        // instead of being killed by it.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_NE(p.exitCode(), 0) << sig;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains("Выполнение прервано")) << err.toStdString();
    }
    // nothing was logged: the database was never opened
    Database d;
    // SCRIPTFULFIL shows no run of script.sql, as the open of the fifo never got as far as the
    // database.
    d.Attach(SchemaTempDb::LocalParams(db));
    Transaction tr(d, Transaction::Kind::Read);
    EXPECT_EQ(QueryValue(tr, "SELECT COUNT(*) FROM SCRIPTFULFIL WHERE SCR_SCRIPTNAME CONTAINING 'script.sql'").toInt(), 0);
    tr.Commit();
    d.Detach();
}

// A salary or share beyond the range of Money: exit 1 naming the employee, the post and the
// figure, no output and no file, never a wrapped number.
TEST_F(TargetSafety, MoneyOutOfRangeIsAnErrorNamingWhoseAndWhichFigure)
{
    // The third case sets the salary below the first case's and turns on the increase whose
    // percentage is set to 25 below, so the figure out of range is the pay at rate, not the
    // salary.
    struct Case { const char *what, *sql, *field; } cases[] = {
        {"salary of 10^15", "UPDATE EMPSTAF SET EMPS_RATE = 1000000000000000 WHERE EMPS_ID = :K", "оклад"},
        {"share of 10^12", "UPDATE EMPSTAF SET EMPS_QUANTRATE = 1e12 WHERE EMPS_ID = :K", "оплата по ставке"},
        {"salary at the top with a rural increase", "UPDATE EMPSTAF SET EMPS_RATE = 900000000000000, EMPS_GRADE_COUNTRY = 1 "
                                                    "WHERE EMPS_ID = :K", "оплата по ставке"},
    };
    Sql("UPDATE CORPORATE SET CORP_PERCENTCOUNTRY = 25");
    TempDir place;
    for (const Case &c : cases) {
        // Each case starts from the normal assignment, so one case's values never add to the next
        // one's.
        Sql("UPDATE EMPSTAF SET EMPS_RATE = 30000, EMPS_QUANTRATE = 1, EMPS_GRADE_COUNTRY = 0 WHERE EMPS_ID = :K", {{"K", emps}});
        Sql(QString::fromUtf8(c.sql), {{"K", emps}});
        const ToolResult pay = Tool({"pay", db, "--org", QString::number(org), "--date", "2024-01-01"});
        EXPECT_EQ(pay.exitCode, 1) << c.what << "\n" << pay.out.toStdString();
        // Nothing goes to standard output when a figure is out of range; the whole message is on
        // the error stream.
        EXPECT_TRUE(pay.out.isEmpty()) << c.what << "\n" << pay.out.toStdString();
        for (const QString &part : {QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Врач"), QString::fromUtf8(c.field)})
            EXPECT_TRUE(pay.err.contains(part)) << c.what << ": " << part.toStdString() << "\n" << pay.err.toStdString();
        for (const char *option : {"--pdf", "--xlsx"}) {
            const QString out = place.File(QString("list") + option);
            const ToolResult r = Tool({"report", "tarif", db, "--org", QString::number(org), "--date", "2024-01-01", "--form", "0",
                                       option, out});
            EXPECT_EQ(r.exitCode, 1) << c.what << option;
            EXPECT_TRUE(r.err.contains("Иванов Иван Иванович")) << c.what << "\n" << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out)) << c.what << option;
        }
    }
    // Restored for the other tests sharing the database.
    Sql("UPDATE EMPSTAF SET EMPS_RATE = 30000, EMPS_QUANTRATE = 1, EMPS_GRADE_COUNTRY = 0 WHERE EMPS_ID = :K", {{"K", emps}});
    EXPECT_TRUE(FilesIn(place.Path()).isEmpty());
}

TEST_F(TargetSafety, EntryPasswordGuardsPayAndReportsAndTheOldFormIsReplacedOnItsFirstUse)
{
    const QString right = "ivanovka", wrong = "petrovka";
    const QStringList pay = {"pay", db, "--org", QString::number(org), "--date", "2024-01-01"};
    TempDir place;
    const QString pdf = place.File("list.pdf");
    const QStringList report = {"report", "tarif", db, "--org", QString::number(org), "--date", "2024-01-01", "--form", "0", "--pdf", pdf};
    // Runs twice: once with the hashed form stored, once with the earlier readable form, which
    // must be replaced on the first good entry.
    for (const bool oldForm : {false, true}) {
        Sql("UPDATE DEPARTMENT SET DEP_PASSWORD = :P WHERE DEP_PARENT = 0",
            {{"P", oldForm ? EncodeEntryPasswordOldForm(right) : HashEntryPassword(right)}});
        for (const QStringList &args : {pay, report}) {
            // No password and no terminal to ask on: exit 2 and a message naming the variable to
            // set.
            const ToolResult none = Tool(args, WithEntryPassword(nullptr));  // standard input is no terminal here
            EXPECT_EQ(none.exitCode, 2) << args[0].toStdString() << none.out.toStdString();
            EXPECT_TRUE(none.err.contains("VIRMENA_ENTRY_PASSWORD")) << none.err.toStdString();
            EXPECT_TRUE(none.out.isEmpty());
            const ToolResult bad = Tool(args, WithEntryPassword(&wrong));
            EXPECT_EQ(bad.exitCode, 1) << args[0].toStdString();
            EXPECT_TRUE(bad.err.contains("неверный")) << bad.err.toStdString();
            EXPECT_TRUE(bad.out.isEmpty());
            // Neither the missing nor the wrong password lets the report create its file.
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
        const ToolResult ok = Tool(pay, WithEntryPassword(&right));
        EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
        // The pay listing was printed, its header naming EMPS_ID.
        EXPECT_TRUE(ok.out.contains("EMPS_ID"));
        // the readable earlier form is gone after that first good entry; the password still opens
        Database d;
        d.Attach(SchemaTempDb::LocalParams(db));
        Transaction tr(d, Transaction::Kind::Read);
        const QString stored = QueryValue(tr, "SELECT DEP_PASSWORD FROM DEPARTMENT WHERE DEP_PARENT = 0").toString();
        tr.Commit();
        d.Detach();
        // After the good entry the stored value is in hashed form even in the round that started
        // with the old form, and the same password still verifies against it.
        EXPECT_TRUE(IsHashedEntryPassword(stored)) << stored.toStdString();
        EXPECT_TRUE(VerifyEntryPassword(right, stored));
        EXPECT_EQ(Tool(report, WithEntryPassword(&right)).exitCode, 0);
        // Removed so the next round's check that no file appears tests that round.
        QFile::remove(pdf);
    }
    Sql("UPDATE DEPARTMENT SET DEP_PASSWORD = NULL WHERE DEP_PARENT = 0");
    // With the password cleared, pay runs without any password.
    EXPECT_EQ(Tool(pay, WithEntryPassword(nullptr)).exitCode, 0);
}

TEST_F(TargetSafety, AllowanceWithoutAKindIsNamedByPay)
{
    // An allowance row whose STIM_ID is NULL, for the single assignment.
    Sql("INSERT INTO EMPSSTIMULATE (EMPSS_ID, EMP_ID, EMPS_ID, STIM_ID, STIM_SUM) "
        "SELECT GEN_ID(GEN_EMPSSTIMULATE, 1), EMP_ID, EMPS_ID, NULL, 1000 FROM EMPSTAF WHERE EMPS_ID = :K",
        {{"K", emps}});
    const ToolResult r = Tool({"pay", db, "--org", QString::number(org), "--date", "2024-01-01"});
    // Removed before the checks, so the shared database is restored whatever they find.
    Sql("DELETE FROM EMPSSTIMULATE WHERE STIM_ID IS NULL");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Pay still succeeds, but warns on the error stream naming the employee and the post.
    EXPECT_TRUE(r.err.contains("Предупреждение: Доплаты без вида")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Иванов Иван Иванович") && r.err.contains("Врач")) << r.err.toStdString();
}

} // namespace
