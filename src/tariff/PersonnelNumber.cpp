/*
 * Proposes a personnel number from the numbers already in use in an organisation.
 */
#include "tariff/PersonnelNumber.h"
#include "db/Database.h"
#include <algorithm>

int64_t FirstFreeNumber(std::vector<int64_t> numbers)
{
    if (numbers.empty()) return 1;
    std::sort(numbers.begin(), numbers.end());
    // Walks the sorted list from its smallest value. For 3, 4, 4, 7 the candidate becomes 4, then
    // 5; the second 4 is skipped, and 7 stops the walk at 5.
    int64_t candidate = numbers.front();
    for (int64_t n : numbers) {
        if (n > candidate) break;
        if (n == candidate) ++candidate;   // a repeated number is below the candidate by now
    }
    return candidate;
}

int64_t FirstFreePersonnelNumber(Transaction &tr, int organisationKey)
{
    Statement st(tr, QStringLiteral(
        "SELECT EMP_TAB FROM EMPLIST WHERE DEP_ID_INTERNAL = :DEP_ID_INTERNAL AND EMP_TAB IS NOT NULL"));
    st.Set(QStringLiteral("DEP_ID_INTERNAL"), organisationKey);
    st.Open();
    std::vector<int64_t> numbers;
    while (st.Fetch()) numbers.push_back(st.Get(0).toInt64());
    st.Close();
    return FirstFreeNumber(std::move(numbers));
}
