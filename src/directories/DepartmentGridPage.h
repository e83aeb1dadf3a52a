#pragma once
// The departments of the working organisation as an editable tree grid (page "2" of the
// department directory, and the window BrowseDep): "Наименование", "Полное наименование",
// "Код", indented under their parents; every posted or deleted row is committed at once.
#include "db/DataSet.h"
#include <QWidget>
#include <memory>

class DataGrid;
class WindowFrame;
class DMVirmena;
class QAction;
class QMenu;
class QToolBar;

class DepartmentGridPage : public QWidget {
    Q_OBJECT

public:
    DepartmentGridPage(DMVirmena &dm, QWidget *parent = nullptr);
    ~DepartmentGridPage() override;

    DataSet &DSetDep() { return *m_data; }
    DataGrid *DBGDep() const { return m_grid; }
    QToolBar *ToolBar() const { return m_bar; }
    QAction *NInsertLevel() const { return m_insertLevel; }
    QAction *NInsertChild() const { return m_insertChild; }
    QAction *NDelete() const { return m_delete; }

    // Opens the data set (again) and goes to the department with that key, if any.
    void Reopen(const Value &key = {});
    Value CurrentKey() const;

    // "На текущий уровень": beside the current department.
    void NInsertLevelClick();
    // "Подчиненную структуру": under the current department; in an organisation without
    // departments, under the organisation.
    void NInsertChildClick();
    // "Удалить": refused while departments hang under the row; asks first.
    void NDeleteClick();
    // Posts a pending change; false (message shown) when refused.
    bool Post();

    // Puts "Добавить", "Удалить" and the edit commands in a context menu of the grid.
    void BuildContextMenu();

private:
    bool Insert(const Value &parent);
    void Act(const std::function<void()> &action);

    DMVirmena &m_dm;
    std::unique_ptr<DataSet> m_data;
    Value m_newParent;
    DataGrid *m_grid = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *m_insertLevel = nullptr;
    QAction *m_insertChild = nullptr;
    QAction *m_delete = nullptr;
};
