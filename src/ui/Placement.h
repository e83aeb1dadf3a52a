#pragma once
// Keeps a window's placement between sessions in the per-user settings file: one section per
// window (its object name), keys for position (of the client area), size, the screen resolution it was saved at,
// the window state, splitter sizes and grid column widths. Restored when bound (geometry) and
// on the first showing (geometry again, over a size the window's constructor gave; splitters,
// columns: the grids have their columns by then); saved whenever the window is hidden (closed).
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QHeaderView;
class QMargins;
class QRect;
class QSplitter;
class QWidget;

class PlacementStorage : public QObject {
    Q_OBJECT

public:
    enum Part { Position = 1, Size = 2, State = 4, Geometry = Position | Size };

    // Binds the storage to the window; the window owns it. `section` defaults to the window's
    // object name.
    PlacementStorage(QWidget *window, const QString &settingsFileName, int parts = Geometry,
                     const QString &section = {});

    // Extra parts kept with the window. Give each an object name: it is the key.
    void AddSplitter(QSplitter *splitter);
    void AddColumns(QHeaderView *header);

    void RestoreGeometry();
    void RestoreSplitters();
    // Column widths of one header (call again after its model was reset).
    void RestoreColumns(QHeaderView *header);
    void Save();

    // Whether the settings file holds a size for the window, or widths for that header's columns.
    bool HasSavedSize() const;
    bool HasSavedColumns(const QHeaderView *header) const;

    const QString &Section() const { return m_section; }
    const QString &SettingsFileName() const { return m_settingsFileName; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_settingsFileName;
    QString m_section;
    int m_parts;
    bool m_shownOnce = false;
    bool m_positioned = false;  // a saved position was restored
    std::vector<QPointer<QSplitter>> m_splitters;
    std::vector<QPointer<QHeaderView>> m_headers;
};

// A window's client rectangle moved and cut so that it and its frame lie in `room` (the title
// bar first: a window taller than the room keeps its top edge on the screen).
QRect FittedOnScreen(const QRect &client, const QMargins &frame, const QRect &room);
// Fits a shown window into the available area of its screen: no taller or wider than it, and,
// unless the window manager is left to place it (`keepPosition` false), moved onto it.
void FitIntoScreen(QWidget *window, bool keepPosition = true);

// The storage bound to a window, or null.
PlacementStorage *PlacementOf(QWidget *window);
