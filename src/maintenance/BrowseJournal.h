#pragma once
// "Журнал изменений": the operations of a period, newest first, each unfolding into its changes
// (one line per changed field, «Оклад: 152 222.00 → 160 000.00»), filtered by department (with
// its sub-departments), employee, kind of change and table; undo of the chosen operation, purge
// of the journal before a date, print and .xlsx. On a database without the journal it says why
// it is empty.
#include "db/MemTable.h"
#include "reports/changes/JournalView.h"
#include "ui/WindowFrame.h"
#include <vector>

class DeptTreeCombo;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;

class BrowseJournal : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseJournal(DMVirmena &dm);
    ~BrowseJournal() override;

    JournalFilter Filter() const;
    // Reads the journal again with the filter of the moment.
    void Refresh();
    // The operation of the current line (its own or its parent's); 0 when none.
    int64_t CurrentOperation() const;
    // "Отменить операцию" and "Очистить журнал до даты" (both ask first).
    void NUndoClick();
    void NPurgeClick();
    void NPrintClick(bool excel);

    QTreeWidget *Tree() const { return m_tree; }
    QLabel *Notice() const { return m_notice; }
    const std::vector<JournalOperation> &Operations() const { return m_ops; }

    QDateEdit *E_From = nullptr, *E_To = nullptr;
    DeptTreeCombo *CBDep = nullptr;
    QLineEdit *E_Employee = nullptr;
    QComboBox *CBKind = nullptr, *CBTable = nullptr;

protected:
    void OnFirstShow() override;

private:
    void Fill();

    QTreeWidget *m_tree = nullptr;
    QLabel *m_notice = nullptr;
    MemTable m_departments;
    std::vector<JournalOperation> m_ops;
    bool m_hasJournal = false;
};
