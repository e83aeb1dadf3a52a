#pragma once
// Backup and restore that never cost a good file. Every caller (virmena-db backup/restore, the
// backup and restore windows) goes through these two functions rather than ServiceManager
// directly, so that the rules below hold everywhere:
//  - the server's work goes into a temporary file beside the target; the target is replaced
//    (a rename within one folder) only once the service has ended without error, so a broken
//    backup, a failure or a killed process leaves the target as it was;
//  - an existing target is refused unless `replace` is given;
//  - a database that other users are attached to is never replaced under them;
//  - a backup never goes over its own database or any other database file;
//  - backups and temporaries are readable by their owner only (by the group too when the
//    database is), and a temporary left by a killed run is removed by the next run on that target.
// A target on another machine cannot be renamed from here: a restore with `replace` then first
// restores into a temporary database on that server (proving the backup whole), drops it, and
// only then lets the server replace the target; a backup there goes straight to the named file.
// Failures throw DbError with a Russian text (plus the server's text where it has one); the
// temporary file is removed on every path.
#include "db/ServiceManager.h"

// The target file is on this machine: no server named, or a loopback address in any spelling
// ("localhost", "127.1", "[::1]", with or without "/port").
bool ServiceFileIsLocal(const ServiceParams &server);

// Why a backup of `databaseFile` may not go to `backupFile` (empty when it may): the database
// itself under any spelling, any other database file, a device, folder, link or fifo, an existing
// file without `replace`, or a database name too long to be restored from the copy. Only a
// local target can be looked at; for a server elsewhere the text is empty.
QString BackupTargetProblem(const ServiceParams &server, const QString &databaseFile, const QString &backupFile,
                            bool replace);

void BackupDatabaseSafely(const ServiceParams &server, const QString &databaseFile, const QString &backupFile,
                          bool replace, const ServiceManager::LineHandler &onLine);

void RestoreDatabaseSafely(const ServiceParams &server, const QString &backupFile, const QString &databaseFile,
                           bool replace, const ServiceManager::LineHandler &onLine);

// Reads the start and the end of a backup file: the program's header, the database description
// right after it (a database name of 256 bytes or more is written in a form that misplaces it),
// and the end record last. False with the reason when either is missing. Every local backup is
// checked this way before it is called done.
bool BackupFileLooksComplete(const QString &file, QString *why = nullptr);

// Texts shared by the tool and the windows.
QString BackupTargetExistsText(const QString &backupFile);   // "Файл копии ... уже существует ..."
QString RestoreTargetExistsText();                            // "Восстановление невозможно. Файл базы существует."
