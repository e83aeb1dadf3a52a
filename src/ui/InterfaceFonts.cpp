/*
 * Gives each widget of a window a font from the user's interface font settings, chosen by the
 * widget's kind or by its "fontGroup" property. ApplyInterfaceFonts walks every descendant that
 * belongs to the same top-level window, RoleOf sorts it into a group, and FontOf combines that
 * group's setting with the widget's current font. ApplySessionFonts does the same with the current
 * session's fonts, if there is a session.
 */
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace {

// The font group of a widget; None leaves its font alone.
enum class Role { None, Table, TableFaceSize, Entry, Button };

Role RoleOf(QWidget *w)
{
    // An explicit "fontGroup" property overrides the kind-based choice below, and any unknown name
    // (including "none") yields None.
    const QVariant named = w->property("fontGroup");
    if (named.isValid()) {
        const QString n = named.toString();
        if (n == QLatin1String("table")) return Role::Table;
        if (n == QLatin1String("tableFaceSize")) return Role::TableFaceSize;
        if (n == QLatin1String("entry")) return Role::Entry;
        if (n == QLatin1String("button")) return Role::Button;
        return Role::None;
    }
    // A line edit inside a combo box or spin box, or a tool button on a tool bar, gets None here,
    // so it keeps the font it inherits from the owner that was set itself.
    QWidget *parent = w->parentWidget();
    // parts of compound widgets follow their owner
    if (parent && (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)
                   || qobject_cast<QToolBar *>(parent) || qobject_cast<QAbstractItemView *>(parent)))
        return Role::None;
    // This test must come before the QAbstractItemView one, because a QHeaderView is also an item
    // view and would otherwise be treated as a table.
    if (qobject_cast<QHeaderView *>(w)) return Role::None;  // set together with its view
    if (qobject_cast<QAbstractItemView *>(w)) return Role::Table;
    if (qobject_cast<QToolBar *>(w)) return Role::Table;
    if (qobject_cast<QComboBox *>(w)) return Role::TableFaceSize;
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)) return Role::Entry;
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) return Role::None;
    if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) return Role::Button;
    return Role::None;
}

} // namespace

void ApplyInterfaceFonts(QWidget *window, const InterfaceFonts &fonts)
{
    if (!window) return;
    // findChildren searches recursively, so nested widgets are reached; the window itself is not
    // in the list and keeps its font.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // widgets of another top-level window (an editor parented to this one) are its own business
        if (w->window() != window) continue;
        switch (RoleOf(w)) {
        case Role::None:
            break;
        case Role::Table:
            // A group left on its default is skipped entirely, so widgets keep their designed
            // fonts.
            if (fonts.table.useDefault) break;
            w->setFont(FontOf(fonts.table, w->font()));
            if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                // Only the view's own headers are set here, which is why RoleOf gives header views
                // None.
                for (QHeaderView *h : view->findChildren<QHeaderView *>(QString(), Qt::FindDirectChildrenOnly))
                    h->setFont(FontOf(fonts.table, h->font()));
            }
            break;
        case Role::TableFaceSize:
            // The third argument marks the face-and-size-only variant that the header describes
            // for "tableFaceSize".
            if (!fonts.table.useDefault) w->setFont(FontOf(fonts.table, w->font(), false));
            break;
        case Role::Entry:
            if (!fonts.entry.useDefault) w->setFont(FontOf(fonts.entry, w->font()));
            break;
        case Role::Button:
            if (!fonts.button.useDefault) w->setFont(FontOf(fonts.button, w->font()));
            break;
        }
    }
}

void ApplySessionFonts(QWidget *window)
{
    if (const DMVirmena *dm = DMVirmena::InstanceOrNull()) ApplyInterfaceFonts(window, dm->Fonts);
}
