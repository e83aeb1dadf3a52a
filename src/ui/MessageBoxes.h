#pragma once
// The program's message boxes. Every text the user sees is Russian; the application title
// "Вирмена" captions plain messages and errors.
#include <QString>

class QWidget;

QString ApplicationTitle();

// A plain message with an OK button (check results, refusals).
void ShowMessage(QWidget *parent, const QString &text);
// A warning with an OK button (something to put right; nothing was refused).
void ShowWarningMessage(QWidget *parent, const QString &text);
// An error with an OK button.
void ShowErrorMessage(QWidget *parent, const QString &text);
// A refusal or error in the user's words, with the technical text (the server's) under the
// box's details button. `warning` picks the warning icon (a refused action) over the error one.
void ShowMessageWithDetails(QWidget *parent, const QString &text, const QString &details, bool warning);
// The confirmation box: caption "Внимание!!!", OK and Cancel; true for OK.
bool ConfirmBox(QWidget *parent, const QString &text);
// A question with Yes and No; true for Yes.
bool AskYesNo(QWidget *parent, const QString &text);
