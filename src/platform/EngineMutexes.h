#pragma once
/* Recovery of the embedded engine's shared mutexes from a killed process (EngineMutexes.c). */
#ifdef __cplusplus
extern "C" {
#endif

/* Non-zero when this program's definitions are the ones the engine is bound to, so that a
 * process killed while holding one of the engine's shared mutexes cannot stall the others. */
int EngineMutexesRecoverable(void);

#ifdef __cplusplus
}
#endif
