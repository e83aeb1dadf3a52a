/*
 * Saves and restores a window's position, size, state, splitter sizes and column widths in a
 * settings file section. A PlacementStorage is a child of the window and watches it through an
 * event filter. It restores geometry when constructed and again on the first Show, restores
 * splitters and columns on that first Show (or at once for ones added later), and writes
 * everything on each non-spontaneous Hide. Each operation opens the settings file afresh.
 */
#include "ui/Placement.h"
#include "platform/SettingsFile.h"
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QWidget>
#include <stdexcept>

namespace {
const char *const LeftKey = "Left";
const char *const TopKey = "Top";
const char *const WidthKey = "Width";
const char *const HeightKey = "Height";
const char *const PpiKey = "PixelsPerInch";
const char *const StateKey = "WindowState";

// For example, sizes {200, 350} become "200,350".
QString JoinInts(const QList<int> &values)
{
    QStringList parts;
    for (int v : values) parts << QString::number(v);
    return parts.join(',');
}

// Returns an empty list if any part is not an integer, e.g. "200,x"; callers treat that the same
// as nothing saved.
QList<int> SplitInts(const QString &text)
{
    QList<int> out;
    for (const QString &p : text.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        int v = p.trimmed().toInt(&ok);
        if (!ok) return {};
        out << v;
    }
    return out;
}

// A saved position is used only when some screen still shows the window's top part.
bool OnSomeScreen(const QPoint &topLeft)
{
    // The probe point is a bit inside the title bar, so a window whose corner sits just off a
    // screen edge is still treated as reachable.
    const QPoint probe = topLeft + QPoint(40, 10);
    for (QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().contains(probe)) return true;
    return false;
}
}

// The window's object name is the default section, so it must be set before construction or both
// restore and save do nothing.
PlacementStorage::PlacementStorage(QWidget *window, const QString &settingsFileName, int parts, const QString &section)
    : QObject(window), m_window(window), m_settingsFileName(settingsFileName),
      m_section(section.isEmpty() ? window->objectName() : section), m_parts(parts)
{
    // PlacementOf finds the storage by this object name.
    setObjectName(QStringLiteral("PlacementStorage"));
    window->installEventFilter(this);
    RestoreGeometry();
}

PlacementStorage *PlacementOf(QWidget *window)
{
    return window ? window->findChild<PlacementStorage *>(QStringLiteral("PlacementStorage"), Qt::FindDirectChildrenOnly) : nullptr;
}

void PlacementStorage::AddSplitter(QSplitter *splitter)
{
    m_splitters.emplace_back(splitter);
    // Parts added after the first showing are restored at once; earlier ones wait for the Show
    // event.
    if (m_shownOnce) RestoreSplitters();
}

void PlacementStorage::AddColumns(QHeaderView *header)
{
    m_headers.emplace_back(header);
    if (m_shownOnce) RestoreColumns(header);
}

