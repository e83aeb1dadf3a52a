#pragma once
// What the backup and restore of this machine need from the operating system: whether the
// process that named a temporary still runs, and files created by the engine in this process
// readable by their owner only while they are made.
#include <cstdint>

int64_t CurrentProcessId();
// False only when no process of that number runs here (a process of another user counts as running).
bool ProcessRunning(int64_t pid);

// While this object lives, files this process creates are readable by their owner only (0600),
// or also by their group when `groupRead` (0640): the embedded engine makes the backup or the
// restored database inside this process with the mode it chooses, cut by this mask.
class PrivateFileCreation {
public:
    explicit PrivateFileCreation(bool groupRead);
    ~PrivateFileCreation();
    PrivateFileCreation(const PrivateFileCreation &) = delete;
    PrivateFileCreation &operator=(const PrivateFileCreation &) = delete;

private:
    unsigned m_saved = 0;
};
