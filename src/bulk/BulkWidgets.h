#pragma once
// Pieces both bulk list windows build the same way: the tick tool bar of a list page, the
// number boxes, the space bar that ticks, and the wording of a command the database refused.
#include <QString>
#include <functional>
#include <exception>

class QBoxLayout;
class QLineEdit;
class QObject;
class QWidget;
class MemTable;

struct TickCommands {
    std::function<void()> mark, unmark, markAll, unmarkAll, invert;
};
// "Отметить текущую запись", "Снять отметку с текущей записи", "Отметить все", "Снять отметки со
// всех записей", "Инвертировать" as a row of tool buttons; `prefix` names them ("Emp" -> NEmpMark...).
QBoxLayout *TickToolBar(QWidget *parent, const QString &prefix, const TickCommands &commands);

// A box for a number (point or comma, a minus allowed), holding `initial`.
QLineEdit *NumberBox(QWidget *parent, const char *name, const QString &initial);

// The message of a bulk command the database refused: nothing of it was written.
QString RefusedCommandText(const std::exception &error);
