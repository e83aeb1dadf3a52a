#include "db/SafeBackupRestore.h"
#include "db/Database.h"
#include "platform/OutputFile.h"
#include "platform/ProcessFiles.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>
#include <system_error>

namespace {

std::filesystem::path FsPath(const QString &file)
{
    return std::filesystem::path(file.toStdU16String());
}

// A name beside `target` (same folder, so that the final rename never crosses a file system)
// that nothing uses yet: "<target>.tmp-<process>-<random>". The process number lets the next
// backup or restore of that target tell a temporary of a run that was killed from one in work.
QString TemporaryNameBeside(const QString &target, bool local)
{
    for (;;) {
        const QString name = target + QStringLiteral(".tmp-%1-%2")
                                          .arg(CurrentProcessId())
                                          .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 10, 16, QChar('0'));
        if (!local || !QFileInfo::exists(name)) return name;
    }
}

// Removes what a killed backup or restore of `target` left beside it, and says so.
void RemoveAbandonedTemporaries(const QString &target, const ServiceManager::LineHandler &onLine)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString rest = name.mid(prefix.size());
        const int dash = rest.indexOf(QLatin1Char('-'));
        bool ok = false;
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
        if (!ok || ProcessRunning(pid)) continue;  // another name, or a run still at work
        const QString path = dir.filePath(name);
        if (QFile::remove(path) && onLine)
            onLine(QStringLiteral("Удалён временный файл прерванной операции: %1").arg(QDir::toNativeSeparators(path)));
    }
}

void RemoveQuietly(const QString &file)
{
    std::error_code ec;
    std::filesystem::remove(FsPath(file), ec);
}

// Puts `from` in the place of `to` in one step: the old file stays whole until the new one is there.
void ReplaceFile(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec)
        throw DbError(QStringLiteral("Не удалось заменить файл %1: %2").arg(to, QString::fromLocal8Bit(ec.message().c_str())));
}

ConnectionParams DatabaseOn(const ServiceParams &server, const QString &file)
{
    ConnectionParams p;
    p.databaseName = server.server.trimmed().isEmpty() ? file
                                                      : BuildDatabaseName(server.protocol == 0 ? 3 : server.protocol,
                                                                          server.server.trimmed(), file);
    p.userName = server.userName;
    p.password = server.password;
    return p;
}

