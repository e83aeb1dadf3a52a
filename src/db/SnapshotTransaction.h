#pragma once
// Reports and exports read in one read-only snapshot transaction (concurrency isolation): every
// statement sees the database as it was when the snapshot began, whatever other workstations
// commit meanwhile, so a list never mixes old and new salaries. The windows' browse transaction
// (read committed) is left as it is.
#include "db/Database.h"

// Starts `tr` (a Read transaction, not yet active) as a read-only nowait snapshot. It stays one
// until it is committed or rolled back.
void BeginSnapshot(Transaction &tr);

// A read transaction that is a snapshot from its construction.
class SnapshotTransaction : public Transaction {
public:
    explicit SnapshotTransaction(Database &db) : Transaction(db, Transaction::Kind::Read) { BeginSnapshot(*this); }
};
