#pragma once
// Russian for what the user reads, "." for numbers. The default locale stays C, so every
// number is written and read with a decimal point (see platform/DecimalPoint); calendars, date
// fields and Qt's standard dialogs (files, printing, page set-up, fonts) are given the Russian
// locale one by one when they are first polished, and Qt's own texts are loaded in Russian.
#include <QLocale>

class QApplication;
class QTranslator;
class QWidget;

// Russian (Russia): month and day names, Monday first.
QLocale DateLocale();
// Qt's own texts (context menus of text fields, standard dialogs' buttons) in Russian: the
// installed translator, or nullptr when the translation files are not installed (the texts
// then stay English).
QTranslator *LoadQtRussianTexts(QApplication &app);
// From now on every calendar, date field and standard dialog gets DateLocale().
void InstallDateLocale(QApplication &app);
// Whether a widget of this kind takes DateLocale() (exposed for tests).
bool TakesDateLocale(const QWidget *w);
