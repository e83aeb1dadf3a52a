/*
 * Process-id queries and a scoped umask for the backup and restore code.
 */
#include "platform/ProcessFiles.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

int64_t CurrentProcessId()
{
#ifdef _WIN32
    return int64_t(GetCurrentProcessId());
#else
    return int64_t(getpid());
#endif
}

bool ProcessRunning(int64_t pid)
{
    if (pid <= 0) return false;
#ifdef _WIN32
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    // Access denied means the process exists but another user owns it, so it counts as running.
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
#else
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

PrivateFileCreation::PrivateFileCreation(bool groupRead)
{
#ifndef _WIN32
    // 037 clears group write and every bit for others, so a file asked for as 0666 becomes 0640;
    // 077 gives 0600.
    m_saved = unsigned(umask(groupRead ? 037 : 077));
#else
    (void)groupRead;
#endif
}

PrivateFileCreation::~PrivateFileCreation()
{
#ifndef _WIN32
    umask(mode_t(m_saved));
#endif
}
