#pragma once
// Naming the operation of a write for the change journal. Every writer of the program and of
// virmena-db calls TagOperation on its write transaction before its first statement: the
// journal's triggers take the description, the workstation (host name, operating-system user) and
// the program from the transaction's context, and the rows written after it (until the next
// TagOperation on the same transaction, or its end) share one operation number. A write never
// tagged is recorded as "вне программы". On a database without the journal the tag is harmless.
//   WriteScope write(tr);
//   TagOperation(write.Tr(), QStringLiteral("Индексация окладов: 10 %, 03 Терапия, 42 записи"));
#include "db/Database.h"
#include <QString>

// Starts the transaction when needed. The description is cut to the 255 characters the server's
// context variables hold. `undoes` is the operation an undo takes back (0 for none).
void TagOperation(Transaction &tr, const QString &description, int64_t undoes = 0);

// The program named in the journal ("virmena", "virmena-db"); the program file's name unless set.
void SetOperationProgram(const QString &program);
QString OperationProgram();

constexpr int OperationDescriptionLength = 255;

// "Иванов И. И." from the surname, first name and patronymic (missing parts left out).
QString ShortPersonName(const QString &surname, const QString &firstName, const QString &patronymic);
