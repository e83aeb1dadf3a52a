/* The embedded engine keeps its lock table, trace and monitoring data in memory-mapped files
 * of its lock folder, each guarded by a process-shared pthread mutex inside the file. Debian's
 * engine (3.0.11 built on glibc 2.34 or later) makes those mutexes without the robust attribute:
 * its build looks for the old pthread_mutexattr_setrobust_np, which such a glibc no longer links.
 * A process killed while holding one then leaves it locked for good, and every other process
 * that opens the same file (the program while the tool was killed, or the next start) waits
 * for ever.
 *
 * Our programs define the few pthread functions the engine calls with such mutexes, ahead of
 * the C library (the executables export them, see CMakeLists.txt): a process-shared mutex is
 * made robust, and a lock that finds its owner dead marks the mutex consistent and goes on.
 * That is what the engine does itself when built with robust mutexes: its lock manager then
 * finds the dead owner and removes it, and the other structures are rebuilt or checked for dead
 * processes by the engine. Nothing changes for any other mutex. */
#define _GNU_SOURCE
#include "platform/EngineMutexes.h"
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>

#define NEXT(fn) \
    static __typeof__(&fn) next_##fn; \
    if (!__atomic_load_n(&next_##fn, __ATOMIC_ACQUIRE)) \
        __atomic_store_n(&next_##fn, (__typeof__(&fn))dlsym(RTLD_NEXT, #fn), __ATOMIC_RELEASE)

static int Recovered(pthread_mutex_t *mutex, int rc)
{
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(mutex);
        rc = 0;
    }
    return rc;
}

__attribute__((visibility("default"))) int pthread_mutexattr_setpshared(pthread_mutexattr_t *attr, int pshared)
{
    NEXT(pthread_mutexattr_setpshared);
    int rc = next_pthread_mutexattr_setpshared(attr, pshared);
    if (rc == 0 && pshared == PTHREAD_PROCESS_SHARED) rc = pthread_mutexattr_setrobust(attr, PTHREAD_MUTEX_ROBUST);
    return rc;
}

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t *mutex)
{
    NEXT(pthread_mutex_lock);
    return Recovered(mutex, next_pthread_mutex_lock(mutex));
}

__attribute__((visibility("default"))) int pthread_mutex_trylock(pthread_mutex_t *mutex)
{
    NEXT(pthread_mutex_trylock);
    return Recovered(mutex, next_pthread_mutex_trylock(mutex));
}

/* a wait takes its mutex back on return, and may be the one to find its owner dead */
__attribute__((visibility("default"))) int pthread_cond_wait(pthread_cond_t *cond, pthread_mutex_t *mutex)
{
    NEXT(pthread_cond_wait);
    return Recovered(mutex, next_pthread_cond_wait(cond, mutex));
}

__attribute__((visibility("default"))) int pthread_cond_timedwait(pthread_cond_t *cond, pthread_mutex_t *mutex,
                                                                  const struct timespec *abstime)
{
    NEXT(pthread_cond_timedwait);
    return Recovered(mutex, next_pthread_cond_timedwait(cond, mutex, abstime));
}

int EngineMutexesRecoverable(void)
{
    /* the engine's library is bound to our definitions only when the program exports them */
    return dlsym(RTLD_DEFAULT, "pthread_mutexattr_setpshared") == (void *)&pthread_mutexattr_setpshared
        && dlsym(RTLD_DEFAULT, "pthread_mutex_lock") == (void *)&pthread_mutex_lock
        && dlsym(RTLD_DEFAULT, "pthread_mutex_trylock") == (void *)&pthread_mutex_trylock
        && dlsym(RTLD_DEFAULT, "pthread_cond_wait") == (void *)&pthread_cond_wait
        && dlsym(RTLD_DEFAULT, "pthread_cond_timedwait") == (void *)&pthread_cond_timedwait;
}
