#pragma once
// Work that can pass a second (building a report, laying out or writing its pages) runs on a
// worker thread while the window loop goes on: the windows repaint, a progress dialog says what
// is being done and how far, and the user can cancel. The work itself touches no widget.
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QWidget;

// What the work tells the dialog, and the dialog's cancel.
class LongWorkProgress {
public:
    // `done` of `total` steps (pages, lines); total 0 shows a busy bar.
    void Set(int done, int total = 0) { m_done = done; m_total = total; }
    void SetText(const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }
    // Checked by the work between steps: stop early, the result is dropped anyway.
    bool Cancelled() const { return m_cancelled; }

    int Done() const { return m_done; }
    int Total() const { return m_total; }
    QString Text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void Cancel() { m_cancelled = true; }

private:
    std::atomic<int> m_done{0}, m_total{0};
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    QString m_text;
};

// Runs `work` and waits for it to end; once it has lasted `showAfterMs` the dialog is shown and
// the window loop runs until the end.
// A failure of the work is thrown again here. False when the user cancelled. Work that must
// not stop halfway (a file being written) is run without the cancel button.
bool RunLongWork(QWidget *parent, const QString &what, const std::function<void(LongWorkProgress &)> &work,
                 bool cancellable = true, int showAfterMs = 1000);

// Waits for work already going on elsewhere (a layout on its own thread) with the same dialog:
// `poll` runs on this thread, from the window loop once the dialog shows, takes what is ready,
// may report through the progress and returns true once the work is done. Before
// `showAfterMs` it is called every few milliseconds with no events handled. Nothing is shared
// with another thread here, so whatever the poll or the window loop does to the work (even
// ending it) is safe. False when the user cancelled the wait; the work itself goes on.
bool WaitShown(QWidget *parent, const QString &what, const std::function<bool(LongWorkProgress &)> &poll,
               int showAfterMs = 1000);
