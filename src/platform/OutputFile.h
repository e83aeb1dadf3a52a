#pragma once
// Files the program writes on a user's word (a report, a spreadsheet, a backup): the rules that
// keep such a write from destroying what it was not meant to.
//  - only a regular file is ever replaced: a device, a folder, a link or a fifo named by mistake
//    (or by somebody else's hand) stays what it is;
//  - a database file is never written over, whatever the name says;
//  - what is written holds salaries: a new file is readable by its owner only (0600), a
//    replaced file keeps its mode; the content goes into a temporary beside the target, made
//    with that mode before the first byte, and takes the target's place in one rename.
//   QString err = OutputTargetProblem(path, replace, QStringLiteral("Запись отчёта невозможна."));
//   if (err.isEmpty()) ok = WriteThroughTemporary(path, [&](const QString &tmp, QString *e) { return Save(tmp, e); }, &err);
#include <QString>
#include <functional>

// The Firebird database header (page type, page size and on-disk structure version) at the
// start of the file. False for anything unreadable.
bool IsDatabaseFile(const QString &path);

// The same file (device and inode), however the two names are spelled; false when either is missing.
bool IsSameFile(const QString &a, const QString &b);

// A name that is there but is not a regular file (a link counts, even to a regular file).
bool IsNonRegularTarget(const QString &path);

// Texts shared by every writer; `failure` opens the sentence ("Сохранение невозможно.").
QString NonRegularTargetText(const QString &failure, const QString &target);
QString DatabaseTargetText(const QString &failure, const QString &target);

// Why `target` may not be written, or an empty text when it may. `replace` allows an existing
// regular file; `replaceHint` is added to the refusal of an existing file (" Чтобы заменить его,
// укажите --replace.").
QString OutputTargetProblem(const QString &target, bool replace, const QString &failure,
                            const QString &replaceHint = QString());

// Creates an empty temporary beside `target` (same folder, name "<target>.tmp-XXXXXX") with
// the mode `target` has, or 0600 when it does not exist yet. Empty on failure (`error` says why).
QString CreateTemporaryBeside(const QString &target, QString *error);

// `write` fills the temporary (it may replace it by a rename of its own: the mode is set again
// before the last step); then the temporary takes the target's place. The temporary is gone on
// every path. The target is checked again just before the rename (nothing may have put a link
// or a database there meanwhile; the existing-file rule is the caller's).
using FileWriter = std::function<bool(const QString &temporary, QString *error)>;
bool WriteThroughTemporary(const QString &target, const FileWriter &write, QString *error);
