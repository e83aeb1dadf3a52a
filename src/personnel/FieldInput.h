#pragma once
// What the user types into an entry field, turned into a column's value: a salary, a share of
// the rate, a date, a name. A refusal comes back as a check result (a Russian message and the
// column to focus), so the window shows it like any other check and keeps the old value.
#include "db/DataSet.h"
#include "db/MemTable.h"
#include <QString>
#include <optional>
#include <variant>

struct FieldInputOptions {
    bool allowNegative = false;  // salaries, shares and percentages are never below zero
};

// The value of `text` for the column (an empty text is NULL), or the refusal naming `caption`.
// Numbers take "." or "," and blanks between digit groups; dates are dd.MM.yyyy (also d.M.yy).
std::variant<Value, CheckFailure> ParseFieldInput(const MemColumn &column, const QString &text,
                                                  const QString &caption, FieldInputOptions options = {});

// Puts the typed text into the current row of the data set (into edit when it browses).
// Nothing changes when the text is refused.
std::optional<CheckFailure> SetFieldFromText(DataSet &set, const QString &column, const QString &text,
                                             const QString &caption, FieldInputOptions options = {});

// The date forms accepted from the keyboard.
QDate ParseUserDate(const QString &text);
