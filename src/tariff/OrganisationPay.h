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

// The allowance rows of the lines' assignments that the pay leaves out because their kind is
// missing (NULL or not in STIMULATE): one text per assignment naming the employee and the post.
std::vector<QString> AllowancesWithoutKind(Transaction &tr, int organisationKey, const std::vector<PayLine> &lines);

// The run as CSV for the accountants' spreadsheet with Russian settings: UTF-8 with a byte-order
// mark (so that a spreadsheet program takes the Cyrillic titles as such), ";" between fields,
// a decimal comma and no thousands separator in amounts (read as numbers, not text), a header
// row of the Russian titles below, then one row per line.
void WritePayCsv(const std::vector<PayLine> &lines, QTextStream &out);
// The titles of the columns, in order, with what each holds: the header row and `pay --help`.
struct PayCsvColumn {
    const char *title;
    const char *meaning;
};
const std::vector<PayCsvColumn> &PayCsvColumns();
