#pragma once
// Backup and restore that never cost a good file. Every caller (virmena-db backup/restore, the
// backup and restore windows) goes through these two functions rather than ServiceManager
// directly, so that the rules below hold everywhere:
//  - the server's work goes into a temporary file beside the target; the target is replaced
//    (a rename within one folder) only once the service has ended without error, so a broken
//    backup, a failure or a killed process leaves the target as it was;
//  - an existing target is refused unless `replace` is given;
//  - a database that other users are attached to is never replaced under them.
// A target on another machine cannot be renamed from here: a restore with `replace` then first
// restores into a temporary database on that server (proving the backup whole), drops it, and
// only then lets the server replace the target; a backup there goes straight to the named file.
// Failures throw DbError with a Russian text (plus the server's text where it has one); the
// temporary file is removed on every path.
#include "db/ServiceManager.h"

// The target file is on this machine: no server named, or the loopback address.
bool ServiceFileIsLocal(const ServiceParams &server);

void BackupDatabaseSafely(const ServiceParams &server, const QString &databaseFile, const QString &backupFile,
                          bool replace, const ServiceManager::LineHandler &onLine);

void RestoreDatabaseSafely(const ServiceParams &server, const QString &backupFile, const QString &databaseFile,
                           bool replace, const ServiceManager::LineHandler &onLine);

// Texts shared by the tool and the windows.
QString BackupTargetExistsText(const QString &backupFile);   // "Файл копии ... уже существует ..."
QString RestoreTargetExistsText();                            // "Восстановление невозможно. Файл базы существует."
