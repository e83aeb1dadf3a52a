#pragma once
// Holds back what a C library prints to the process's standard error while this object lives
// (libxlsxwriter prints its own English error lines there), so that the caller can say the same
// in Russian instead. Text() gives what was held back.
#include <QByteArray>

class ErrorStreamCapture {
public:
    ErrorStreamCapture();
    ~ErrorStreamCapture();  // gives standard error back
    ErrorStreamCapture(const ErrorStreamCapture &) = delete;
    ErrorStreamCapture &operator=(const ErrorStreamCapture &) = delete;
    QByteArray Text();

private:
    void Restore();
    int m_saved = -1;
    void *m_file = nullptr;  // FILE* of the holding file
};
