/*
 * Finds the running program's path, its folder, and where its data files lie, checking beside the
 * program before ../share/virmena.
 */
#include "platform/ProgramFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFilePath()
{
    // With the application object the path is known on every platform; without it only Linux can
    // tell, through /proc.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
    // before the application object exists (or in tools without one)
    QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty()) return target;
#endif
    return {};
}

QString ProgramFolder()
{
    QString path = ProgramFilePath();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

QString ProgramDataPath(const QString &name)
{
    const QString folder = ProgramFolder();
    if (folder.isEmpty()) return name;
    const QDir program(folder);
    const QString beside = program.filePath(name);
    if (QFileInfo::exists(beside)) return beside;
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral("../share/virmena/") + name));
    if (QFileInfo::exists(installed)) return installed;
    return beside;
}
