// The R1C1 -> A1 formula converter: any formula in any cell converts or is refused with a reason.
#include "reports/xlsx/CellReference.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    uint16_t row, column;
    std::memcpy(&row, data, 2);
    std::memcpy(&column, data + 2, 2);
    const QString formula = QString::fromUtf8(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    QString error;
    const auto a1 = ConvertR1C1ToA1(formula, int(row % 1100000) + 1, int(column % 16400) + 1, &error);
    if (!a1 && error.isEmpty()) std::abort();
    ParseCellRange(formula);
    return 0;
}
