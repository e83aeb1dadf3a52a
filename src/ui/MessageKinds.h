#pragma once
// Message boxes beside the plain ones of MessageBoxes.h: a warning (something to put right),
// and a message in the user's words with the technical text under the details button.
#include <QString>

class QWidget;

void ShowWarningMessage(QWidget *parent, const QString &text);
// `warning` picks the warning icon (a refused action) over the error one.
void ShowMessageWithDetails(QWidget *parent, const QString &text, const QString &details, bool warning);
