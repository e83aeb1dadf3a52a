/*
 * Shows the executed-script log read-only in a grid over a DataSet built on the session's read and
 * write transactions. The data set opens on first show and closes when the window closes. The date
 * and time columns keep fixed widths, and the script and comment columns split what the viewport
 * leaves; this is recomputed on every resize. An event filter on the grid's viewport answers
 * tooltip events through CellToolTip, which shows a cell's text only when it overflows its column.
 */
#include "maintenance/BrowseScriptFilFil.h"
#include "session/DMVirmena.h"
#include "db/DataSet.h"
#include "maintenance/core/UpdateScriptRun.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// These indexes follow the order of the columns given to SetDataSet below. The fixed-width,
// width-sharing and tooltip code all depend on that order.
constexpr int ScriptColumn = 0, DateColumn = 1, TimeColumn = 2, NodeColumn = 3;
}

BrowseScriptFilFil::BrowseScriptFilFil(DMVirmena &dm)
    : WindowFrame(dm, QStringLiteral("BrowseScriptFilFil"), QStringLiteral("Выполненные скрипты"))
{
    SetHelp(1018);
    setMinimumSize(550, 250);
    resize(760, 320);

    m_data = std::make_unique<DataSet>(dm.ReadTransVirmena, dm.WriteTransVirmena);
    SetUpScriptLogData(*m_data);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGScriptFulFil"));
    m_grid->SetReadOnly(true);
    m_grid->SetDataSet(*m_data, {
        GridColumn::Of(QStringLiteral("SCR_SCRIPTNAME"), QStringLiteral("Скрипт")).Kind(GridColumnKind::Text).ReadOnly(),
        GridColumn::Of(QStringLiteral("SCR_DATE"), QStringLiteral("Дата"), 80).ReadOnly(),
        GridColumn::Of(QStringLiteral("SCR_TIME"), QStringLiteral("Время"), 70).ReadOnly(),
        GridColumn::Of(QStringLiteral("SCR_NODE"), QStringLiteral("Комментарий")).Kind(GridColumnKind::Text).ReadOnly(),
    });
    m_grid->SetFilterRowVisible(false);
    // Fixed keeps the 80 and 70 px given to date and time, so ShareColumnWidths can treat their
    // sum as the part of the viewport that is already taken.
    m_grid->horizontalHeader()->setSectionResizeMode(DateColumn, QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionResizeMode(TimeColumn, QHeaderView::Fixed);
    // Cell tooltip events reach the viewport, not the grid itself, so the filter is installed
    // there.
    m_grid->viewport()->installEventFilter(this);
    lay->addWidget(m_grid);
    // nothing to add, delete or edit here
    connect(m_grid, &DataGrid::insertPressed, this, [] {});
    connect(m_grid, &DataGrid::deletePressed, this, [] {});
    connect(m_grid, &DataGrid::enterPressed, this, [] {});
}

BrowseScriptFilFil::~BrowseScriptFilFil()
{
    ReleaseWidgets();
}

void BrowseScriptFilFil::OnFirstShow()
{
    // The data set opens only when the window first appears. The widths are shared again here,
    // once the viewport has its shown size.
    m_data->Open();
    ShareColumnWidths();
    m_grid->setFocus();
}

void BrowseScriptFilFil::OnClosing()
{
    // Closes the data set opened in OnFirstShow.
    m_data->Close();
}

void BrowseScriptFilFil::resizeEvent(QResizeEvent *event)
{
    WindowFrame::resizeEvent(event);
    ShareColumnWidths();
}

void BrowseScriptFilFil::ShareColumnWidths()
{
    if (!m_grid) return;
    const int fixed = m_grid->columnWidth(DateColumn) + m_grid->columnWidth(TimeColumn);
    // Example: a 700 px viewport with 80 + 70 fixed leaves 550, which gives 275 and 275. With 551
    // it gives 275 and 276, so the two columns always add up to rest. Below 120 px the floor
    // applies, and the columns then overflow the viewport.
    const int rest = std::max(120, m_grid->viewport()->width() - fixed);
    m_grid->setColumnWidth(ScriptColumn, rest / 2);
    m_grid->setColumnWidth(NodeColumn, rest - rest / 2);
}

QString BrowseScriptFilFil::CellToolTip(int row, int column) const
{
    // Only the two columns that share width can be too narrow. Date and time never get a tooltip.
    if (column != ScriptColumn && column != NodeColumn) return {};
    if (row < 0 || row >= m_grid->Model()->RowCount()) return {};
    const QString text = m_grid->Model()->TextAt(row, column);
    // Example: a 150 px column leaves 142 px. A text 160 px wide gets the tooltip; one 140 px wide
    // does not.
    const int room = m_grid->columnWidth(column) - 8;  // the cell's margins
    return m_grid->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool BrowseScriptFilFil::eventFilter(QObject *watched, QEvent *event)
{
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_grid->indexAt(help->pos());
        const QString tip = index.isValid() ? CellToolTip(index.row(), index.column()) : QString();
        // hideText removes a tooltip still showing from a cell that needed one.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, m_grid->viewport(), m_grid->visualRect(index));
        // The cell rectangle passed to showText hides the tooltip once the mouse leaves that cell.
        // Returning true keeps the default tooltip handling from running as well.
        return true;
    }
    return WindowFrame::eventFilter(watched, event);
}
