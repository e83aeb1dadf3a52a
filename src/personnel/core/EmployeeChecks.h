#pragma once
// The rules an employee card and a post assignment must keep before they are written, whoever
// writes them: the employee editor checks the row it posts, the load from a spreadsheet checks
// every row of the file with the same functions and the same messages.
#include "db/DataSet.h"
#include <QString>
#include <functional>
#include <optional>

// The value of a column of the row being checked (NULL when it has none).
using FieldOf = std::function<Value(const QString &column)>;

// EMP_TAB and EMP_FNAME filled.
std::optional<CheckFailure> CheckEmployeeCard(const FieldOf &field);
// DEP_ID, PROF_ID and EMPS_QUANTRATE filled, the share above zero, dismissal not before admission.
std::optional<CheckFailure> CheckAssignment(const FieldOf &field);

// The staff schedule's rule: the rates held in a department and profession stay within its
// STF_VACANCY. A warning only; shares are compared to a millionth.
bool VacanciesExceeded(double vacancies, double filled);
QString VacanciesExceededText(double vacancies, double filled);
