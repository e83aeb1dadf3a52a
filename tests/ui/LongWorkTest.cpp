// Long work: the progress dialog appears while the work runs beside the window loop, shows how
// far it is, cancels, and hands a failure back to the caller.
#include "UiTestSupport.h"
#include "ui/LongWork.h"
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
QProgressDialog *VisibleProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible()) return d;
    return nullptr;
}
}

TEST(LongWork, TheDialogShowsHowFarAndTheWindowsKeepRunning)
{
    TestApp();
    QString seenLabel;
    bool seenVisible = false;
    int ticks = 0;  // the window loop goes on while the work runs
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    QTimer::singleShot(600, [&] {
        if (QProgressDialog *d = VisibleProgress()) {
            seenVisible = true;
            seenLabel = d->labelText();
        }
    });
    const bool done = RunLongWork(nullptr, "Разметка страниц...", [](LongWorkProgress &p) {
        for (int page = 1; page <= 10; ++page) {
            p.Set(page, 10);
            QThread::msleep(90);
        }
    }, true, 100);
    EXPECT_TRUE(done);
    EXPECT_TRUE(seenVisible);
    EXPECT_TRUE(seenLabel.startsWith("Разметка страниц...")) << seenLabel.toStdString();
    EXPECT_TRUE(seenLabel.contains(" из 10")) << seenLabel.toStdString();
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(VisibleProgress());  // gone once the work ended

    // short work shows nothing and lets nothing else run meanwhile
    const int before = ticks;
    EXPECT_TRUE(RunLongWork(nullptr, "Быстро", [](LongWorkProgress &) { QThread::msleep(60); }));
    EXPECT_EQ(ticks, before);
    EXPECT_FALSE(VisibleProgress());
}

TEST(LongWork, CancelStopsTheWorkAndAFailureComesBack)
{
    TestApp();
    int stepsRun = 0;
    QTimer::singleShot(400, [] {
        if (QProgressDialog *d = VisibleProgress())
            if (auto *b = d->findChild<QPushButton *>()) b->click();
    });
    const bool done = RunLongWork(nullptr, "Построение отчета...", [&](LongWorkProgress &p) {
        for (int i = 0; i < 100 && !p.Cancelled(); ++i, ++stepsRun) QThread::msleep(20);
    }, true, 100);
    EXPECT_FALSE(done);
    EXPECT_LT(stepsRun, 100);

    EXPECT_THROW(RunLongWork(nullptr, "Запись", [](LongWorkProgress &) { throw std::runtime_error("диск заполнен"); }),
                 std::runtime_error);
}
