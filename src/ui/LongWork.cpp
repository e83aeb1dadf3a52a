/*
 * Runs long tasks while showing a progress dialog. RunLongWork starts the work on a QThread and
 * blocks briefly for it; if it outlasts showAfterMs, it runs a local event loop with the dialog
 * until the thread's finished signal. WaitShown polls on the calling thread in the same way. A
 * timer calls ShowProgress to copy the shared LongWorkProgress counters and text into the dialog.
 */
#include "ui/LongWork.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace {

// The progress dialog of long work, shown over the parent's window.
void SetUpDialog(QProgressDialog &dialog, bool cancellable)
{
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setWindowModality(Qt::ApplicationModal);  // nothing else touches the database meanwhile
    // With auto close and reset off, the dialog stays as it is when the value reaches the maximum;
    // only the caller hides it.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(1 << 30);  // shown by the caller, not by setValue
    dialog.setMinimumWidth(420);
    if (!cancellable) dialog.setCancelButton(nullptr);
}

void ShowProgress(QProgressDialog &dialog, const QString &what, const LongWorkProgress &progress)
{
    // After a cancel, the label keeps the cancellation text set by the canceled handler.
    if (progress.Cancelled()) return;
    const int total = progress.Total(), done = progress.Done();
    // A range of 0 to 0 gives Qt's busy indicator, which is the state used while Total() is 0.
    if (dialog.maximum() != total) dialog.setRange(0, total);
    if (total > 0) dialog.setValue(std::min(done, total));
    const QString text = progress.Text();
    QString label = text.isEmpty() ? what : what + QStringLiteral("\n") + text;
    // For example, done 3 of total 10 adds the line "3 из 10" under the description.
    if (total > 0) label += QStringLiteral("\n%1 из %2").arg(done).arg(total);
    if (dialog.labelText() != label) dialog.setLabelText(label);
}

}  // namespace

bool RunLongWork(QWidget *parent, const QString &what, const std::function<void(LongWorkProgress &)> &work,
                 bool cancellable, int showAfterMs)
{
    // The thread lambda holds its own shared copies, so the progress and failure outlive this
    // frame for as long as the thread needs them.
    auto progress = std::make_shared<LongWorkProgress>();
    auto failure = std::make_shared<std::exception_ptr>();
    // The unique_ptr deletes the QThread on return; both paths below wait for it first, so a
    // running thread is never destroyed.
    std::unique_ptr<QThread> thread(QThread::create([work, progress, failure] {
        try {
            work(*progress);
        } catch (...) {
            *failure = std::current_exception();
        }
    }));

    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    QProgressDialog dialog(what, QStringLiteral("Отмена"), 0, 0, owner);
    SetUpDialog(dialog, cancellable);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, progress] {
        progress->Cancel();
        dialog.setLabelText(QStringLiteral("Прерывание..."));
        if (QPushButton *b = dialog.findChild<QPushButton *>()) b->setEnabled(false);
        // The work is not stopped abruptly; it must notice Cancelled() and return, and the loop
        // ends only on finished.
        dialog.show();  // canceled() hides it; stay until the work has stopped
    });

    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] { ShowProgress(dialog, what, *progress); });
    thread->start();
    // Quick work is only waited for: no dialog, and nothing else runs meanwhile.
    if (!thread->wait(showAfterMs)) {
        tick.start();
        dialog.show();
        loop.exec();
        // finished can be delivered before run() has fully returned, so wait() makes sure the
        // thread is done before it is deleted.
        thread->wait();
    }
    tick.stop();
    dialog.hide();
    // A work exception is rethrown on the calling thread, taking precedence over a cancel.
    if (*failure) std::rethrow_exception(*failure);
    // False after a cancel, even if the work finished all its steps.
    return !progress->Cancelled();
}

bool WaitShown(QWidget *parent, const QString &what, const std::function<bool(LongWorkProgress &)> &poll, int showAfterMs)
{
    LongWorkProgress progress;
    QElapsedTimer clock;
    clock.start();
    // Before the dialog appears, poll runs roughly every 10 ms with no events processed.
    while (clock.elapsed() < showAfterMs) {
        if (poll(progress)) return true;
        QThread::msleep(10);
    }
    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    QProgressDialog dialog(what, QStringLiteral("Отмена"), 0, 0, owner);
    SetUpDialog(dialog, true);
    QEventLoop loop;
    bool done = false;
    // nothing to stop: the wait ends at once
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        progress.Cancel();
        loop.quit();
    });
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // This guard stops poll from running again after it reported completion or after a cancel,
        // because another tick can still fire before the loop returns.
        if (done || progress.Cancelled()) return;
        done = poll(progress);
        if (done) loop.quit();
        else ShowProgress(dialog, what, progress);
    });
    // The label is filled in before the first show, so the dialog never appears empty for the
    // first 50 ms.
    ShowProgress(dialog, what, progress);
    tick.start();
    dialog.show();
    loop.exec();
    tick.stop();
    dialog.hide();
    return done;
}
