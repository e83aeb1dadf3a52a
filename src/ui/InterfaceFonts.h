#pragma once
// Sets the user's interface fonts (session/InterfaceFontSettings) on a window.
#include "session/InterfaceFontSettings.h"

class QWidget;

// Sets the chosen fonts on the window's own widgets, by kind; labels, check boxes, radio
// buttons, group boxes and panels keep their designed fonts. A widget may name its group
// itself with the dynamic property "fontGroup": "table", "tableFaceSize" (face and size only),
// "entry", "button" or "none".
void ApplyInterfaceFonts(QWidget *window, const InterfaceFonts &fonts);

// The session's fonts on a window shown before or without a session (the login, the about
// window): nothing when there is no session yet.
void ApplySessionFonts(QWidget *window);
