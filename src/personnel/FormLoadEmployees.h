#pragma once
// "Загрузка сотрудников из файла": the template to fill, the file read and checked row by row
// with every problem listed (filterable, printable, savable) and the counts of what will be
// added, the departments and professions the directories lack, and the load itself, written
// in one transaction once no error is left. Also the export of the employees in the same form.
#include "personnel/core/EmployeeImport.h"
#include "ui/WindowFrame.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class FormLoadEmployees : public WindowFrame {
    Q_OBJECT

public:
    explicit FormLoadEmployees(DMVirmena &dm, QWidget *parent = nullptr);

    // Reads and checks the file (no dialog); the list and the counts show the result.
    void CheckFile(const QString &path);
    // Checks the chosen file again, with the options as ticked now.
    void Recheck();
    // Writes the checked file; `confirmWarnings` answers the question about warnings (tests).
    bool LoadChecked(const std::function<bool(const QString &)> &confirmWarnings = {});
    bool SaveTemplate(const QString &path);
    bool ExportEmployees(const QString &path, const QDate &date);
    // The problem lines shown now (after the filter), as saved or printed.
    QStringList ShownLines() const;
    bool SaveProblems(const QString &path);
    const ImportPlan &Plan() const { return m_plan; }

    QLineEdit *E_File = nullptr;
    QCheckBox *CB_CreateMissing = nullptr;
    QCheckBox *CB_UpdateExisting = nullptr;
    QLabel *L_Summary = nullptr;
    QLabel *L_Missing = nullptr;
    QComboBox *CB_Kind = nullptr;
    QLineEdit *E_Filter = nullptr;
    QTableWidget *G_Problems = nullptr;
    QTableWidget *G_Row = nullptr;
    QDateEdit *D_ExportDate = nullptr;
    QPushButton *B_Load = nullptr;

private:
    void ChooseFile();
    void ChooseTemplatePath();
    void ChooseExportPath();
    void ChooseProblemsPath();
    void Print();
    void ShowPlan();
    void ApplyFilter();
    void ShowRowOf(int problem);
    ImportOptions Options() const;

    QString m_path;
    ImportPlan m_plan;
};
