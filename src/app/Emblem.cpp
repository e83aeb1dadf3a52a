/*
 * Draws the emblem into a transparent square image of any size: a rounded tile with a blue
 * vertical gradient and a two-faced crystal at its centre. ProgramIcon gathers seven such sizes
 * into one QIcon.
 */
#include "app/Emblem.h"
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

// c is the crystal's centre and h its half-height; each face is h / 2 wide. save() and restore()
// keep the pen, brush and hints from reaching the caller's painter.
void PaintCrystal(QPainter &p, QPointF c, double h)
{
    const double w = h * 0.5;
    const QPolygonF left{QPointF(c.x(), c.y() - h), QPointF(c.x() - w, c.y() - h * 0.45),
                         QPointF(c.x() - w, c.y() + h * 0.55), QPointF(c.x(), c.y() + h)};
    const QPolygonF right{QPointF(c.x(), c.y() - h), QPointF(c.x() + w, c.y() - h * 0.45),
                          QPointF(c.x() + w, c.y() + h * 0.55), QPointF(c.x(), c.y() + h)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is never thinner than 1.2 px and grows with h once h is over 72.
    p.setPen(QPen(QColor(255, 255, 255, 200), qMax(1.2, h / 60.0)));
    p.setBrush(QColor(0xE8, 0xF0, 0xFF, 220));
    p.drawPolygon(left);
    p.setBrush(QColor(0xB8, 0xCC, 0xF4, 220));
    p.drawPolygon(right);
    p.restore();
}

QImage EmblemImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // the login picture's ground, on a tile with a small margin as desktop icons have
    const double margin = size / 16.0;
    const QRectF tile(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, QColor(0x2E, 0x4A, 0x8C));
    ground.setColorAt(1, QColor(0x9C, 0xB8, 0xEC));
    QPainterPath path;
    path.addRoundedRect(tile, size / 6.0, size / 6.0);
    p.fillPath(path, ground);
    PaintCrystal(p, tile.center(), tile.height() * 0.38);
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(EmblemImage(size)));
    return icon;
}
