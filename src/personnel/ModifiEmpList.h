#pragma once
// "Добавление данных о работнике" / "Изменение данных о работнике": one employee with the
// posts he holds and their allowances, the pay of the current post computed as the user types.
// Nothing reaches the database before "Сохранить", which writes the whole employee in one
// transaction; closing any other way discards every change. The seniority breaks are the
// exception: their window saves each break at once.
#include "personnel/EmployeeEditorData.h"
#include "personnel/ModifiEmpsSpec.h"
#include "ui/WindowFrame.h"
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class DMVirmena;
class DataGrid;
class FormBinding;
class ModifiEmpsSpec;
class PlacementStorage;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QToolButton;

class ModifiEmpList : public WindowFrame {
    Q_OBJECT

public:
    // `openMode` 0 adds an employee, 1 changes the employee `empId`. The report date is the
    // card index's date.
    ModifiEmpList(DMVirmena &dm, int openMode, int64_t empId, const QDate &reportDate);
    ~ModifiEmpList() override;

    EmployeeEditorData &Data() { return *m_data; }
    bool Saved() const { return m_data->Saved(); }
    ModifiEmpsSpec *BreakWindow() const { return m_breaks; }

    // "Сохранить": false when a check refused (message shown, focus moved) or the save failed
    // (the window stays open with everything as it was).
    bool NSaveClick();
    void NCancelClick();
    void NInsertStafClick();
    void NDeleteStafClick();
    void NInsertStimClick();
    void NDeleteStimClick();
    void SelectDepClick();
    void SelectProfClick();
    void SelectStaffClick();
    void NEmpsSpecClick();

    // Employee.
    QLineEdit *DBEdit_TAB = nullptr;
    QLineEdit *DBEdit_FName = nullptr;
    QLineEdit *DBEdit_NName = nullptr;
    QLineEdit *DBEdit_SName = nullptr;
    QLineEdit *DBE_EMP_DSTAGE = nullptr;
    QLineEdit *DBE_EMP_DSPECSTAG = nullptr;
    QButtonGroup *DBRadioGroup1 = nullptr;
    QPushButton *NEmpsSpec = nullptr;
    // Posts.
    DataGrid *DBGEmpStaf = nullptr;
    QPushButton *NInsertStaf = nullptr;
    QPushButton *NDeleteStaf = nullptr;
    QLineEdit *DBE_Dep_Def = nullptr;
    QToolButton *SelectDep = nullptr;
    QLineEdit *DBE_Prof_Def = nullptr;
    QToolButton *SelectProf = nullptr;
    QToolButton *SelectStaff = nullptr;
    QComboBox *DB_QualificLevel = nullptr;
    QComboBox *DB_QualificCat = nullptr;
    QLineEdit *DBD_EMPS_DQUAC = nullptr;
    QLineEdit *DBE_EMPS_TCAT = nullptr;
    QButtonGroup *DBE_Basic = nullptr;
    QLineEdit *DBE_EMPS_RATE = nullptr;
    QCheckBox *DB_EMPS_GRADE_COUNTRY = nullptr;
    QLineEdit *E_EMPS_GRADE_COUNTRY = nullptr;
    QLineEdit *DBE_EMPS_QUANTRATE = nullptr;
    QLineEdit *E_Itog1 = nullptr;
    QCheckBox *DBE_EMPS_STAG = nullptr;
    QLineEdit *E_Koeff6 = nullptr;
    QLineEdit *E_Itog6 = nullptr;
    QCheckBox *DBE_EMPS_SPECSTAG = nullptr;
    QLineEdit *E_Koeff7 = nullptr;
    QLineEdit *E_Itog7 = nullptr;
    DataGrid *DBGDSetEmpsStimulate = nullptr;
    QLineEdit *E_Itog8 = nullptr;
    QLineEdit *E_MROT = nullptr;
    QLineEdit *DBE_EMPS_TEXT = nullptr;
    QLineEdit *DBD_EMPS_DADM = nullptr;
    QLineEdit *DBD_EMPS_DDISM = nullptr;
    QPushButton *BitBtSave = nullptr;
    QPushButton *BitBtnCancel = nullptr;

    // The computed displays as shown ("#,##0.00").
    static QString DisplayMoney(Money m);
    static QString DisplayMoney(double v);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildWindow();
    QWidget *BuildEmployeePanel();
    QWidget *BuildPostList();
    QWidget *BuildPostDetails();
    void ShowTotals();
    void UpdateCommandStates();
    void ShowRefusal(const CheckFailure &failure);
    void FocusField(const QString &column);
    bool Run(const std::function<void()> &action);

    DMVirmena &m_dm;
    std::unique_ptr<EmployeeEditorData> m_data;
    FormBinding *m_employeeFields = nullptr;
    FormBinding *m_postFields = nullptr;
    PlacementStorage *m_placement = nullptr;
    QSplitter *m_splitter = nullptr;
    QPointer<ModifiEmpsSpec> m_breaks;
    bool m_finished = false;
    bool m_shown = false;
    bool m_warningPending = false;
};
