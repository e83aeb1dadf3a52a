#include "db/SafeBackupRestore.h"
#include "db/Database.h"
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path FsPath(const QString &file)
{
    return std::filesystem::path(file.toStdU16String());
}

// A name beside `target` (same folder, so that the final rename never crosses a file system)
// that nothing uses yet.
QString TemporaryNameBeside(const QString &target, bool local)
{
    for (;;) {
        const QString name = target + QStringLiteral(".tmp-%1")
                                          .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 10, 16, QChar('0'));
        if (!local || !QFileInfo::exists(name)) return name;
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
    const QFileInfo info(target);
    if ((info.exists() || info.isSymLink()) && (!info.isFile() || info.isSymLink()))
        throw DbError(QStringLiteral("%1 %2 - не обычный файл (папка, устройство или ссылка); укажите другое имя.")
                          .arg(failure, target));
}

} // namespace

QString BackupTargetExistsText(const QString &backupFile)
{
    return QStringLiteral("Сохранение невозможно. Файл копии %1 уже существует.").arg(backupFile);
}

QString RestoreTargetExistsText()
{
    return QStringLiteral("Восстановление невозможно. Файл базы существует.");
}

bool ServiceFileIsLocal(const ServiceParams &server)
{
    QString host = server.server.trimmed();
    if (host.isEmpty()) return true;
    const int slash = host.indexOf('/');  // "host/port"
    if (slash >= 0) host = host.left(slash);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1") || host == QLatin1String("[::1]");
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
    RefuseNonRegularTarget(backupFile, QStringLiteral("Сохранение невозможно."));
    if (!replace && QFileInfo::exists(backupFile)) throw DbError(BackupTargetExistsText(backupFile));
    const QString temporary = TemporaryNameBeside(backupFile, true);
    try {
        service.Backup(databaseFile, temporary, onLine);
        // checked again: the file may have appeared while the backup ran
        if (!replace && QFileInfo::exists(backupFile)) throw DbError(BackupTargetExistsText(backupFile));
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
        try {
            service.Restore(backupFile, temporary, false, onLine);
            if (QFileInfo::exists(databaseFile)) {
                if (!replace) throw DbError(RestoreTargetExistsText());
                EnsureNobodyAttached(server, databaseFile);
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
