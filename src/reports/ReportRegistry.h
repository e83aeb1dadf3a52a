#pragma once
// Every print of the program by name: how its data are built (database + parameters -> the
// report data sets), which template shows them, and, for the reports that have one, the
// spreadsheet layout. The windows and the command-line tool go through the same entries.
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class Database;
class Transaction;
class SheetWriter;

struct ReportParams {
    int organisationKey = 0;       // DEP_ID_INTERNAL of the working organisation
    QString organisationName;
    QDate date = QDate::currentDate();  // the report date ("today" for the directory lists)
    int formNumber = 0;            // tarification lists: the form 1..4, 0 the summary list
    int64_t empsId = 0;            // the employee card: the post assignment (EMPS_ID)
    // The staff schedule print: the variant ("normal", "short", "full"), the order of the
    // positions grid (its sort field, descending or not) and the department current in it.
    QString variant;
    QString positionSort;
    bool positionSortDescending = false;
    int64_t departmentKey = 0;
    QDate dateEnd;                 // the end of a period (the next seniority group list; date is its start)
    QString sortField;             // the card index's sort column (EMP_TAB, EMP_FNAME, ...)
    // The payroll fund: its year, the increase of the fund in per cent, and the department whose
    // branch is costed (0: the whole organisation) with its tree text for the heading.
    int fundYear = 0;
    double fundIncreasePercent = 10;
    int64_t department = 0;        // the card index's tree node (DEP_ID); 0: the organisation (also the fund's)
    QString departmentText;        // its text in the tree; read from the department when empty
};

using ReportBuilder = std::function<void(Transaction &read, const ReportParams &params, ReportDataSet &out)>;
using ReportSheetBuilder = std::function<void(const ReportDataSet &data, const ReportParams &params, SheetWriter &sheet)>;

struct ReportDefinition {
    QString name;          // command-line name: "department", "emplist-prof"
    QString title;         // what it is, in Russian
    QString templateName;  // file in Report/ without ".xml": "Department"
    ReportBuilder build;
    ReportSheetBuilder sheet;  // empty when the report has no spreadsheet form
    // When the template depends on the parameters (the staff schedule's variants); empty: templateName.
    std::function<QString(const ReportParams &)> templateFor = {};
};

// The template a report is shown with for these parameters.
QString ReportTemplateName(const ReportDefinition &def, const ReportParams &params);

class ReportRegistry {
public:
    // The registry with every report of the program (defined in ReportRegistry.cpp, library
    // virmena_reports, above the families: a new family registers its entries there).
    static ReportRegistry &Instance();

    void Register(ReportDefinition def);  // a second entry of one name replaces the first
    const ReportDefinition *Find(const QString &name) const;
    std::vector<const ReportDefinition *> All() const;  // by name

private:
    std::vector<ReportDefinition> m_defs;
};

// Runs the report's builder in a read-only snapshot transaction of its own (one moment of the
// database, whatever other workstations commit meanwhile).
ReportDataSet BuildReportData(const ReportDefinition &def, Database &db, const ReportParams &params);

// Loads the report's template from Report/ and lays it out over the data ([Date] prints the
// report date). A missing template gives a report without pages; template problems are added
// to `problems` when given.
PreparedReport PrepareReport(const ReportDefinition &def, const ReportDataSet &data, const ReportParams &params,
                             QStringList *problems = nullptr);
