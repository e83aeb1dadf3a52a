#pragma once
// What the widget tests share: the application object (offscreen) and a driver that answers
// modal windows as a user would, so code that opens message boxes and dialogs runs to its end.
#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

inline QApplication &TestApp()
{
    static int argc = 1;
    static char name[] = "virmena_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // screenshots for a look at the real screen may ask for another platform (Xvfb)
        if (!qEnvironmentVariableIsSet("VIRMENA_SCREENSHOT_DIR") || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);  // lives until the process ends
    }();
    return *app;
}

// Answers modal windows in turn. Each step gets the active modal window once; a message box
// with no step left is recorded and closed with its escape (or only) button, any other modal
// window with no step is rejected, so a test never hangs on an unexpected window.
class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget *modal)>;

    ModalDriver()
    {
        TestApp();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    ModalDriver &Then(Step step)
    {
        m_steps.push_back(std::move(step));
        return *this;
    }
    // A message box expected next: its text is recorded and `button` pressed.
    ModalDriver &ThenMessage(QMessageBox::StandardButton button = QMessageBox::NoButton)
    {
        return Then([this, button](QWidget *w) { AnswerBox(w, button); });
    }

    QStringList messages;   // texts of every message box seen, in order
    QStringList captions;   // their window titles
    QStringList unexpected; // class names of modal windows closed without a step
    bool StepsDone() const { return m_steps.empty(); }

private:
    void AnswerBox(QWidget *w, QMessageBox::StandardButton button)
    {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            unexpected << QString::fromLatin1(w->metaObject()->className());
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            return;
        }
        messages << box->text();
        captions << box->windowTitle();
        QAbstractButton *b = button != QMessageBox::NoButton ? box->button(button) : nullptr;
        if (!b) b = box->escapeButton();
        if (!b) b = box->defaultButton();
        if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
        if (b) b->click();
        else box->reject();
    }

    // Steps run from a posted call, never inside the polling timer: a step that opens a
    // nested modal window must not stop the polling (a timer does not fire inside itself).
    void Poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || (w == m_last && w->isVisible())) return;
        m_last = w;
        QPointer<QWidget> guarded(w);
        Step step;
        if (!m_steps.empty()) {
            step = std::move(m_steps.front());
            m_steps.pop_front();
        } else {
            step = [this](QWidget *modal) {
                if (qobject_cast<QMessageBox *>(modal)) {
                    AnswerBox(modal, QMessageBox::NoButton);
                    return;
                }
                unexpected << QString::fromLatin1(modal->metaObject()->className());
                if (auto *d = qobject_cast<QDialog *>(modal)) d->reject();
                else modal->close();
            };
        }
        QTimer::singleShot(0, this, [guarded, step] {
            if (guarded) step(guarded);
        });
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    QPointer<QWidget> m_last;
};

// Lets queued work (deferred deletes, single-shot timers) run.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
