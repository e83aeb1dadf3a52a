#pragma once
// "Групповая обработка доплат": the post assignments (page "Картотека") or staff positions
// (page "Штатное расписание") of a department's branch, one kind of allowance added to or
// removed from the ticked rows, and the allowances of the current row edited one by one below
// the list. The lists, the checks and the writes live in GroupStimul.
#include "bulk/core/GroupStimul.h"
#include "ui/WindowFrame.h"
#include <memory>

class DataGrid;
class DeptTreeCombo;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

class BrowseGroupStimul : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseGroupStimul(DMVirmena &dm, QWidget *parent = nullptr);
    ~BrowseGroupStimul() override;

    GroupStimul &Data() { return *m_gs; }
    GroupStimul::Page CurrentPage() const;
    void SetPage(GroupStimul::Page page);
    DataGrid *ListGrid(GroupStimul::Page page) const;
    DataGrid *DetailGrid(GroupStimul::Page page) const;

    // The commands, as the buttons run them.
    void NMakeListClick();
    void NExecuteClick();
    void NInsertStimulClick();
    void NDeleteStimulClick();
    void NMarkClick();
    void NUnmarkClick();
    void NMarkAllClick();
    void NUnmarkAllClick();
    void NInvertClick();

    // Chooses the action ("Добавить доплату" / "Удалить доплату", None for nothing) and the kind.
    void SetAction(GroupStimul::Action action);
    GroupStimul::Action CurrentAction() const;
    bool SetKind(int64_t stimId);
    int64_t CurrentKind() const;

    // Parts, named as the window knows them.
    DeptTreeCombo *E_Dep = nullptr;
    QPushButton *NMakeList = nullptr;
    QComboBox *CBAction = nullptr;
    QComboBox *CBStimul = nullptr;
    QLineEdit *E_Percent = nullptr;
    QLineEdit *E_Sum = nullptr;
    QPushButton *NExecute = nullptr;
    QPushButton *NClose = nullptr;
    QTabWidget *PageControl = nullptr;
    DataGrid *DBGEmpList = nullptr;
    DataGrid *DBGStaffList = nullptr;
    DataGrid *DBGEmpStimul = nullptr;
    DataGrid *DBGStaffStimul = nullptr;

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildPage(GroupStimul::Page page);
    void BuildGrids();
    DataGrid *BuildDetailGrid(GroupStimul::Page page);
    void PageChanged();
    void ActionChanged();
    void ListRowChanged(GroupStimul::Page page);
    void TitleClicked(GroupStimul::Page page, int column);
    void FocusBox(const QString &column);
    MemTable &CurrentList();
    // Runs an action under the general error box; a refused detail post is shown as a refusal.
    using WindowFrame::Run;
    bool Run(const std::function<void()> &action, GroupStimul::Page page);

    std::unique_ptr<GroupStimul> m_gs;
    bool m_syncing = false;
};
