// Window placement under a real window manager (openbox on a virtual X screen of 1366x768), where
// frame and client geometry differ: a window opened and closed five times stays where it was, a
// position saved off the screen is brought back onto it, and a window taller than the screen is
// fitted into it. The probe program opens the windows; this test starts the X server and the
// window manager for it.
#include "platform/SettingsFile.h"
#include "ui/Placement.h"
#include "ui/UiTestSupport.h"
#include "fixtures/TempDb.h"
#include <QDir>
#include <QFile>
#include <QMargins>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Placed {
    QRect frame, client, room;
};

class VirtualScreen {
public:
    VirtualScreen()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString wm = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || wm.isEmpty()) return;
        for (int n = 91; n < 160 && display.isEmpty(); ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) || QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) continue;
            m_x.setStandardOutputFile(QProcess::nullDevice());
            m_x.setStandardErrorFile(QProcess::nullDevice());
            m_x.start(xvfb, {QString(":%1").arg(n), "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
            if (!m_x.waitForStarted(5000)) continue;
            for (int i = 0; i < 100 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i) QThread::msleep(50);
            if (m_x.state() != QProcess::Running) continue;
            display = QString(":%1").arg(n);
        }
        if (display.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        m_wm.setProcessEnvironment(env);
        // its output unread would fill the pipe and stop it
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        QThread::msleep(500);  // the server takes its first clients
        m_wm.start(wm, {"--sm-disable"});
        m_wm.waitForStarted(5000);
        QThread::msleep(3000);  // the manager takes the screen (a loaded machine needs its time)
    }
    ~VirtualScreen()
    {
        for (QProcess *p : {&m_wm, &m_x}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill(), p->waitForFinished(3000);
        }
    }
    bool Ready() const { return !display.isEmpty() && m_wm.state() == QProcess::Running; }

    std::vector<Placed> Probe(const QString &ini, const char *kind, int cycles)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        probe.setProcessEnvironment(env);
        probe.start(PLACEMENT_PROBE, {ini, kind, QString::number(cycles)});
        EXPECT_TRUE(probe.waitForFinished(60000));
        std::vector<Placed> out;
        for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            if (f.size() != 15) continue;
            auto rect = [&](int i) { return QRect(f[i].toInt(), f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt()); };
            out.push_back({rect(1), rect(6), rect(11)});
        }
        EXPECT_EQ(int(out.size()), cycles) << probe.readAllStandardError().toStdString();
        return out;
    }

    QString display;

private:
    QProcess m_x, m_wm;
};

std::string Text(const QRect &r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!screen.Ready()) GTEST_SKIP() << "Xvfb and openbox are needed (scripts/install-deps.sh installs them)";
    }
    VirtualScreen screen;
    TempDir dir;
};

TEST_F(WindowPlacement, AWindowReopenedFiveTimesStaysWhereItWas)
{
    for (const char *kind : {"window", "dialog"}) {
        SCOPED_TRACE(kind);
        const QString ini = dir.File(QString("%1.ini").arg(kind));
        const auto placed = screen.Probe(ini, kind, 5);
        ASSERT_EQ(placed.size(), 5u);
        EXPECT_NE(placed[0].frame, placed[0].client) << "no window manager framed the window";
        for (size_t i = 1; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].frame.topLeft(), placed[0].frame.topLeft()) << "opening " << i + 1 << ": " << Text(placed[i].frame);
            EXPECT_EQ(placed[i].client.size(), placed[0].client.size());
        }
    }
}

TEST_F(WindowPlacement, APositionSavedOffTheScreenIsBroughtBackOntoIt)
{
    struct Case { int left, top; };
    for (const Case c : {Case{-500, -300}, Case{100, -20}, Case{3000, 200}, Case{200, 900}}) {
        SCOPED_TRACE(QString("%1,%2").arg(c.left).arg(c.top).toStdString());
        const QString ini = dir.File(QString("off%1_%2.ini").arg(c.left).arg(c.top));
        {
            SettingsFile s(ini);
            s.WriteInteger("ProbeWindow", "Left", c.left);
            s.WriteInteger("ProbeWindow", "Top", c.top);
            s.WriteInteger("ProbeWindow", "Width", 520);
            s.WriteInteger("ProbeWindow", "Height", 320);
        }
        const auto placed = screen.Probe(ini, "window", 1);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_TRUE(placed[0].room.contains(placed[0].frame)) << Text(placed[0].frame) << " in " << Text(placed[0].room);
    }
}

TEST_F(WindowPlacement, AWindowTallerThanTheScreenIsFittedIntoIt)
{
    const auto placed = screen.Probe(dir.File("tall.ini"), "tall", 2);
    ASSERT_EQ(placed.size(), 2u);
    for (const Placed &p : placed)
        EXPECT_TRUE(p.room.contains(p.frame)) << Text(p.frame) << " in " << Text(p.room);
}

// The rule itself, without a screen: the title bar first, then the rest.
TEST(FittedOnScreen, MovesAndCutsIntoTheRoom)
{
    const QRect room(0, 0, 1366, 768);
    const QMargins frame(1, 24, 1, 1);
    struct Case { QRect client, expected; };
    const Case cases[] = {
        {{100, 100, 500, 300}, {100, 100, 500, 300}},   // inside: unchanged
        {{100, -20, 500, 300}, {100, 24, 500, 300}},    // title bar off the top
        {{-400, 50, 500, 300}, {1, 50, 500, 300}},      // off the left
        {{1200, 600, 500, 300}, {865, 467, 500, 300}},  // off the right and bottom
        {{100, 100, 500, 1000}, {100, 24, 500, 743}},   // taller than the screen
        {{0, 0, 2000, 300}, {1, 24, 1364, 300}},        // wider
    };
    for (const Case &c : cases) EXPECT_EQ(FittedOnScreen(c.client, frame, room), c.expected) << Text(c.client);
}

}  // namespace
