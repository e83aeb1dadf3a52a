/*
 * On Unix the file is read with raw open and read while SIGTERM and SIGINT go to a handler that
 * only sets a flag and does not restart calls. A blocked call therefore returns EINTR and the loop
 * checks the flag. CaughtSignals installs the handler and restores the previous ones on every
 * return. Elsewhere QFile reads the file and the result is never Interrupted.
 */
#include "platform/InterruptibleRead.h"
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void OnSignal(int) { g_interrupted = 1; }

// Both signals go to OnSignal without SA_RESTART, so a blocked open() or read() returns EINTR.
class CaughtSignals {
public:
    CaughtSignals()
    {
        // Cleared so that a signal caught during an earlier read does not stop this one.
        g_interrupted = 0;
        struct sigaction sa = {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGTERM, &sa, &m_term);
        sigaction(SIGINT, &sa, &m_int);
    }
    ~CaughtSignals()
    {
        sigaction(SIGTERM, &m_term, nullptr);
        sigaction(SIGINT, &m_int, nullptr);
    }

private:
    struct sigaction m_term = {}, m_int = {};
};
}

InterruptibleReadResult ReadWholeFileInterruptibly(const QString &path)
{
    InterruptibleReadResult r;
    CaughtSignals caught;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    for (;;) {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) break;
        // EINTR from some other signal just retries; only the flag turns it into Interrupted.
        if (errno == EINTR && !g_interrupted) continue;
        if (errno == EINTR) r.kind = InterruptibleReadResult::Interrupted;
        else r.error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            r.bytes.append(buf, qsizetype(n));
            // A signal that arrives while data keeps coming still stops the read.
            if (g_interrupted) break;
            continue;
        }
        if (n == 0) {
            r.kind = InterruptibleReadResult::Read;
            ::close(fd);
            return r;
        }
        if (errno == EINTR && !g_interrupted) continue;
        if (errno != EINTR) {
            r.error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return r;
        }
        break;
    }
    ::close(fd);
    // An interrupted read returns no partial bytes.
    r.bytes.clear();
    r.kind = InterruptibleReadResult::Interrupted;
    return r;
}

#else

InterruptibleReadResult ReadWholeFileInterruptibly(const QString &path)
{
    InterruptibleReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    r.bytes = f.readAll();
    r.kind = InterruptibleReadResult::Read;
    return r;
}

#endif