// Refuses to replace a database somebody works in: their later work would go into the file
// that is being replaced and be lost. A file that is no database at all may be replaced; one
// another process holds locked may not.
void EnsureNobodyAttached(const ServiceParams &server, const QString &databaseFile)
{
    Database db;
    try {
        db.Attach(DatabaseOn(server, databaseFile));
    } catch (const DbError &e) {
        if (e.text().contains(QLatin1String("lock"), Qt::CaseInsensitive))
            throw DbError(QStringLiteral("База %1 открыта другой программой; замена невозможна, пока с ней работают.\n%2")
                              .arg(databaseFile, e.text()));
        return;  // not a database: nothing to protect beyond the file itself, which replace allows
    }
    int64_t others = 0;
    {
        Transaction tr(db, Transaction::Kind::Read);
        others = QueryValue(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                               "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
                     .toInt64();
        tr.Commit();
    }
    db.Detach();
    if (others > 0)
        throw DbError(QStringLiteral("С базой %1 работают другие пользователи (подключений: %2); замена невозможна.")
                          .arg(databaseFile).arg(others));
}

// A rename over a device or a folder would destroy it (a backup "onto /dev/full" must not leave
// a regular file in the device's place): only a regular file is ever replaced.
void RefuseNonRegularTarget(const QString &target, const QString &failure)
{
    if (IsNonRegularTarget(target)) throw DbError(NonRegularTargetText(failure, target));
}

// The server writes the database name into the backup with a one-byte length: a backup of a
// database whose full name is 256 bytes or longer is written without complaint and can never
// be restored.
constexpr int MaxBackupDatabaseName = 255;

// The database as the engine names it: the full path, links resolved.
QString FullDatabasePath(const QString &databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Backups hold every salary: readable by their owner only, or by the group as well when the
// database itself is shared with a group.
bool GroupReadsDatabase(const QString &databaseFile)
{
    return QFileInfo(databaseFile).permissions().testFlag(QFileDevice::ReadGroup);
}

void MakePrivate(const QString &file, bool groupRead)
{
    QFile::setPermissions(file, groupRead ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

bool BackupFileLooksComplete(const QString &file, QString *why)
{
    auto fail = [why](const QString &text) {
        if (why) *why = text;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("файл копии не читается: ") + f.errorString());
    // the records the check reads: the program's attributes (0), the physical database (14),
    // the database description (1) and the end of the copy (10)
    constexpr unsigned char RecBurp = 0, RecDatabase = 1, RecEnd = 10, RecPhysicalDb = 14;
    const QByteArray head = f.read(4096);
    const auto *p = reinterpret_cast<const unsigned char *>(head.constData());
    const qsizetype n = head.size();
    qsizetype at = 0;
    // a record of attributes: type, one byte of length, the value; type 0 ends it
    auto skipAttributes = [&]() {
        while (at < n) {
            const unsigned char type = p[at++];
            if (type == 0) return true;
            if (at >= n) return false;
            at += 1 + qsizetype(p[at]);
        }
        return false;
    };
    if (n < 2 || p[at++] != RecBurp || !skipAttributes())
        return fail(QStringLiteral("нет заголовка резервной копии"));
    if (at < n && p[at] == RecPhysicalDb) {
        ++at;
        if (!skipAttributes()) return fail(QStringLiteral("заголовок резервной копии повреждён"));
    }
    // a name the server wrote with a wrong length (256 bytes or more) puts the reading off here
    if (at >= n || p[at] != RecDatabase) return fail(QStringLiteral("нет описания базы данных в начале копии"));

    // the end: the last byte that is not the zeros filling the last block is the end record
    const qint64 size = f.size();
    qint64 pos = size;
    while (pos > 0) {
        const qint64 chunk = std::min<qint64>(pos, 65536);
        f.seek(pos - chunk);
        const QByteArray tail = f.read(chunk);
        if (tail.size() != chunk) return fail(QStringLiteral("файл копии не читается"));
        for (qsizetype i = tail.size() - 1; i >= 0; --i)
            if (tail[i] != 0)
                return tail[i] == char(RecEnd) ? true : fail(QStringLiteral("копия не дописана до конца"));
        pos -= chunk;
    }
    return fail(QStringLiteral("копия пуста"));
}

QString BackupTargetExistsText(const QString &backupFile)
{
    return QStringLiteral("Сохранение невозможно. Файл копии %1 уже существует.").arg(backupFile);
}

QString RestoreTargetExistsText()
{
    return QStringLiteral("Восстановление невозможно. Файл базы существует.");
}

namespace {
// An IPv4 address in any spelling the system's resolver takes ("127.1", "0x7f.0.0.1",
// "2130706433"): one to four parts, decimal, octal or hexadecimal, the last part filling the rest.
std::optional<quint32> ShortIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4) return std::nullopt;
    std::vector<quint64> v;
    for (const QString &p : parts) {
        bool ok = false;
        quint64 x = 0;
        if (p.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) x = p.mid(2).toULongLong(&ok, 16);
        else if (p.size() > 1 && p.startsWith(QLatin1Char('0'))) x = p.toULongLong(&ok, 8);
        else x = p.toULongLong(&ok, 10);
        if (!ok || p.isEmpty()) return std::nullopt;
        v.push_back(x);
    }
    quint64 addr = 0;
    const size_t n = v.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (v[i] > 255) return std::nullopt;
        addr |= v[i] << (24 - 8 * i);
    }
    const quint64 lastMax = (n == 1) ? 0xFFFFFFFFull : (1ull << (8 * (4 - (n - 1)))) - 1;
    if (v[n - 1] > lastMax) return std::nullopt;
    return quint32(addr | v[n - 1]);
}
}

bool ServiceFileIsLocal(const ServiceParams &server)
{
    QString host = server.server.trimmed();
    if (host.isEmpty()) return true;
    const int slash = host.lastIndexOf('/');  // "host/port"
    if (slash >= 0) host = host.left(slash);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (const auto v4 = ShortIpv4(host)) return (*v4 >> 24) == 127;
    QString bare = host.toLower();
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) bare = bare.mid(1, bare.size() - 2);
    if (bare.startsWith(QLatin1String("::ffff:"))) {
        const auto mapped = ShortIpv4(bare.mid(7));
        return mapped && (*mapped >> 24) == 127;
    }
    return bare == QLatin1String("::1") || bare == QLatin1String("0:0:0:0:0:0:0:1");
}

