#pragma once
// The program's emblem: the quartzite crystal of the login window. Drawn, not stored, so that
// the login picture, the window icon and the desktop icons of the package stay one drawing.
#include <QIcon>
#include <QImage>
#include <QPointF>

class QPainter;

// The crystal standing at centre, halfHeight above and below it.
void PaintCrystal(QPainter &p, QPointF centre, double halfHeight);
// The crystal on a rounded dusk-blue tile filling a square image of size x size pixels.
QImage EmblemImage(int size);
// The window icon: the emblem at the sizes desktops ask for.
QIcon ProgramIcon();
