#pragma once
// A pay figure beyond the range of Money, told as the clerk can find it: whose pay (employee and
// post, or the staff position of a vacancy) and which figure.
//   try { ... ComputeAssignmentPay(a, ...) ... }
//   catch (const MoneyRangeError &e) { throw AssignmentRangeError(tr, a.empsId, e); }
#include "db/Money.h"
#include "db/UserError.h"
#include <cstdint>

class Transaction;

// The names are read from the database (the transaction of the computation); a row that cannot
// be read is named by its key.
UserError AssignmentRangeError(Transaction &tr, int64_t empsId, const MoneyRangeError &e);
UserError PositionRangeError(Transaction &tr, int64_t stfId, const MoneyRangeError &e);

// "работник Иванов Иван (таб. № 12), должность "Врач"": whose assignment it is.
QString AssignmentWhose(Transaction &tr, int64_t empsId);

// The text alone, for callers that know the names already.
QString PayRangeText(const QString &whose, const MoneyRangeError &e);
