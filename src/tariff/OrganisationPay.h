#pragma once
// The pay of every assignment of an organisation current on a date and, when asked, of every
// vacant share of its staff positions: what the accounting export and the benchmarks run.
#include "tariff/PayBreakdown.h"
#include "tariff/TariffSettings.h"
#include <QDate>
#include <QTextStream>
#include <cstdint>
#include <optional>
#include <vector>

class TariffSource;
class Transaction;

struct PayLine {
    std::optional<int64_t> empsId;   // empty on a vacancy
    std::optional<int64_t> empTab;   // empty on a vacancy
    std::optional<int64_t> stfId;    // the staff position (of an assignment: of its department and profession)
    double share = 0;                // share held, or the vacant share
    PayBreakdown pay;
};

struct OrganisationPayRun {
    std::vector<PayLine> lines;   // assignments by EMPS_ID, then vacancies by STF_ID
    int64_t statementCount = 0;   // statements of the run and of the source during it
};

// The select of the assignments current on :EMPS_DATA of the organisation's employees.
QString CurrentAssignmentsSql();

// Computes through the given source (live or batch) with the given settings.
OrganisationPayRun ComputeOrganisationPay(Transaction &tr, int organisationKey, const QDate &date,
                                          bool withVacancies, TariffSource &source,
                                          const TariffSettings &settings);

// The run as CSV: a header row, then one row per line; numbers with "." and no thousands separator.
void WritePayCsv(const std::vector<PayLine> &lines, QTextStream &out);
