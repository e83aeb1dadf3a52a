#pragma once
// The embedded Firebird engine as our processes use it. The program and virmena-db open one
// database file at the same time (the tool exports while the program is open). The engine's
// default mode takes a file for one process alone; the shared mode is set in the firebird.conf
// of a private engine root that only our processes read (the FIREBIRD variable), so the
// machine's own Firebird configuration stays as it is.
#include <QString>
#include <QStringList>

struct EmbeddedEngineSetup {
    QString root;     // FIREBIRD as our processes use it; empty: the engine's own
    QString lockDir;  // FIREBIRD_LOCK set here; empty: the engine's default (or the user's)
    QString problem;  // why the shared mode is not in force; empty when it is
};

// Call first thing in main, before any database call. A FIREBIRD or FIREBIRD_LOCK set by the
// user is kept as it is. Every process that opens a file shared must have called it. On by
// default; VIRMENA_SHARED_DATABASE=0 turns the shared mode off.
EmbeddedEngineSetup PrepareEmbeddedEngine();

// The configuration our processes run the engine with.
QString EngineConfigText();

// Makes or refreshes the private root in folder: firebird.conf and a copy of the engine's
// character-set module, which the engine refuses to load through a symbolic link. Safe when
// several processes do it at once.
bool MakeEngineRoot(const QString &folder, const QString &charsetModule, QString *error);

// The engine's lock folder of this user's processes (Linux): one per user, the same for every
// process of the user whatever its environment.
QString PrivateLockFolder();

// Makes path a folder of this user's alone, or checks that it is one: a folder in /tmp made
// first by another user, or one others may write, is refused with the reason.
bool MakePrivateFolder(const QString &path, QString *error);

// Two of our processes on one file must keep the engine's lock files in one folder: with two
// folders each takes the file as its own and their writes are not coordinated at all, which the
// engine does not notice (another user's processes, or a FIREBIRD_LOCK set for one of them).
// A claim of the file for the lock folder in force, held while attached (Linux; elsewhere it
// claims nothing). conflict tells whether a process of another lock folder holds the file.
class LockFolderClaim {
public:
    LockFolderClaim() = default;
    LockFolderClaim(const QString &databaseFile, bool *conflict);
    LockFolderClaim(LockFolderClaim &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    LockFolderClaim &operator=(LockFolderClaim &&other) noexcept;
    LockFolderClaim(const LockFolderClaim &) = delete;
    LockFolderClaim &operator=(const LockFolderClaim &) = delete;
    ~LockFolderClaim() { Release(); }
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Programs that hold the file open, as "name (процесс N)", as far as this user can see;
// this process is left out.
QStringList ProgramsUsingFile(const QString &path);
