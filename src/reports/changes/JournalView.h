#pragma once
// What "Журнал изменений" shows, without the window: the operations of a period with their
// changes, filtered, each change as one line with the program's titles and values
// («Оклад: 152 222.00 → 160 000.00»).
#include "db/Database.h"
#include "db/MemTable.h"
#include "db/Money.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

struct JournalFilter {
    int organisation = 0;
    QDate from, to;             // both days included
    int64_t department = 0;     // with its sub-departments; 0: every department
    QString employee;           // the start of the surname (case ignored); empty: everybody
    QChar kind;                 // 'I', 'U', 'D'; null: every kind
    QString table;              // one of JournaledTables(); empty: every table
};

struct JournalChange {
    QString table, tableTitle;
    int64_t key = 0;
    QChar kind;
    QString column, columnTitle;
    QString oldText, newText;  // as the program shows them; empty for NULL
    QString employee;          // "Иванов И. И." when the row belongs to an employee
    QString text;              // the line: «Оклад: 152 222.00 → 160 000.00»
};

struct JournalOperation {
    int64_t id = 0;
    QDateTime time;
    QString description;
    bool outside = false;      // written without the program's name
    QString who;               // workstation, user, program (or what the server knew)
    int64_t undoes = 0;
    std::vector<JournalChange> changes;
};

// A stored amount as the program shows it: "152 222.00".
QString JournalMoneyText(const QString &stored);
QString JournalMoneyText(Money amount);

// The kinds as the window names them.
QString JournalKindText(QChar kind);
// "Оклад" for EMPSTAF.EMPS_RATE; the column's own name when it has no title.
QString JournalColumnTitle(const QString &table, const QString &column);
QString JournalTableTitle(const QString &table);

// The operations of the period (newest first) that have a change passing the filter, each with
// those changes in the order written. An empty list when the database has no journal.
std::vector<JournalOperation> ReadJournal(Transaction &tr, const JournalFilter &filter);

// The organisation's departments for the filter's tree: DEP_ID, DEP_PARENT, DEP_TEXT.
void ReadJournalDepartments(Transaction &tr, int organisation, MemTable &into);

// Why the window is empty on a database without the journal.
QString NoJournalText();
