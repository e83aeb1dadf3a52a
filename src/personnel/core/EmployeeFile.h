#pragma once
// The form in which employees travel in a spreadsheet: one row per post assignment, the card
// of the employee repeated (or left empty) on the rows of his further posts, the allowances of
// the post as groups of three columns (code, percentage, sum). The template, the export and the
// load all take their columns from here.
#include "db/Database.h"
#include <QDate>
#include <QString>
#include <vector>

class SheetWriter;

struct EmployeeFileColumn {
    enum class Kind { Integer, Text, Date, Double, Money, Flag, Sex, PostKind, Department, Profession, Level, Category, Breaks };
    QString key;          // EMPLIST or EMPSTAF column; "BREAKS1" / "BREAKS2" for the seniority breaks
    QString title;        // the column title in the file
    Kind kind;
    int size = 0;         // Text: most characters
    bool card = false;    // a column of the employee card (EMPLIST), not of the post
    QString explanation;  // for the sheet of explanations
    QString example;
};

// The fixed columns in the order of the template; allowances follow them.
const std::vector<EmployeeFileColumn> &EmployeeFileColumns();
// Titles of the allowance group `n` (from 1): code, percentage, sum.
QString AllowanceCodeTitle(int n);
QString AllowancePercentTitle(int n);
QString AllowanceSumTitle(int n);
// How many allowance groups the template offers.
constexpr int TemplateAllowanceGroups = 6;
// A title as it is compared: lower case, "ё" as "е", single blanks, without a closing ":" or "*".
QString NormalizedTitle(const QString &title);

// "01.02.2010-31.03.2010; 05.05.2012-06.06.2012"
QString BreaksText(const std::vector<std::pair<QDate, QDate>> &breaks);

// The employees of the organisation with their posts current on `date`, in the file's form
// (the first sheet of the load). Reads in the given transaction.
struct EmployeeExportCounts {
    int employees = 0, posts = 0, allowances = 0;
};
EmployeeExportCounts WriteEmployeesSheet(Transaction &tr, int organisationKey, const QDate &date, SheetWriter &sheet);
// The empty form: titles, one example row left out, the widths of the columns.
void WriteEmployeeTemplateSheet(SheetWriter &sheet);
// The second sheet of the template: each column with its meaning and an example, then the
// organisation's departments and professions as the file may name them.
void WriteEmployeeTemplateHelpSheet(Transaction &tr, int organisationKey, SheetWriter &sheet);

// The file name suggested for an export or a template.
QString EmployeeExportFileName(const QDate &date);
QString EmployeeTemplateFileName();
