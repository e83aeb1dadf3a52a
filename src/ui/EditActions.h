#pragma once
// The edit commands the windows' context menus share: "Вырезать" (Ctrl+X), "Копировать"
// (Ctrl+C), "Вставить" (Ctrl+V) and "Выделить все". They act on the text field that has the
// focus when they are chosen.
#include <QList>

class QAction;
class QMenu;
class QObject;
class QWidget;

// Makes the four actions (owned by `parent`).
QList<QAction *> MakeEditActions(QObject *parent);
// Adds them to a menu.
void AddEditActions(QMenu *menu);
// Runs one of them on a widget: "cut", "copy", "paste" or "selectAll". False when the widget
// is no text field.
bool RunEditAction(QWidget *target, const char *what);
