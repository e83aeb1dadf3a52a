/*
 * Swaps descriptor 0 for the null device while the object lives and puts the saved descriptor back
 * in the destructor.
 */
#include "platform/StandardInputDetached.h"
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define open _open
static const char *const kNullDevice = "NUL";
#else
#include <unistd.h>
static const char *const kNullDevice = "/dev/null";
#endif

StandardInputDetached::StandardInputDetached()
{
    const int null = open(kNullDevice, O_RDONLY);
    if (null < 0) return;
    m_saved = dup(0);
    if (m_saved < 0 || dup2(null, 0) < 0) {
        if (m_saved >= 0) close(m_saved);
        m_saved = -1;
    }
    // Once opened, the null descriptor is closed on every path; descriptor 0 holds its own copy.
    close(null);
}

StandardInputDetached::~StandardInputDetached()
{
    if (m_saved < 0) return;
    dup2(m_saved, 0);
    close(m_saved);
}
