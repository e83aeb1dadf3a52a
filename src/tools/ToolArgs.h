#pragma once
// The one argument parser of virmena-db: every command reads its words through it, so that all
// commands take options, dates and keys alike and every usage error ends with exit code 2.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

// Arguments of one command: positional values and "--name value" / "--flag" options.
struct ToolArgs {
    QStringList positional;
    QStringList flags;                 // options without a value that were given
    std::map<QString, QString> values; // options with a value (never empty)
    QString error;                     // not empty when the arguments do not fit (Russian)

    bool Has(const QString &option) const { return values.count(option) > 0 || flags.contains(option); }
    QString Value(const QString &option) const { return values.count(option) ? values.at(option) : QString(); }
};

// `valueOptions` take the next argument as their value; `flagOptions` take none. An unknown
// option, an option given twice, a missing or blank value, or another number of positional
// arguments than `positionalCount` is an error. A value is taken as given (file names may have
// blanks at their ends), but a value of blanks only counts as missing.
ToolArgs ParseToolArgs(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions,
                       int positionalCount);

// A date as every command takes it: ГГГГ-ММ-ДД or ДД.ММ.ГГГГ, a real calendar day.
// Returns an invalid date for anything else.
QDate ParseToolDate(const QString &text);
QString ToolDateError(const QString &option, const QString &text);

// A key: decimal digits only, from 1 to `max` (the range of its column). Returns 0 otherwise.
int64_t ParseToolKey(const QString &text, int64_t max);
QString ToolKeyError(const QString &what, const QString &text, int64_t max);

// Ranges of the key columns that commands take.
constexpr int64_t OrganisationKeyMax = 32767;      // DEP_ID_INTERNAL is SMALLINT
constexpr int64_t RowKeyMax = 2147483647;          // INTEGER keys (EMPS_ID)
