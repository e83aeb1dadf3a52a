/*
 * Records the program's name and writes the description, host, operating-system user, program and
 * undone operation into the transaction's context variables in one select. Every text goes through
 * a WIN1251 round trip and is cut to the column length first. ShortPersonName builds a surname
 * with initials.
 */
#include "db/OperationTag.h"
#include "platform/Cp1251.h"
#include "platform/ProgramFile.h"
#include "platform/Workstation.h"
#include <QFileInfo>

namespace {
QString &ProgramName()
{
    // One shared name for the whole program; it stays empty until set or until OperationProgram
    // first fills it.
    static QString name;
    return name;
}

// The journal's columns are WIN1251: a character the code page lacks would make the server
// refuse the write itself, so it becomes "?" here.
QString Cut(const QString &text)
{
    // The cut comes after the round trip, so the length counted is that of the text as it will be
    // stored.
    return DecodeCp1251(EncodeCp1251(text)).left(OperationDescriptionLength);
}
}

void SetOperationProgram(const QString &program) { ProgramName() = program; }

QString OperationProgram()
{
    // Filled once from the program file's name; a later SetOperationProgram still replaces it.
    if (ProgramName().isEmpty()) ProgramName() = QFileInfo(ProgramFilePath()).fileName();
    return ProgramName();
}

void TagOperation(Transaction &tr, const QString &description, int64_t undoes)
{
    // JOURNAL_OP cleared: the next journaled write opens a new operation with these names.
    static const QString sql = QStringLiteral(
        "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRMENA_OPERATION', CAST(:D AS VARCHAR(255))), "
        "RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRMENA_HOST', CAST(:H AS VARCHAR(255))), "
        "RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRMENA_OSUSER', CAST(:U AS VARCHAR(255))), "
        "RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRMENA_PROGRAM', CAST(:P AS VARCHAR(255))), "
        "RDB$SET_CONTEXT('USER_TRANSACTION', 'VIRMENA_UNDOES', CAST(:UNDOES AS BIGINT)), "
        "RDB$SET_CONTEXT('USER_TRANSACTION', 'JOURNAL_OP', NULL) FROM RDB$DATABASE");
    const QString text = Cut(description.trimmed());
    // A blank description gets a fixed default text; an `undoes` of zero or less is sent as NULL.
    QueryValue(tr, sql,
               {{"D", Value(text.isEmpty() ? QStringLiteral("Вирмена") : text)},
                {"H", Value(Cut(WorkstationHostName()))},
                {"U", Value(Cut(OperatingSystemUserName()))},
                {"P", Value(Cut(OperationProgram()))},
                {"UNDOES", undoes > 0 ? Value(undoes) : Value()}});
}

QString ShortPersonName(const QString &surname, const QString &firstName, const QString &patronymic)
{
    QString text = surname.trimmed();
    // Each non-empty part adds one letter and a point: "Иванов", "Иван", "" gives "Иванов И.".
    for (const QString &part : {firstName.trimmed(), patronymic.trimmed()})
        if (!part.isEmpty()) text += QLatin1Char(' ') + part.left(1) + QLatin1Char('.');
    return text;
}
