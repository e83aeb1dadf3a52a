/*
 * Builds the shared cut, copy, paste and select-all actions, and runs each one by its slot name on
 * whichever text field has the focus when it fires.
 */
#include "ui/EditActions.h"
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

bool RunEditAction(QWidget *target, const char *what)
{
    if (!target) return false;
    QWidget *field = target;
    // An editable combo box is served through its line edit.
    if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->lineEdit()) field = combo->lineEdit();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(target)) {
        // the spin box's own text field; selectAll is the box's own slot
        if (qstrcmp(what, "selectAll") == 0) { spin->selectAll(); return true; }
        field = spin->findChild<QLineEdit *>();
    }
    // Only a QLineEdit, QPlainTextEdit or QTextEdit is served; anything else, or a spin box
    // without an inner line edit, gives false.
    if (!field || !(qobject_cast<QLineEdit *>(field) || qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field)))
        return false;
    // Calls the slot by name, and also returns false when the field has no slot of that name.
    return QMetaObject::invokeMethod(field, what);
}

QList<QAction *> MakeEditActions(QObject *parent)
{
    struct Item { const char *caption; QKeySequence key; const char *slot; };
    const Item items[] = {
        {"Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X), "cut"},
        {"Копировать", QKeySequence(Qt::CTRL | Qt::Key_C), "copy"},
        {"Вставить", QKeySequence(Qt::CTRL | Qt::Key_V), "paste"},
        {"Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll"},
    };
    QList<QAction *> actions;
    for (const Item &i : items) {
        auto *a = new QAction(QString::fromUtf8(i.caption), parent);
        a->setShortcut(i.key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const char *slot = i.slot;
        // The focus widget is looked up when the action fires, so one action serves every field;
        // the slot string is a literal and outlives the lambda.
        QObject::connect(a, &QAction::triggered, a, [slot] { RunEditAction(QApplication::focusWidget(), slot); });
        actions << a;
    }
    return actions;
}

void AddEditActions(QMenu *menu)
{
    menu->addActions(MakeEditActions(menu));
}
