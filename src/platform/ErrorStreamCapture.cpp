/*
 * Points descriptor 2 at an anonymous temporary file while the object lives and reads that file
 * back. Text calls Restore before reading, so whatever was buffered reaches the file first.
 * Restore acts only once because it resets m_saved.
 */
#include "platform/ErrorStreamCapture.h"
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

ErrorStreamCapture::ErrorStreamCapture()
{
    // Output buffered before the capture must go to the real stream, not into the holding file.
    std::fflush(stderr);
    FILE *f = std::tmpfile();
    if (!f) return;  // nothing to hold it in: the lines go through as before
    m_saved = dup(fileno(stderr));
    if (m_saved < 0 || dup2(fileno(f), fileno(stderr)) < 0) {
        if (m_saved >= 0) close(m_saved);
        m_saved = -1;
        std::fclose(f);
        return;
    }
    m_file = f;
}

ErrorStreamCapture::~ErrorStreamCapture()
{
    Restore();
    if (m_file) std::fclose(static_cast<FILE *>(m_file));
}

void ErrorStreamCapture::Restore()
{
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, fileno(stderr));
    close(m_saved);
    m_saved = -1;
}

QByteArray ErrorStreamCapture::Text()
{
    Restore();
    QByteArray text;
    if (!m_file) return text;
    FILE *f = static_cast<FILE *>(m_file);
    std::rewind(f);
    char buf[1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, qsizetype(n));
    return text;
}
