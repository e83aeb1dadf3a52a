#pragma once
// The program's message boxes. Every text the user sees is Russian; the application title
// "Вирмена" captions plain messages and errors.
#include <QString>

class QWidget;

QString ApplicationTitle();

// A plain message with an OK button (check results, refusals).
void ShowMessage(QWidget *parent, const QString &text);
// An error with an OK button.
void ShowErrorMessage(QWidget *parent, const QString &text);
// The confirmation box: caption "Внимание!!!", OK and Cancel; true for OK.
bool ConfirmBox(QWidget *parent, const QString &text);
// A question with Yes and No; true for Yes.
bool AskYesNo(QWidget *parent, const QString &text);
