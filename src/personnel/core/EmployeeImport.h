#pragma once
// Loading employees, their posts and allowances from a spreadsheet (EmployeeFile.h gives the
// form): every row is read and checked first, with the rules of the employee editor and the
// file's own (a department, profession or allowance code that does not exist, one personnel
// number for two people), and nothing is written while an error remains. The write is one
// transaction: all rows or none.
#include "db/Database.h"
#include "reports/xlsx/TableFileReader.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

struct ImportProblem {
    enum class Severity { Error, Warning, Note };
    Severity severity = Severity::Error;
    int row = 0;          // the row of the file (from 1); 0 for the file as a whole
    QString column;       // the column title; may be empty
    QString message;
    // «строка 17, «Оклад»: "12 3О0" не является числом»
    QString Line() const;
};

struct ImportOptions {
    bool createMissing = false;   // departments and professions the directories lack are added
    bool updateExisting = false;  // rows of personnel numbers already in the organisation change them
    QDate date;                   // the vacancy rule counts the posts held on this day (today when empty)
};

struct PlannedAllowance {
    int row = 0;
    int64_t stimId = 0;
    Value percent, sum;
};

struct PlannedPost {
    int row = 0;
    std::map<QString, Value> values;  // EMPSTAF columns the file fills (DEP_ID, PROF_ID resolved)
    QString newDepartment, newProfession;  // to be created first (createMissing)
    int64_t existingId = 0;           // EMPS_ID of the post it updates
    std::vector<PlannedAllowance> allowances;
};

struct PlannedEmployee {
    int row = 0;
    int64_t tab = 0;
    std::map<QString, Value> card;    // EMPLIST columns the file fills
    std::optional<std::vector<std::pair<QDate, QDate>>> breaks[2];  // ordinary, special: when given
    int64_t existingId = 0;           // EMP_ID when the personnel number is in the organisation
    bool skipped = false;             // existing and not to be updated
    std::vector<PlannedPost> posts;
};

struct ImportPlan {
    QString fileName;
    std::vector<PlannedEmployee> employees;
    std::vector<ImportProblem> problems;
    QStringList missingDepartments, missingProfessions;  // as the file names them
    std::map<int, QStringList> rowTexts;  // the cells of every row read, for showing a problem's row
    QStringList titles;                   // the column titles as found
    // What the write will do.
    int newEmployees = 0, newPosts = 0, newAllowances = 0;
    int updatedEmployees = 0, updatedPosts = 0, skippedEmployees = 0;

    int ErrorCount() const;
    int WarningCount() const;
    bool HasErrors() const { return ErrorCount() > 0; }
    // "Будет добавлено: работников 3, должностей 4, надбавок 7" and the like.
    QString Summary() const;
};

// Reads the rows of a file already read (`file.ok`) and checks them against the organisation.
ImportPlan PrepareEmployeeImport(Transaction &read, int organisationKey, const TableFile &file, const QString &fileName,
                                 const ImportOptions &options);
// The file read and prepared; a file that cannot be read gives one error.
ImportPlan PrepareEmployeeImportFile(Transaction &read, int organisationKey, const QString &path,
                                     const ImportOptions &options);

struct ImportResult {
    int employeesAdded = 0, postsAdded = 0, allowancesAdded = 0;
    int employeesUpdated = 0, postsUpdated = 0;
    int departmentsCreated = 0, professionsCreated = 0;
};

// «Загрузка сотрудников из файла <имя>: N работников, M должностей»
QString ImportOperationText(const ImportPlan &plan);

// Writes the plan in `write` (started here, committed at the end, rolled back on any error).
// Refuses (std::logic_error) a plan with errors.
ImportResult WriteEmployeeImport(Transaction &write, int organisationKey, const ImportPlan &plan, const ImportOptions &options);