void PlacementStorage::RestoreGeometry()
{
    if (m_settingsFileName.isEmpty() || m_section.isEmpty()) return;
    SettingsFile ini(m_settingsFileName);
    // Without a section the window keeps the placement its constructor gave it.
    if (!ini.SectionExists(m_section)) return;
    if (m_parts & Size) {
        int w = ini.ReadInteger(m_section, WidthKey, 0), h = ini.ReadInteger(m_section, HeightKey, 0);
        // a placement saved at another resolution is scaled as the screen's font scale changed
        int ppi = ini.ReadInteger(m_section, PpiKey, 0), now = m_window->logicalDpiY();
        // Example: 800×600 saved at 96 dpi and restored at 144 dpi becomes 1200×900.
        if (ppi > 0 && now > 0 && ppi != now) {
            w = w * now / ppi;
            h = h * now / ppi;
        }
        if (w > 0 && h > 0) {
            // The size is clamped to the window's minimum and maximum sizes.
            QSize size = QSize(w, h).expandedTo(m_window->minimumSize()).boundedTo(m_window->maximumSize());
            m_window->resize(size);
        }
    }
    if (m_parts & Position) {
        // Both keys must exist, so a missing position is not read as (0, 0).
        if (ini.ValueExists(m_section, LeftKey) && ini.ValueExists(m_section, TopKey)) {
            QPoint p(ini.ReadInteger(m_section, LeftKey, 0), ini.ReadInteger(m_section, TopKey, 0));
            if (OnSomeScreen(p)) m_window->move(p);
        }
    }
    if (m_parts & State) {
        // only "normal" and "minimised" are kept; a window never starts minimised
        int state = ini.ReadInteger(m_section, StateKey, 0);
        // Only the value 2 has an effect, and only for top-level windows that offer a maximise
        // button.
        if (state == 2 && m_window->isWindow() && (m_window->windowFlags() & Qt::WindowMaximizeButtonHint))
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
}

void PlacementStorage::RestoreSplitters()
{
    if (m_settingsFileName.isEmpty() || m_section.isEmpty()) return;
    SettingsFile ini(m_settingsFileName);
    for (auto &s : m_splitters) {
        if (!s || s->objectName().isEmpty()) continue;
        QList<int> sizes = SplitInts(ini.ReadString(m_section, "Splitter." + s->objectName()));
        // A saved list whose length differs from the current pane count, such as two sizes for
        // three panes, is ignored.
        if (sizes.size() == s->count()) s->setSizes(sizes);
    }
}

void PlacementStorage::RestoreColumns(QHeaderView *header)
{
    if (!header || header->objectName().isEmpty() || m_settingsFileName.isEmpty() || m_section.isEmpty()) return;
    SettingsFile ini(m_settingsFileName);
    QList<int> widths = SplitInts(ini.ReadString(m_section, "Columns." + header->objectName()));
    // Extra saved widths, and widths of zero or less, are skipped; columns beyond the saved list
    // keep their current widths.
    for (int i = 0; i < widths.size() && i < header->count(); ++i)
        if (widths[i] > 0) header->resizeSection(i, widths[i]);
}

bool PlacementStorage::HasSavedSize() const
{
    if (!(m_parts & Size) || m_settingsFileName.isEmpty() || m_section.isEmpty()) return false;
    SettingsFile ini(m_settingsFileName);
    return ini.ReadInteger(m_section, WidthKey, 0) > 0 && ini.ReadInteger(m_section, HeightKey, 0) > 0;
}

bool PlacementStorage::HasSavedColumns(const QHeaderView *header) const
{
    if (!header || header->objectName().isEmpty() || m_settingsFileName.isEmpty() || m_section.isEmpty()) return false;
    SettingsFile ini(m_settingsFileName);
    return !SplitInts(ini.ReadString(m_section, "Columns." + header->objectName())).isEmpty();
}

void PlacementStorage::Save()
{
    if (m_settingsFileName.isEmpty() || m_section.isEmpty()) return;
    SettingsFile ini(m_settingsFileName);
    try {
        const bool minimised = m_window->isMinimized();
        // a minimised or maximised window keeps the placement it will come back to
        const bool special = m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized);
        // normalGeometry is used only when it is valid; otherwise the current geometry is saved.
        const QRect normal = special && m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
        if (m_parts & Position) {
            const QPoint p = special ? normal.topLeft() : m_window->pos();
            ini.WriteInteger(m_section, LeftKey, p.x());
            ini.WriteInteger(m_section, TopKey, p.y());
        }
        if (m_parts & Size) {
            ini.WriteInteger(m_section, WidthKey, normal.width());
            ini.WriteInteger(m_section, HeightKey, normal.height());
            // The resolution is stored with the size, so RestoreGeometry can scale it.
            ini.WriteInteger(m_section, PpiKey, m_window->logicalDpiY());
        }
        if (m_parts & State)
            ini.WriteInteger(m_section, StateKey, minimised ? 1 : (m_window->isMaximized() ? 2 : 0));
        for (auto &s : m_splitters)
            if (s && !s->objectName().isEmpty()) ini.WriteString(m_section, "Splitter." + s->objectName(), JoinInts(s->sizes()));
        for (auto &h : m_headers) {
            // A header with no sections, such as one with an empty model, does not overwrite
            // widths saved earlier.
            if (!h || h->objectName().isEmpty() || h->count() == 0) continue;
            QList<int> widths;
            for (int i = 0; i < h->count(); ++i) widths << h->sectionSize(i);
            ini.WriteString(m_section, "Columns." + h->objectName(), JoinInts(widths));
        }
    } catch (const std::exception &) {
        // an unwritable settings file costs the user a placement, never the window's work
    }
}

bool PlacementStorage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && !m_shownOnce) {
            m_shownOnce = true;
            // Geometry is restored again over any size set between construction and showing;
            // embedded (non-window) widgets skip this step.
            if (m_window->isWindow()) RestoreGeometry();
            RestoreSplitters();
            for (auto &h : m_headers) RestoreColumns(h);
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && m_shownOnce) {
            Save();
        }
    }
    return QObject::eventFilter(watched, event);
}
