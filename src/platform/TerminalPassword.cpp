/*
 * Reads a password typed at the terminal. It prompts on standard error, then turns echo off
 * through the console mode on Windows or the termios flags elsewhere. It reads bytes up to the
 * newline, puts the saved mode back, and converts the bytes from the local 8-bit encoding. The
 * scratch buffer is zeroed before the text is returned.
 */
#include "platform/TerminalPassword.h"
#include <cstdio>
#include <string>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

bool StandardInputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<QString> ReadPasswordWithoutEcho(const QString &prompt)
{
    // A file or pipe on standard input gets no prompt at all, so scripted runs never block here.
    if (!StandardInputIsTerminal()) return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
#ifdef _WIN32
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // restore is true only when reading and changing the console mode both succeeded, so the mode
    // is put back only when it was really changed.
    const bool restore = GetConsoleMode(in, &mode) && SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
    termios saved{};
    const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL keeps the newline echoed while the typed characters stay hidden, so the cursor
        // moves on after Enter; Windows writes that newline by hand after reading.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#endif
    std::string line;
    bool complete = false;
    // Reading ends at the newline or at end of input, and complete records which of the two it
    // was.
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c == '\n') { complete = true; break; }
        line.push_back(char(c));
    }
#ifdef _WIN32
    if (restore) SetConsoleMode(in, mode);
    std::fputc('\n', stderr);
#else
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    // End of input with nothing read gives no password, while Enter on an empty line gives an
    // empty string.
    if (!complete && line.empty()) return std::nullopt;
    // Drops the carriage return that a CRLF line end leaves behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString text = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    // Overwrites the local byte buffer so the plain text is not left in it after return.
    std::fill(line.begin(), line.end(), '\0');
    return text;
}
