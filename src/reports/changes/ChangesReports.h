#pragma once
// The change journal's prints: the list of "Журнал изменений" as its window filters it (report
// "journal", template Journal) and «Изменения окладов и доплат за период» (report "changes",
// template Changes): per employee and post, each change of the salary, the share or an
// allowance with who made it and when, and the monthly pay before and after it; the change of
// the monthly pay totalled per department. Both read the journal's tables (Update/journal.sql);
// on a database without them they are empty.
#include "reports/ReportRegistry.h"
#include "reports/changes/JournalView.h"

class SheetWriter;

namespace ChangesSet {
inline const char *const Heading = "frxDSetHeading";      // ORG_NAME, PERIOD, DEP_TEXT
inline const char *const Journal = "frxDSetJournal";      // OPERATION, KIND, LINE, EMPLOYEE, TABLE_TITLE
inline const char *const Departments = "frxDSetChangesDep";  // DEP_ID, DEP_TEXT, PAY_DIFF
inline const char *const Changes = "frxDSetChanges";      // DEP_ID, EMP_TAB, EMP_NAME, POST, WHEN, WHO, WHAT,
                                                          // PAY_BEFORE, PAY_AFTER, PAY_DIFF
}

// The registry's "journal" takes the period (date..dateEnd) and the department; the window prints
// with its whole filter through AddJournalSources.
JournalFilter JournalFilterOf(const ReportParams &params);
void AddJournalSources(Transaction &tr, const JournalFilter &filter, const ReportParams &heading, ReportDataSet &out);

// One change of an assignment's pay, as the report prints it.
struct PayChange {
    int64_t operation = 0;
    QDateTime time;
    QString who;             // the operation and where it came from
    int64_t empsId = 0, depId = 0;
    QString department, employee, post;
    int64_t tab = 0;
    QString what;            // «Оклад: 152 222.00 → 160 000.00; добавлена доплата 240 ...: 15 %»
    Money payBefore, payAfter;  // the monthly pay on the operation's day, before and after it
};

// The changes of salaries, shares and allowances of the organisation's assignments in the
// period (both days included), in the department's branch when given (0: every department);
// by department, employee and time.
std::vector<PayChange> BuildPayChanges(Transaction &tr, int organisation, const QDate &from, const QDate &to,
                                       int64_t department);

void BuildJournalReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void BuildChangesReport(Transaction &tr, const ReportParams &params, ReportDataSet &out);
void WriteJournalSheet(const ReportDataSet &data, SheetWriter &sheet);
void WriteChangesSheet(const ReportDataSet &data, SheetWriter &sheet);

void RegisterChangesReports(ReportRegistry &registry);

QString JournalFileBaseName();
QString ChangesFileBaseName(const QDate &from, const QDate &to);
