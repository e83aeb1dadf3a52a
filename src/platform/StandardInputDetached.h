#pragma once
// While this object lives, the process's standard input reads from the null device. The embedded
// database engine runs backup and restore inside this process, and a restore of a backup cut short
// asks for the next volume on the process's own standard input: without this it waits there for
// ever when a terminal or an open pipe is attached. With it the question meets end-of-file at once.
class StandardInputDetached {
public:
    StandardInputDetached();
    ~StandardInputDetached();
    StandardInputDetached(const StandardInputDetached &) = delete;
    StandardInputDetached &operator=(const StandardInputDetached &) = delete;

private:
    int m_saved = -1;
};
