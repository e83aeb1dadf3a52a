/*
 * The version and the maker's strings come from definitions set by the build. Maker() builds its
 * MakerInfo once, as a function-local static, and returns a reference valid until the program
 * ends.
 */
#include "app/BuildInfo.h"

QString ProgramVersion()
{
    return QStringLiteral(VIRMENA_VERSION);  // the project version of the build (CMake)
}

QString ProgramVersionText()
{
    return QStringLiteral("Версия ") + ProgramVersion();
}

const MakerInfo &Maker()
{
    static const MakerInfo info{
        QString::fromUtf8(VIRMENA_MAKER_AUTHORS),
        QString::fromUtf8(VIRMENA_MAKER_COPYRIGHT),
        QString::fromUtf8(VIRMENA_MAKER_PHONE),
        QString::fromUtf8(VIRMENA_MAKER_MAIL),
        QString::fromUtf8(VIRMENA_MAKER_MAIL_NAME),
        QString::fromUtf8(VIRMENA_MAKER_WEB),
    };
    return info;
}
