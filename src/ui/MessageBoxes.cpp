/*
 * Implements the program's message boxes on top of QMessageBox. Each one is modal through exec(),
 * belongs to the given parent or else to the active window, and has Russian captions on its
 * Cancel, Yes and No buttons. Run handles the common setup for the boxes built from standard
 * buttons; the box with details builds its own.
 */
#include "ui/MessageBoxes.h"
#include "ui/MessageKinds.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

QString ApplicationTitle()
{
    return QStringLiteral("Вирмена");
}

namespace {
// The active window owns a box opened without a parent, so it stays in front of it.
QWidget *OwnerOf(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Returns the StandardButton value that exec() gives for the pressed button.
int Run(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    QMessageBox box(icon, caption, text, buttons, OwnerOf(parent));
    box.setDefaultButton(def);
    // Esc picks Cancel when present and otherwise No, so closing a question counts as a refusal.
    if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Отмена"));
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("Да"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("Нет"));
    return box.exec();
}
}

void ShowMessage(QWidget *parent, const QString &text)
{
    Run(parent, QMessageBox::Information, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowWarningMessage(QWidget *parent, const QString &text)
{
    Run(parent, QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowErrorMessage(QWidget *parent, const QString &text)
{
    Run(parent, QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowMessageWithDetails(QWidget *parent, const QString &text, const QString &details, bool warning)
{
    // Only OK is offered here; the details text appears behind the box's details button.
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok,
                    OwnerOf(parent));
    box.setDetailedText(details);
    box.exec();
}

bool ConfirmBox(QWidget *parent, const QString &text)
{
    // Esc selects Cancel, so dismissing the box returns false.
    return Run(parent, QMessageBox::Warning, QStringLiteral("Внимание!!!"), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    return Run(parent, QMessageBox::Question, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes) == QMessageBox::Yes;
}
