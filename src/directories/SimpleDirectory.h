#pragma once
// The family of small reference directories: one grid over one table, edited in place, with a
// tool bar, a context menu, checks before a row is saved, a confirmation before a row is
// deleted and one or two prints. Each member is described by a SimpleDirectorySpec; the
// classes named after the windows (SimpleDirectories.h) only give their specs.
#include "directories/DirectoryRules.h"
#include "ui/WindowFrame.h"
#include "ui/GridColumn.h"
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

class DataGrid;
class QToolBar;

struct SimpleDirectorySpec {
    QString objectName, caption;
    int help = 0;
    QSize minSize;
    // the table
    QString selectSql, insertSql, updateSql, deleteSql, refreshSql;
    QString keyColumn, generator;
    int keyStep = 1;
    bool partitioned = false;  // rows of the working organisation (DEP_ID_INTERNAL)
    // a look-up list the columns may use (the tarification lists of the groups)
    QString lookupSql;
    // the grid; `lookup` is the look-up list's table (null without one)
    std::function<std::vector<GridColumn>(const MemTable *lookup)> columns;
    // before a save: fill-ins, then the check
    std::function<void(DataSet &)> fill;
    std::function<std::optional<CheckFailure>(const FieldReader &)> check;
    // the delete question: the beginning and the grid column whose text follows it in quotes
    // (-1: the beginning is the whole question)
    QString deleteBeginning;
    int deleteColumn = -1;
    // rows that can be neither edited nor deleted, with the refusals
    std::function<bool(const FieldReader &)> locked;
    QString editRefused, deleteRefused;
    // behaviour
    bool titleSort = true;
    bool initialSort = false;     // sorted by the first column when shown
    bool hasChoose = true;        // "Выбрать" (always disabled: never opened to choose)
    bool hasContextMenu = true;
    bool doubleClickEdits = false;
    // prints: the directory (F5, a tool button when `directoryPrintButton`) and the employees
    QString directoryPrint;
    bool directoryPrintButton = false;
    QString employeePrint, employeePrintCaption, employeePrintTip;
};

class SimpleDirectory : public WindowFrame {
    Q_OBJECT

public:
    SimpleDirectory(DMVirmena &dm, SimpleDirectorySpec spec);
    ~SimpleDirectory() override;

    const SimpleDirectorySpec &Spec() const { return m_spec; }
    DataSet &Data() { return *m_data; }
    DataGrid *Grid() const { return m_grid; }

    void NInsertClick();
    void NModifiClick();
    void NDeleteClick();
    void NPrintClick();
    void NPrintEmpClick();

protected:
    void OnFirstShow() override;
    bool CanClose() override;
    void OnClosing() override;

private:
    void BuildWindow();

    SimpleDirectorySpec m_spec;
    std::unique_ptr<DataSet> m_lookup;
    std::unique_ptr<DataSet> m_data;
    DataGrid *m_grid = nullptr;
};
