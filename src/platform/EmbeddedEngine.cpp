#include "platform/EmbeddedEngine.h"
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
#ifndef VIRMENA_FIREBIRD_LOCK_DEFAULT
#define VIRMENA_FIREBIRD_LOCK_DEFAULT "/tmp/firebird"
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

QString ChooseLockFolder(const QString &userSetting, const QString &engineDefault, const QString &fallback)
{
    if (!userSetting.isEmpty()) return {};
    const QFileInfo def(engineDefault);
    // The engine makes its folder when it is missing; one made group-only by the server
    // package takes no files of ours, and the engine would then fail on every attach.
    if (!def.exists() || (def.isDir() && def.isWritable() && def.isExecutable())) return {};
    return fallback;
}

#ifdef Q_OS_WIN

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

EmbeddedEngineSetup PrepareEmbeddedEngine()
{
    EmbeddedEngineSetup setup;
    // Off unless asked for: in the shared mode every process on the machine meets in the
    // engine's shared memory, and one that dies while holding its user-mapping mutex (seen
    // under parallel test runs) leaves every later attach of the others waiting for ever.
    if (qEnvironmentVariable("VIRMENA_SHARED_DATABASE") != QLatin1String("1")) {
        setup.problem = QStringLiteral("the shared mode is off (VIRMENA_SHARED_DATABASE=1 turns it on)");
        return setup;
    }
    if (!qEnvironmentVariableIsEmpty("FIREBIRD")) {
        setup.problem = QStringLiteral("FIREBIRD is set by the user: its configuration is used as it is");
        return setup;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        setup.problem = QStringLiteral("no cache folder for the engine's root");
        return setup;
    }
    const QString base = cache + QStringLiteral("/virmena");
    const QString root = base + QStringLiteral("/firebird3");
    QString error;
    if (!MakeEngineRoot(root, QString::fromUtf8(VIRMENA_FIREBIRD_CHARSET_MODULE), &error)) {
        // without the root the engine still works, for one process at a time
        setup.problem = error;
        return setup;
    }
    const QString lock = ChooseLockFolder(qEnvironmentVariable("FIREBIRD_LOCK"),
                                          QString::fromUtf8(VIRMENA_FIREBIRD_LOCK_DEFAULT), base + QStringLiteral("/lock"));
    if (!lock.isEmpty()) {
        QDir().mkpath(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        setup.lockDir = lock;
    }
    qputenv("FIREBIRD", QFile::encodeName(root));
    setup.root = root;
    return setup;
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
