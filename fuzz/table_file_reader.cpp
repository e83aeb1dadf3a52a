// The reader of the spreadsheets a user loads: any bytes, as an .xlsx archive or as CSV text,
// give rows or a message, never a crash; a refusal keeps no rows.
#include "reports/xlsx/TableFileReader.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TableReadLimits limits;
    limits.maxRows = 2000;  // small limits: the fuzzer reaches them
    limits.maxPartBytes = 8 * 1024 * 1024;
    limits.maxColumns = 64;
    for (const char *name : {"fuzz.xlsx", "fuzz.csv"}) {
        const TableFile f = ReadTableData(bytes, QString::fromLatin1(name), limits);
        if (f.ok != f.error.isEmpty()) std::abort();
        if (!f.ok && !f.rows.empty()) std::abort();
        if (int(f.rows.size()) > limits.maxRows) std::abort();
        int last = 0;
        for (const TableRow &r : f.rows) {
            if (r.number <= last || int(r.cells.size()) > limits.maxColumns) std::abort();
            last = r.number;
        }
    }
    return 0;
}