QString BackupTargetProblem(const ServiceParams &server, const QString &databaseFile, const QString &backupFile, bool replace)
{
    const QString failure = QStringLiteral("Сохранение невозможно.");
    if (!ServiceFileIsLocal(server)) return QString();  // the server's files cannot be looked at from here
    if (!replace && QFileInfo::exists(backupFile)) return BackupTargetExistsText(backupFile);
    if (IsSameFile(databaseFile, backupFile))
        return QStringLiteral("%1 Файл копии %2 - это сама сохраняемая база; укажите другое имя.").arg(failure, backupFile);
    if (IsNonRegularTarget(backupFile)) return NonRegularTargetText(failure, backupFile);
    if (IsDatabaseFile(backupFile)) return DatabaseTargetText(failure, backupFile);
    const QByteArray name = FullDatabasePath(databaseFile).toUtf8();
    if (name.size() > MaxBackupDatabaseName)
        return QStringLiteral("%1 Полное имя файла базы занимает %2 байт, а сервер сохраняет в копии не больше %3: "
                              "такую копию нельзя будет восстановить. Перенесите базу в папку с более коротким путём "
                              "или переименуйте её.")
            .arg(failure).arg(name.size()).arg(MaxBackupDatabaseName);
    return QString();
}

void BackupDatabaseSafely(const ServiceParams &server, const QString &databaseFile, const QString &backupFile,
                          bool replace, const ServiceManager::LineHandler &onLine)
{
    ServiceManager service(server);
    if (!ServiceFileIsLocal(server)) {
        // The server writes its own file system; nothing here can look at it.
        service.Backup(databaseFile, backupFile, onLine);
        return;
    }
    const QString problem = BackupTargetProblem(server, databaseFile, backupFile, replace);
    if (!problem.isEmpty()) throw DbError(problem);
    RemoveAbandonedTemporaries(backupFile, onLine);
    const bool groupRead = GroupReadsDatabase(databaseFile);
    const QString temporary = TemporaryNameBeside(backupFile, true);
    try {
        {
            PrivateFileCreation privateFiles(groupRead);
            service.Backup(databaseFile, temporary, onLine);
        }
        MakePrivate(temporary, groupRead);  // a server process made it with its own mode
        // "done" only for a copy a restore can read: its description first, its end last
        QString why;
        if (!BackupFileLooksComplete(temporary, &why))
            throw DbError(QStringLiteral("Резервная копия неполна или не читается (%1); файл %2 не изменён.").arg(why, backupFile));
        // checked again: the file may have appeared while the backup ran
        const QString late = BackupTargetProblem(server, databaseFile, backupFile, replace);
        if (!late.isEmpty()) throw DbError(late);
        ReplaceFile(temporary, backupFile);
    } catch (...) {
        RemoveQuietly(temporary);
        throw;
    }
}

void RestoreDatabaseSafely(const ServiceParams &server, const QString &backupFile, const QString &databaseFile,
                           bool replace, const ServiceManager::LineHandler &onLine)
{
    ServiceManager service(server);
    const bool local = ServiceFileIsLocal(server);
    if (local) RefuseNonRegularTarget(databaseFile, QStringLiteral("Восстановление невозможно."));
    if (local && !replace && QFileInfo::exists(databaseFile)) throw DbError(RestoreTargetExistsText());

    const QString temporary = TemporaryNameBeside(databaseFile, local);
    if (local) {
        RemoveAbandonedTemporaries(databaseFile, onLine);
        // the restored database keeps the rights of the one it replaces; a new one is its owner's
        const bool existed = QFileInfo::exists(databaseFile);
        const QFileDevice::Permissions keep = QFileInfo(databaseFile).permissions();
        try {
            {
                PrivateFileCreation privateFiles(existed && keep.testFlag(QFileDevice::ReadGroup));
                service.Restore(backupFile, temporary, false, onLine);
            }
            if (QFileInfo::exists(databaseFile)) {
                if (!replace) throw DbError(RestoreTargetExistsText());
                EnsureNobodyAttached(server, databaseFile);
                QFile::setPermissions(temporary, QFileInfo(databaseFile).permissions());
            } else {
                MakePrivate(temporary, false);
            }
            ReplaceFile(temporary, databaseFile);
        } catch (...) {
            RemoveQuietly(temporary);
            throw;
        }
        return;
    }

    if (!replace) {
        service.Restore(backupFile, databaseFile, false, onLine);  // the server refuses an existing file
        return;
    }
    // Prove the backup whole on the server before its target is touched.
    try {
        service.Restore(backupFile, temporary, false, onLine);
    } catch (...) {
        try {
            Database db;
            db.Attach(DatabaseOn(server, temporary));
            db.Drop();
        } catch (const DbError &) {
        }
        throw;
    }
    {
        Database db;
        db.Attach(DatabaseOn(server, temporary));
        db.Drop();
    }
    EnsureNobodyAttached(server, databaseFile);
    service.Restore(backupFile, databaseFile, true, onLine);
}
