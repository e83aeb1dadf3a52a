#include "platform/EmbeddedEngine.h"
#include "platform/EngineMutexes.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#ifndef VIRMENA_FIREBIRD_CHARSET_MODULE
#define VIRMENA_FIREBIRD_CHARSET_MODULE ""
#endif
#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString EngineConfigText()
{
    // one text for both systems: compiled in here, installed beside the program on Windows
    QFile file(QStringLiteral(":/platform/firebird.conf"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {
bool Fail(QString *error, const QString &text)
{
    if (error) *error = text;
    return false;
}

bool WriteIfDifferent(const QString &path, const QByteArray &content, QString *error)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content) return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return Fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

// A copy counts as current while it has the size of the module and is not older than it.
bool IsCurrentCopy(const QFileInfo &copy, const QFileInfo &module)
{
    return copy.exists() && !copy.isSymLink() && copy.size() == module.size() && copy.lastModified() >= module.lastModified();
}
}

bool MakeEngineRoot(const QString &folder, const QString &charsetModule, QString *error)
{
    const QFileInfo module(charsetModule);
    if (charsetModule.isEmpty() || !module.isFile())
        return Fail(error, QStringLiteral("the engine's character-set module is missing (%1)").arg(charsetModule));
    if (!QDir().mkpath(folder + QStringLiteral("/intl")))
        return Fail(error, QStringLiteral("cannot make %1").arg(folder));
    const QByteArray config = EngineConfigText().toUtf8();
    if (config.isEmpty()) return Fail(error, QStringLiteral("the engine configuration is not in the program"));
    if (!WriteIfDifferent(folder + QStringLiteral("/firebird.conf"), config, error)) return false;

    const QString target = folder + QStringLiteral("/intl/") + module.fileName();
    if (IsCurrentCopy(QFileInfo(target), module)) return true;
    // Copied under a name of this process, then renamed over the old one in one step, so a
    // process starting meanwhile sees either the old module or the new one, never a part.
    const QString part = target + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    std::error_code ec;
    std::filesystem::copy_file(module.absoluteFilePath().toStdString(), part.toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part.toStdString(), target.toStdString(), ec);
    if (ec) {
        QFile::remove(part);
        return Fail(error, QStringLiteral("cannot copy %1 to %2: %3").arg(charsetModule, target, QString::fromStdString(ec.message())));
    }
    return true;
}

LockFolderClaim &LockFolderClaim::operator=(LockFolderClaim &&other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

#ifdef Q_OS_WIN

LockFolderClaim::LockFolderClaim(const QString &, bool *conflict)
{
    // one engine root beside the program, and kernel objects named after it: nothing to tell
    if (conflict) *conflict = false;
}

void LockFolderClaim::Release() {}

EmbeddedEngineSetup PrepareEmbeddedEngine()
{
    // The engine files travel beside the program with a firebird.conf that sets the shared
    // mode (docs/windows.md); the engine takes that folder as its root by itself.
    return {};
}

QStringList ProgramsUsingFile(const QString &)
{
    return {};
}

#else

QString PrivateLockFolder()
{
    // In /tmp, not the home folder: the engine maps its lock files into memory and needs them
    // on a local disk; named by the user alone, so every process of the user finds the same one
    // whatever its environment.
    return QStringLiteral("/tmp/virmena-firebird-%1").arg(getuid());
}

bool MakePrivateFolder(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return Fail(error, QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    // Another user could have made it first in the shared /tmp: the engine's files there steer
    // this process's locks, so only a real folder of ours that nobody else may write is taken.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(error, QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != getuid())
        return Fail(error, QStringLiteral("%1 belongs to another user").arg(path));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return Fail(error, QStringLiteral("%1 may be written by other users").arg(path));
    return true;
}

EmbeddedEngineSetup PrepareEmbeddedEngine()
{
    EmbeddedEngineSetup setup;
    if (qEnvironmentVariable("VIRMENA_SHARED_DATABASE") == QLatin1String("0")) {
        setup.problem = QStringLiteral("the shared mode is turned off (VIRMENA_SHARED_DATABASE=0)");
        return setup;
    }
    if (!qEnvironmentVariableIsEmpty("FIREBIRD")) {
        setup.problem = QStringLiteral("FIREBIRD is set by the user: its configuration is used as it is");
        return setup;
    }
    // In the shared mode our processes meet in the engine's shared memory; without the recovery
    // one killed at the wrong moment would stall the others for good (EngineMutexes.c).
    if (!EngineMutexesRecoverable()) {
        setup.problem = QStringLiteral("the program does not export its engine mutex functions (EngineMutexes.c)");
        return setup;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        setup.problem = QStringLiteral("no cache folder for the engine's root");
        return setup;
    }
    const QString root = cache + QStringLiteral("/virmena/firebird3");
    QString error;
    if (!MakeEngineRoot(root, QString::fromUtf8(VIRMENA_FIREBIRD_CHARSET_MODULE), &error)) {
        // without the root the engine still works, for one process at a time
        setup.problem = error;
        return setup;
    }
    // Every process sharing a file must use one lock folder. Ours, not the engine's /tmp/firebird
    // shared with every Firebird program of the machine: a program there made without the
    // recovery could still leave a mutex locked for good.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = PrivateLockFolder();
        if (!MakePrivateFolder(lock, &error)) {
            setup.problem = error;
            return setup;
        }
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        setup.lockDir = lock;
    }
    qputenv("FIREBIRD", QFile::encodeName(root));
    setup.root = root;
    return setup;
}

namespace {
// Each lock folder reads one byte far beyond any database's end; a process of another folder
// that has the file shows as a lock on another byte of the range. Byte-range locks of the open
// file itself (not of the process), so the engine's own locks and files are left alone.
constexpr off_t ClaimBase = off_t(1) << 40;
constexpr off_t ClaimRange = off_t(1) << 31;

off_t ClaimByte()
{
    QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (folder.isEmpty()) folder = QStringLiteral("/tmp/firebird");  // the engine's own default
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? folder : canonical).toUtf8();
    // FNV-1a: the same number in every process and every build
    quint64 hash = 14695981039346656037ull;
    for (const char c : key) hash = (hash ^ quint8(c)) * 1099511628211ull;
    return ClaimBase + off_t(hash % quint64(ClaimRange));
}

bool OtherLockOn(int fd, off_t start, off_t length)
{
    if (length <= 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}
}

LockFolderClaim::LockFolderClaim(const QString &databaseFile, bool *conflict)
{
    if (conflict) *conflict = false;
    // a server's path ("host:/path") or a file not made yet: nothing to claim here
    if (!QFileInfo(databaseFile).isFile()) return;
    const int fd = ::open(QFile::encodeName(databaseFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // the engine says why it cannot open the file
    const off_t mine = ClaimByte();
    struct flock claim {};
    claim.l_type = F_RDLCK;
    claim.l_whence = SEEK_SET;
    claim.l_start = mine;
    claim.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &claim) != 0) {
        ::close(fd);
        return;
    }
    // claimed first, looked after: of two starting at once each sees the other, none slips by
    if (OtherLockOn(fd, ClaimBase, mine - ClaimBase) || OtherLockOn(fd, mine + 1, ClaimBase + ClaimRange - mine - 1)) {
        ::close(fd);
        if (conflict) *conflict = true;
        return;
    }
    m_fd = fd;
}

void LockFolderClaim::Release()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

QStringList ProgramsUsingFile(const QString &path)
{
    QStringList found;
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty()) return found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number || pid == self) continue;
        // the open files of other users' processes are not shown to us: those stay unnamed
        const QFileInfoList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &fd : fds) {
            if (fd.symLinkTarget() != wanted) continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
            if (name.isEmpty()) name = QStringLiteral("?");
            found << QStringLiteral("%1 (процесс %2)").arg(name, pid);
            break;
        }
    }
    return found;
}

#endif
