// Opens and closes a window of the program's frames several times on a real X server and prints
// where the window manager put it each time, for the placement tests:
//   placement_probe SETTINGS.ini window|dialog|tall CYCLES
// One line per opening: "frame X Y W H client X Y W H room X Y W H".
#include "session/DMVirmena.h"
#include "ui/Placement.h"
#include "ui/WindowFrame.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

namespace {
class ProbeWindow : public WindowFrame {
public:
    ProbeWindow(DMVirmena &dm, int minimumHeight) : WindowFrame(dm, QStringLiteral("ProbeWindow"), QStringLiteral("Проба"))
    {
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("Окно для проверки положения"), this));
        setMinimumHeight(minimumHeight);
        resize(520, std::max(minimumHeight, 320));
    }
};

class ProbeDialog : public DialogFrame {
public:
    ProbeDialog(DMVirmena &dm) : DialogFrame(nullptr)
    {
        setObjectName(QStringLiteral("ProbeDialog"));
        setWindowTitle(QStringLiteral("Проба"));
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("Диалог для проверки положения"), this));
        lay->setSizeConstraint(QLayout::SetFixedSize);
        new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position | PlacementStorage::State);
    }
};

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Until the window manager has framed the window and stopped moving it.
void WaitFramed(QWidget *w)
{
    QElapsedTimer t;
    t.start();
    QRect last;
    int still = 0;
    while (t.elapsed() < 5000) {
        Wait(30);
        const QRect now = w->frameGeometry();
        const bool framed = w->windowHandle() && w->windowHandle()->isExposed() && now != w->geometry();
        still = framed && now == last ? still + 1 : 0;
        last = now;
        if (still >= 5) return;
    }
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString ini = QString::fromLocal8Bit(argv[1]);
    const QString kind = QString::fromLatin1(argv[2]);
    const int cycles = std::atoi(argv[3]);
    DMVirmena dm(ini);
    for (int i = 0; i < cycles; ++i) {
        QPointer<QWidget> w;
        if (kind == QLatin1String("dialog")) w = new ProbeDialog(dm);
        else w = new ProbeWindow(dm, kind == QLatin1String("tall") ? 1000 : 200);
        w->show();
        WaitFramed(w);
        const QRect f = w->frameGeometry(), c = w->geometry();
        const QRect room = w->screen()->availableGeometry();
        std::printf("frame %d %d %d %d client %d %d %d %d room %d %d %d %d\n", f.x(), f.y(), f.width(), f.height(), c.x(),
                    c.y(), c.width(), c.height(), room.x(), room.y(), room.width(), room.height());
        std::fflush(stdout);
        w->close();
        Wait(100);
        delete w.data();
    }
    return 0;
}
