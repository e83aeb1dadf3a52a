/*
 * Draws the command images in code, on a 16 by 16 grid scaled to the requested size. Draw paints
 * one image onto a transparent square pixmap with antialiasing and round caps and joins.
 * MakeCommandIcon packs the 16, 24 and 32 pixel drawings of one kind into a single icon, so the
 * icon can offer a drawing near whatever size a tool bar asks for.
 */
#include "ui/CommandIcons.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
QPixmap Draw(CommandIcon kind, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in 16ths of the side; at 24 pixels the scale is 1.5, so a point at
    // 8 lands at 12.
    const double s = size / 16.0;
    p.scale(s, s);
    // Sets the pen for the strokes that follow; the width is in grid units, so a 2.6 stroke
    // becomes 5.2 pixels at size 32.
    auto pen = [&](const QColor &c, double w) {
        QPen pn(c, w);
        pn.setCapStyle(Qt::RoundCap);
        pn.setJoinStyle(Qt::RoundJoin);
        p.setPen(pn);
    };
    switch (kind) {
    case CommandIcon::Add:
        pen(QColor(0x2E, 0x8B, 0x3A), 2.6);
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    // A slanted pencil outline, a five-point polygon filled with the brush set just above.
    case CommandIcon::Edit: {
        pen(QColor(0x9A, 0x6A, 0x1E), 1.2);
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        QPolygonF pencil;
        pencil << QPointF(3, 13) << QPointF(4, 10) << QPointF(11, 3) << QPointF(13, 5) << QPointF(6, 12);
        p.drawPolygon(pencil);
        break;
    }
    case CommandIcon::Delete:
        pen(QColor(0xC6, 0x28, 0x28), 2.6);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    // Choose and Save share the same green check mark.
    case CommandIcon::Choose:
    case CommandIcon::Save:
        pen(QColor(0x2E, 0x8B, 0x3A), 2.4);
        p.drawPolyline(QPolygonF() << QPointF(3, 8.5) << QPointF(6.5, 12) << QPointF(13, 4));
        break;
    case CommandIcon::Cancel:
        pen(QColor(0x80, 0x80, 0x80), 2.2);
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    // Paper on top, the printer body, then a second sheet drawn last so it covers the lower edge
    // of the body.
    case CommandIcon::Print:
        pen(QColor(0x44, 0x4E, 0x5C), 1.1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x9A, 0xA5, 0xB4));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    case CommandIcon::List:
        pen(QColor(0x35, 0x5C, 0x9A), 1.6);
        // Three rows, each a bullet point at x 3 and a line from x 6.
        for (double y : {4.0, 8.0, 12.0}) {
            p.drawPoint(QPointF(3, y));
            p.drawLine(QPointF(6, y), QPointF(13.5, y));
        }
        break;
    // A door frame left open on the right, then a red arrow leaving through the opening.
    case CommandIcon::Exit: {
        pen(QColor(0x55, 0x5F, 0x6E), 1.4);
        p.setBrush(Qt::NoBrush);
        // The brush is cleared so the polyline stays an outline; the brush set for an earlier icon
        // does not carry over, since each call has its own painter.
        p.drawPolyline(QPolygonF() << QPointF(9, 4) << QPointF(9, 2) << QPointF(2.5, 2) << QPointF(2.5, 14) << QPointF(9, 14)
                                   << QPointF(9, 12));
        pen(QColor(0xC6, 0x28, 0x28), 1.8);
        p.drawLine(QPointF(6, 8), QPointF(14, 8));
        p.drawPolyline(QPolygonF() << QPointF(11.5, 5.5) << QPointF(14, 8) << QPointF(11.5, 10.5));
        break;
    }
    // Connector lines come first, so the folder boxes drawn after them cover the line ends.
    case CommandIcon::Tree:
        pen(QColor(0x35, 0x5C, 0x9A), 1.3);
        p.drawLine(QPointF(4, 4), QPointF(4, 12));
        p.drawLine(QPointF(4, 8), QPointF(8, 8));
        p.drawLine(QPointF(4, 12), QPointF(8, 12));
        p.setBrush(QColor(0xF2, 0xC1, 0x4E));
        pen(QColor(0x9A, 0x6A, 0x1E), 1.0);
        p.drawRect(QRectF(2, 1.5, 4, 3));
        p.drawRect(QRectF(8.5, 6.5, 5, 3));
        p.drawRect(QRectF(8.5, 10.5, 5, 3));
        break;
    }
    return pm;
}
}

QIcon MakeCommandIcon(CommandIcon kind)
{
    QIcon icon;
    // Three sizes are drawn from the same geometry; the icon picks among them when it is painted.
    for (int size : {16, 24, 32}) icon.addPixmap(Draw(kind, size));
    return icon;
}
