/*
 * Tracks which modeless editor each opener window has open, in a static hash from opener to a
 * guarded editor pointer. ShowModelessEditor records the pair and disables the opener. Connections
 * to destroyed signals re-enable the opener and drop hash entries.
 */
#include "ui/ModelessEditor.h"
#include <QHash>
#include <QPointer>

namespace {
QHash<const QWidget *, QPointer<QWidget>> &Editors()
{
    static QHash<const QWidget *, QPointer<QWidget>> editors;
    return editors;
}
}

void ShowModelessEditor(QWidget *opener, QWidget *editor)
{
    if (!editor) return;
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (opener) {
        // A second editor from the same opener replaces the first in the hash.
        Editors().insert(opener, editor);
        QPointer<QWidget> guardedOpener(opener);
        const QWidget *key = opener;
        QObject::connect(editor, &QObject::destroyed, opener, [guardedOpener, key] {
            auto it = Editors().find(key);
            // The entry is erased only if its pointer is null; if a newer editor replaced it, that
            // live entry stays.
            if (it != Editors().end() && it->isNull()) Editors().erase(it);
            if (guardedOpener) guardedOpener->setEnabled(true);
        });
        // The raw key is never dereferenced after the opener is destroyed; this connection just
        // removes its entry.
        QObject::connect(opener, &QObject::destroyed, [key] { Editors().remove(key); });
        opener->setEnabled(false);
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
}

QWidget *EditorOf(const QWidget *opener)
{
    auto it = Editors().constFind(opener);
    return it == Editors().constEnd() ? nullptr : it->data();
}
