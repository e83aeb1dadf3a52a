#pragma once
// "Картотека работников": the organisation's department tree on the left, the employees and
// their posts in the chosen department on the right, the report date, the search by
// personnel number or surname, and the print menu of every personnel report. Employees are
// added and changed in ModifiEmpList, which keeps this window disabled while it is open.
#include "ui/WindowFrame.h"
#include "db/MemTable.h"
#include "personnel/CardIndexData.h"
#include "personnel/ModifiEmpList.h"
#include <QDate>
#include <QPointer>
#include <functional>
#include <memory>

class DataGrid;
class DeptTree;
class ModifiEmpList;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

// What a print of the card index gets from the window.
struct CardIndexPrintContext {
    DMVirmena &dm;
    QWidget *window;
    QDate reportDate;                 // E_Date
    bool excel = false;               // CBExcel
    int64_t department = 0;           // the selected tree node
    int64_t departmentParent = 0;
    QString departmentText;
    int departmentLevel = 0;
    const DataSet *employees = nullptr;  // the grid's rows as filtered; its current row is the grid's
    QString sortField;                   // the field of the sort column
    MemTable *heading = nullptr;         // DSetCorporate, opened with the date and organisation
};
// A print of the menu; the reports register theirs by item name ("NCard", "NVirmenaList3"...).
// Items without one stay disabled.
using CardIndexPrint = std::function<void(CardIndexPrintContext &context)>;
void RegisterCardIndexPrint(const QString &item, CardIndexPrint print);

class BrowseEmpList : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseEmpList(DMVirmena &dm);
    ~BrowseEmpList() override;

    CardIndexData &Data() { return *m_data; }
    DataGrid *DBGEmpList() const { return m_grid; }
    DeptTree *TVDep() const { return m_tree; }
    ModifiEmpList *Editor() const { return m_editor; }
    MemTable &DSetCorporate() { return m_corporate; }

    void NInsertClick();
    void NModifiClick();
    void NDeleteClick();
    void NLookUpTabClick();
    void NCollapseClick();
    void NExpandeClick();
    // Runs an item of the print menu.
    void NPrintItemClick(const QString &item);

    QDateEdit *E_Date = nullptr;
    QCheckBox *CBExcel = nullptr;
    QLineEdit *E_Tab = nullptr;
    QPushButton *NLookUpTab = nullptr;
    QToolButton *NPrint = nullptr;
    QMenu *PMPrint = nullptr;

    // Reads the departments again; the tree follows when they were changed elsewhere (the
    // directory of departments). The current department stays, or the organisation when it
    // was deleted.
    void RefreshDepartments();

protected:
    void changeEvent(QEvent *event) override;
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    void NodeChosen();
    void SelectDepartment(int64_t depId);
    void OpenEditor(int openMode, int64_t empId);
    void EditorClosed();
    void ReapplyFilter();
    void BuildPrintMenu();

    std::unique_ptr<CardIndexData> m_data;
    MemTable m_corporate;
    DeptTree *m_tree = nullptr;
    DataGrid *m_grid = nullptr;
    QSplitter *m_splitter = nullptr;
    QPointer<ModifiEmpList> m_editor;
    bool m_syncingTree = false;
};

