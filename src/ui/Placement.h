#pragma once
// Keeps a window's placement between sessions in the per-user settings file: one section per
// window (its object name), keys for position, size, the screen resolution it was saved at,
// the window state, splitter sizes and grid column widths. Restored when bound (geometry) and
// on the first showing (geometry again, over a size the window's constructor gave; splitters,
// columns: the grids have their columns by then); saved whenever the window is hidden (closed).
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QHeaderView;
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
    std::vector<QPointer<QSplitter>> m_splitters;
    std::vector<QPointer<QHeaderView>> m_headers;
};

// The storage bound to a window, or null.
PlacementStorage *PlacementOf(QWidget *window);
