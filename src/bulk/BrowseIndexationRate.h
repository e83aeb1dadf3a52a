#pragma once
// "Индексация окладов": the post assignments (page "Картотека") or staff positions (page
// "Штатное расписание") of a department's branch, their new salaries by a percentage or a sum,
// ticks, and the saving of the ticked rows. The lists, the computing and the writes live in
// IndexationRate; this window shows them and its refusals.
#include "bulk/core/IndexationRate.h"
#include "ui/WindowFrame.h"
#include <memory>

class DataGrid;
class DeptTreeCombo;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class BrowseIndexationRate : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseIndexationRate(DMVirmena &dm, QWidget *parent = nullptr);
    ~BrowseIndexationRate() override;

    IndexationRate &Data() { return *m_ix; }
    IndexationRate::Page CurrentPage() const;
    void SetPage(IndexationRate::Page page);
    DataGrid *Grid(IndexationRate::Page page) const;

    // The commands, as the buttons run them.
    void NMakeListClick();
    void NComputeClick();
    void NSaveClick();
    void NPrintClick();
    void NMarkClick();
    void NUnmarkClick();
    void NMarkAllClick();
    void NUnmarkAllClick();
    void NInvertClick();

    // Parts, named as the window knows them.
    DeptTreeCombo *E_Dep = nullptr;
    QLineEdit *E_Percent = nullptr;
    QGroupBox *GBMethod = nullptr;
    QRadioButton *RBPercent = nullptr;
    QRadioButton *RBSum = nullptr;
    QLabel *L_Sum = nullptr;
    QLineEdit *E_Sum = nullptr;
    QCheckBox *CBRound = nullptr;
    QPushButton *NMakeList = nullptr;
    QPushButton *NCompute = nullptr;
    QPushButton *NSave = nullptr;
    QPushButton *NPrint = nullptr;
    QPushButton *NClose = nullptr;
    QTabWidget *PageControl = nullptr;
    DataGrid *DBGEmpList = nullptr;
    DataGrid *DBGStaffList = nullptr;

protected:
    void OnFirstShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildPage(IndexationRate::Page page);
    void BuildEmployeeGrid();
    void BuildStaffGrid();
    void PageChanged();
    void TitleClicked(IndexationRate::Page page, int column);
    MemTable &CurrentList();

    std::unique_ptr<IndexationRate> m_ix;
};
