#pragma once
// The one-time conversion of the previous version's allowance columns (EMPSTAF, STAFF) into
// allowance rows (EMPSSTIMULATE, STAFFSTIMULATE), for every organisation of the database. It
// runs in a transaction of its own and commits every row or none, so a run stopped by the
// database leaves the allowance tables as they were and can be run again.
#include "db/Database.h"
#include <QString>
#include <vector>

namespace LoadStimulate {
inline constexpr const char *AlreadyLoaded = "Данные в таблице надбавок уже есть. Выполнение прервано.";
inline constexpr const char *Done = "Выполнено.";

// One line of the conversion table: the kind code, the sum column (or none) and the fraction
// column (or none) preferred in that order.
struct ConversionLine {
    int kindCode;
    const char *sumColumn;       // nullptr: the line has no sum column
    const char *fractionColumn;  // nullptr: the line has no fraction column
};
const std::vector<ConversionLine> &ConversionTable();

struct Result {
    bool alreadyLoaded = false;  // the guard stopped the run: nothing was written
    int assignmentRows = 0;      // EMPSSTIMULATE rows added
    int positionRows = 0;        // STAFFSTIMULATE rows added
};

// Runs the conversion on the attachment. A refusal of the database rolls everything back and
// is thrown (DbError with the server's text).
Result Convert(Database &db);

// A stored fraction as a percentage: × 100, without the binary noise of the product (0.15 → 15).
double FractionToPercent(double fraction);
}
