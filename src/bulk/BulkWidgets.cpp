/*
 * Builds widgets shared by the bulk windows. TickToolBar makes a row of five auto-raised text
 * buttons, names each from the prefix, and wires each to one of the caller's tick commands.
 * NumberBox makes a right-aligned line edit whose validator admits only digits, spaces, a leading
 * minus and one point or comma. RefusedCommandText puts a fixed notice in front of ErrorText of
 * the caught exception.
 */
#include "bulk/BulkWidgets.h"
#include "ui/ErrorHandler.h"
#include <QBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

QBoxLayout *TickToolBar(QWidget *parent, const QString &prefix, const TickCommands &commands)
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    const std::pair<const char *, const char *> names[] = {
        {"Mark", "Отметить текущую запись"},
        {"Unmark", "Снять отметку с текущей записи"},
        {"MarkAll", "Отметить все"},
        {"UnmarkAll", "Снять отметки со всех записей"},
        {"Invert", "Инвертировать"},
    };
    const std::function<void()> *actions[] = {&commands.mark, &commands.unmark, &commands.markAll, &commands.unmarkAll,
                                              &commands.invert};
    // names and actions are parallel arrays of five. Index i pairs a caption, which is also the
    // tooltip, with its command.
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QStringLiteral("N") + prefix + QLatin1String(names[i].first));
        b->setText(QString::fromUtf8(names[i].second));
        b->setToolTip(QString::fromUtf8(names[i].second));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        // The std::function is copied into the lambda, so the button still works after the
        // caller's TickCommands is gone. An empty function makes the click do nothing.
        const std::function<void()> action = *actions[i];
        QObject::connect(b, &QToolButton::clicked, parent, [action] { if (action) action(); });
        bar->addWidget(b);
    }
    bar->addStretch();
    return bar;
}

QLineEdit *NumberBox(QWidget *parent, const char *name, const QString &initial)
{
    auto *e = new QLineEdit(initial, parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    // The validator lets spaces and an empty text through, so ParseNumberBox strips spaces and
    // treats an empty box as no number.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 ]*([.,][0-9]*)?")), e));
    e->setMaximumWidth(110);
    return e;
}

QString RefusedCommandText(const std::exception &error)
{
    return QStringLiteral("База данных отказала в записи. Ничего не изменено.\n\n") + ErrorText(error);
}
