#pragma once
// "Штатное расписание": the department tree on the left, the positions of the current department
// and the allowances of the current position on the right. Opened from the main menu to browse
// and edit (OpenMode 4), or modally from the employee editor to choose a post (OpenMode 3).
// The rules live in StaffSchedule; this window shows its refusals and moves the focus.
#include "reports/staff/StaffListBuilder.h"
#include "staff/StaffSchedule.h"
#include "ui/WindowFrame.h"
#include <QWidget>
#include <memory>

class DMVirmena;
class DataGrid;
class DeptTree;
class QAction;
class QCheckBox;
class QMenu;
class QSplitter;
class QToolButton;
struct ReportParams;

class BrowseStaff : public WindowFrame {
    Q_OBJECT

public:
    // In choose mode the tree opens on `startDepartment` (DEP_ID, 0: where it opens anyway).
    explicit BrowseStaff(DMVirmena &dm, QWidget *parent = nullptr, OpenMode mode = OpenMode::Browse,
                         int64_t startDepartment = 0);
    ~BrowseStaff() override;

    StaffSchedule &Schedule() { return *m_schedule; }
    OpenMode Mode() const { return OpenModeAtStart(); }
    bool ChooseMode() const { return IsChooseMode(); }

    // The commands, as the buttons and menus run them.
    void NInsertClick();
    void NEditClick();
    void NDeleteClick();
    void NSelectClick();
    void NShapkaClick();
    void NExitClick();
    void NInsertStimulClick();
    void NDeleteStimulClick();
    void NCollapseClick();
    void NExpandClick();
    // "Печать штатного": the staff schedule in the variant of CB_FULL / CB_Short, as a preview or,
    // with CBExcel, a spreadsheet. The tree and the current department stay as they are.
    void PPrintNOGroupClick();
    // The items of "Печать Списков".
    void PM_ListEmpsClick();
    void PM_ListVacancyStaffClick();
    void PM_ListVacancyProfClick();
    // Where the spreadsheets of the prints go and whether they are opened (tests: a folder of
    // their own, nothing opened); by default the user's spreadsheet folder, opened.
    void SetSpreadsheetOutput(const QString &folder, bool open);
    // The spreadsheet the last print wrote ("" after a preview).
    QString LastSpreadsheet() const { return m_lastSheet; }

    // Makes a department current as a click in the tree would (false when refused or unknown).
    bool SelectDepartment(int64_t depId);
    // The field of the positions grid's selected column ("" when none).
    QString SelectedPositionField() const;
    // Moves the positions grid's cursor to a field of the current row.
    void FocusPositionField(const QString &field);

    // Parts, named as the window knows them.
    DeptTree *TVDep = nullptr;
    DataGrid *DBGDSetStaff = nullptr;
    DataGrid *DBGDSetStaffStimulate = nullptr;
    QSplitter *SplitterTree = nullptr;
    QSplitter *SplitterGrids = nullptr;
    QToolButton *NCollapse = nullptr;
    QToolButton *NExpand = nullptr;
    QToolButton *NInsert = nullptr;
    QToolButton *NEdit = nullptr;
    QToolButton *NDelete = nullptr;
    QToolButton *NSelect = nullptr;
    QToolButton *NPrintStaff = nullptr;
    QToolButton *NPrintLists = nullptr;
    QToolButton *NShapka = nullptr;
    QToolButton *NExit = nullptr;
    QCheckBox *CBExcel = nullptr;
    QCheckBox *CB_FULL = nullptr;
    QCheckBox *CB_Short = nullptr;
    QMenu *PMStaff = nullptr;         // pop-up menu of the positions grid
    QMenu *PMStaffStimulate = nullptr;
    QMenu *PMPrintLists = nullptr;
    QAction *ASelect = nullptr;       // "Выбрать" of the positions pop-up menu

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Nothing typed is lost: a refused save keeps the window open on the row.
    bool CanClose() override;
    void OnClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTree();
    void BuildToolBar(class QBoxLayout *into);
    void BuildGrids();
    void BuildMenus();
    void TreeNodeChanged();
    void MarkTreeCurrent();
    void SortPositionsBy(int column);
    // Posts what the grids hold (the allowance row first); a refusal is shown and false returned.
    bool SaveGrids(bool allowances = true);
    // Shows a refusal and puts the cursor on its column.
    void ShowFailure(const CheckFailure &failure, bool allowances = false);
    // Runs an action in the general error handler; a refused post on the way is shown as a refusal.
    bool Run(const std::function<void()> &action, bool allowances = false);
    QString FirstColumnText() const;
    // Saves what is pending and fills the parameters every print shares; false when refused.
    bool PrepareForPrint(ReportParams &params);
    void PrintList(StaffListKind kind);
    // New rows nobody typed into are dropped, not checked and saved, when the user leaves them.
    void DropUntouchedNewRows();
    // The focus went into one of the grids: the other one's untouched new row goes.
    void GridEntered(DataGrid *grid);

    DMVirmena &m_dm;
    std::unique_ptr<StaffSchedule> m_schedule;
    int64_t m_startDepartment = 0;
    bool m_shownOnce = false;
    QString LastDepartmentKey() const;
    bool m_syncingTree = false;
    bool m_dropQueued = false;
    DataGrid *m_focusGrid = nullptr;      // the grid the focus was last in
    QMetaObject::Connection m_focusWatch;
    QString m_sheetFolder;
    bool m_openSheets = true;
    QString m_lastSheet;
};

// Opens the staff schedule modally in choose mode for the employee editor: closes an open staff
// schedule window first, expands the tree to `department` (when not 0) and waits until the
// window is closed. On "Выбрать" it returns SelectedKey (PROF_ID), SelectedDepartmentKey (DEP_ID)
// and SelectedSalary (the level salary of the selected column, else the average); closed any
// other way, nothing.
Choice ChooseStaffPosition(DMVirmena &dm, QWidget *parent, int64_t department);

// Registers "Штатное расписание" in the main menu's command table.
void RegisterBrowseStaff();
