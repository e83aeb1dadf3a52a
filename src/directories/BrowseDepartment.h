#pragma once
// "Справочник подразделений": the department tree of the working organisation. Page "1" shows
// the tree (the organisation at the root) and edits a department in ModifiDepartment; page
// "2" edits the departments in place as a tree grid. In choose mode (ChooseDepartment) the
// window hands a department back.
#include "ui/WindowFrame.h"
#include "db/DataSet.h"
#include <QPointer>
#include <memory>

class DeptTree;
class DepartmentGridPage;
class ModifiDepartment;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

class BrowseDepartment : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseDepartment(DMVirmena &dm, OpenMode mode = OpenMode::Browse);
    ~BrowseDepartment() override;

    DataSet &DSetDepartment() { return *m_data; }
    DeptTree *TVDepartment() const { return m_tree; }
    DepartmentGridPage *Page2() const { return m_page2; }
    QTabWidget *Pages() const { return m_pages; }
    ModifiDepartment *Editor() const { return m_editor; }

    // Page "1" commands.
    void NInsertLevelClick();   // "На текущий уровень"
    void NInsertChildClick();   // "Подчиненную структуру"
    void NModifiClick();
    void NDeleteClick();
    void NSelectClick();
    void NPrintClick();
    void NCollapseClick();
    void NExpandClick();

    // The editor saved a department: the tree is read again and shows it.
    void EditorSaved(const Value &key);

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenEditor(EditorMode mode);
    void OnPageChanged(int page);
    void Activate();  // double click or Enter on a node
    bool SyncCurrentRow();

    std::unique_ptr<DataSet> m_data;
    QTabWidget *m_pages = nullptr;
    DeptTree *m_tree = nullptr;
    DepartmentGridPage *m_page2 = nullptr;
    QMenu *m_addMenu = nullptr;
    QPointer<ModifiDepartment> m_editor;
    int m_page = 0;
    bool m_switching = false;
};

// "Добавление подразделения" / "Изменение подразделения": the record editor of page "1",
// over the directory's current row (inserted or put into edit before it opens).
class ModifiDepartment : public WindowFrame {
    Q_OBJECT

public:
    ModifiDepartment(DMVirmena &dm, BrowseDepartment &browse, DataSet &data, EditorMode mode);
    ~ModifiDepartment() override;

    // "Сохранить": false when the full name is missing (focus there) or the save failed.
    bool NSaveClick();
    void NCancelClick();
    bool Saved() const { return m_saved; }

    QLineEdit *E_Kod = nullptr;
    QLineEdit *E_Def = nullptr;
    QLineEdit *E_DefFull = nullptr;
    QPushButton *NSave = nullptr;
    QPushButton *NCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closed any way without a save: the pending insert or edit is dropped.
    void OnClosing() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BrowseDepartment &m_browse;
    DataSet &m_data;
    bool m_saved = false;
    bool m_finished = false;    // saved or dropped: the row is no longer this editor's
    bool m_followFull = false;  // the short name was empty when the user entered the field
};

// The page "2" tree grid alone, titled with the organisation's name.
class BrowseDep : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseDep(DMVirmena &dm);
    ~BrowseDep() override;
    DepartmentGridPage *Page() const { return m_page; }

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    DepartmentGridPage *m_page = nullptr;
};
