#pragma once
// "Выполненные скрипты": the executed-script log, oldest run first, read when the window is
// shown. Read-only; a click on a column title sorts by it. The date and time keep their width,
// the script and the comment share the rest and show their whole text as a tooltip when it
// does not fit.
#include "ui/WindowFrame.h"
#include <memory>

class DataGrid;
class DataSet;

class BrowseScriptFilFil : public WindowFrame {
    Q_OBJECT

public:
    explicit BrowseScriptFilFil(DMVirmena &dm);
    ~BrowseScriptFilFil() override;

    DataSet &Data() { return *m_data; }
    DataGrid *Grid() const { return m_grid; }
    // The tooltip of a cell: its whole text when the column is too narrow for it, else empty.
    QString CellToolTip(int row, int column) const;

protected:
    void OnFirstShow() override;
    void OnClosing() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShareColumnWidths();

    std::unique_ptr<DataSet> m_data;
    DataGrid *m_grid = nullptr;
};
