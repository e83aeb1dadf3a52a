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
// user is kept as it is. Every process that opens a file shared must have called it. The shared
// mode is in force only with VIRMENA_SHARED_DATABASE=1 (EmbeddedEngine.cpp says why).
EmbeddedEngineSetup PrepareEmbeddedEngine();

// The configuration our processes run the engine with.
QString EngineConfigText();

// Makes or refreshes the private root in folder: firebird.conf and a copy of the engine's
// character-set module, which the engine refuses to load through a symbolic link. Safe when
// several processes do it at once.
bool MakeEngineRoot(const QString &folder, const QString &charsetModule, QString *error);

// The lock folder every process sharing a file must agree on: the user's FIREBIRD_LOCK, else
// the engine's default folder while we may write there, else fallback (made by the caller).
QString ChooseLockFolder(const QString &userSetting, const QString &engineDefault, const QString &fallback);

// Programs that hold the file open, as "name (процесс N)", as far as this user can see;
// this process is left out.
QStringList ProgramsUsingFile(const QString &path);
