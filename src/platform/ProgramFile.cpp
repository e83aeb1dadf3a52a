#include "platform/ProgramFile.h"
#include <QCoreApplication>
#include <QFileInfo>

QString ProgramFilePath()
{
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
