/*
 * Stores a help topic number on a window as the dynamic property "helpContext" and reads it back
 * through any widget's top-level window.
 */
#include "ui/HelpContext.h"
#include <QVariant>
#include <QWidget>

void SetHelpContext(QWidget *window, int topic)
{
    if (window) window->setProperty("helpContext", topic);
}

int HelpContextOf(const QWidget *widget)
{
    const QWidget *w = widget ? widget->window() : nullptr;
    return w ? w->property("helpContext").toInt() : 0;
}
