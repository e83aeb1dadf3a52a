// The settings file reader: any file reads without a crash, and what is written reads back.
#include "platform/SettingsFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    SettingsFile ini(path);
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section)) {
            ini.ReadString(section, key);
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
        }
    }
    ini.ReadString("PATHDB", "DatabaseName");
    try {
        ini.WriteString("PATHDB", "DatabaseName", "C:\\DATA\\VIRMENA.FDB");
        if (ini.ReadString("PATHDB", "DatabaseName") != "C:\\DATA\\VIRMENA.FDB") std::abort();
    } catch (const std::exception &) {
        // refused names or an unwritable file are errors, not crashes
    }
    return 0;
}
