#pragma once
// Simulated clerks on one database, each a thread with its own attachment, repeating what a
// clerk does with think time between: open a department's card index, open an employee, change
// a salary or an allowance and save, print the summary list, export pay, now and then index a
// department's salaries. At the end the database is held against every save reported:
//   - a save reported done is in the database, or was overwritten only by a save reported done
//     that read the row after this one began (so it was seen);
//   - a refused save wrote nothing (its unique figure is nowhere);
//   - no action took longer than the hang limit; every error is a refusal explained to the user.
// Used by bench/workstations_bench and, as a short run, by the tests.
#include "db/Database.h"
#include <QString>
#include <map>
#include <vector>

struct LoadOptions {
    ConnectionParams params;
    int organisationKey = 0;
    int clerks = 20;
    int seconds = 120;
    int thinkMinMs = 300, thinkMaxMs = 1500;
    int hangLimitMs = 10000;
    unsigned seed = 1;
};

struct ActionFigures {
    int count = 0, conflicts = 0, lockWaits = 0, errors = 0;
    std::vector<double> ms;
    double Percentile(double p) const;
    double Max() const;
};

struct LoadReport {
    std::map<QString, ActionFigures> actions;  // by action name
    int savesDone = 0, savesRefused = 0;
    int silentLosses = 0;      // a done save gone without a later done save having seen it
    int refusedButWritten = 0; // a refused save's figure found in the database
    int hangs = 0;             // actions over the hang limit
    int unexplainedErrors = 0; // failures that are neither a refusal nor a lock message
    QStringList problems;      // the first few of the above, in words
    bool Ok() const { return !silentLosses && !refusedButWritten && !hangs && !unexplainedErrors; }
};

LoadReport RunClerks(const LoadOptions &options);
// The report as the benchmark prints it.
QString FormatLoadReport(const LoadOptions &options, const LoadReport &report);
