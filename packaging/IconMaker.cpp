// Draws the program's emblem into the PNG icons of the desktop theme at build time:
// virmena-icon-maker OUTDIR SIZE... writes OUTDIR/<size>x<size>/virmena.png.
#include "app/Emblem.h"
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: virmena-icon-maker OUTDIR SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString folder = QStringLiteral("%1/%2x%2").arg(out).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) || !EmblemImage(size).save(folder + QStringLiteral("/virmena.png"))) {
            std::fprintf(stderr, "cannot write the %s icon into %s\n", argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
