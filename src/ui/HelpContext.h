#pragma once
// Help topic numbers carried by windows: F1 in a window asks for its number.
class QWidget;

void SetHelpContext(QWidget *window, int topic);
// The topic of the widget's window; 0 when it carries none.
int HelpContextOf(const QWidget *widget);
