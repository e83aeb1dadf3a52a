#pragma once
// Windows sized to what they hold, and texts that do not fit shown by their beginning with the
// whole text as a tooltip. The window frame calls both when a window is first shown, once its
// data is open; a size or column widths the user saved are restored instead of fitted.

class DataGrid;
class QWidget;

// The width a grid needs to show all its columns as they are now, with its row indicator,
// frame and vertical scroll bar.
int GridContentWidth(const DataGrid &grid);
// The width the window lacks for its tool bars to show every command (no "»"), its grids every
// column, and its one-line fields (read-only lines, lists) their whole text; 0 when nothing is
// cut.
int MissingContentWidth(const QWidget &window);
// Widens the window (never narrows it) by what it lacks, within the available geometry of its
// screen, and moves it left when it would pass the screen's right edge.
void FitWindowToContent(QWidget &window);
// Every one-line field of the window (line edits and lists that are not typed into) shows the
// beginning of its text when it does not fit, the list elided at its end, and carries the whole
// text as its tooltip while it is cut (the field's own tooltip otherwise). Fields made later
// are not covered; call again for them.
void KeepTextsWhole(QWidget &window);
