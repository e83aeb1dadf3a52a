#pragma once
// The personnel number proposed for a new employee.
#include <cstdint>
#include <vector>

class Transaction;

// The first gap above the smallest number in use (1, 2, 3, 5 give 4; 3, 4, 7 give 5);
// duplicates are passed over; 1 when there are none. Numbers below the smallest are never proposed.
int64_t FirstFreeNumber(std::vector<int64_t> numbers);

// The same over the personnel numbers of the organisation's employees.
int64_t FirstFreePersonnelNumber(Transaction &tr, int organisationKey);
