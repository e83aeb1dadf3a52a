#pragma once
// Reading a whole file that may be a pipe or a fifo nobody writes to: the wait (for a writer to
// open it, for the next bytes) ends at once on SIGTERM or SIGINT instead of hanging the console
// program until it is killed outright.
#include <QByteArray>
#include <QString>

struct InterruptibleReadResult {
    enum Kind { Read, Failed, Interrupted };
    Kind kind = Failed;
    QByteArray bytes;   // the whole file when Read
    QString error;      // why not, when Failed
};

// SIGTERM and SIGINT are caught only while the read runs; what was set before is put back.
InterruptibleReadResult ReadWholeFileInterruptibly(const QString &path);
