/*
 * Paints a single line of text with an optional highlight copy, a shadow copy and the text itself,
 * in colours set through SetColors. The size hint leaves room for the shadow offset.
 */
#include "ui/ShadowLabel.h"
#include <QPainter>

ShadowLabel::ShadowLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {}

void ShadowLabel::SetText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void ShadowLabel::SetColors(const QColor &text, const QColor &shadow, const QColor &highlight)
{
    m_color = text;
    m_shadow = shadow;
    m_highlight = highlight;
    update();
}

QSize ShadowLabel::sizeHint() const
{
    QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(m_text) + 2 * m_offset + 4, fm.height() + 2 * m_offset + 2);
}

QSize ShadowLabel::minimumSizeHint() const
{
    // A zero minimum width lets layouts squeeze the label, which then clips its text.
    return QSize(0, QFontMetrics(font()).height());
}

void ShadowLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    const QRect r = rect().adjusted(m_offset, m_offset, -m_offset, -m_offset);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The draw order matters: highlight one pixel up-left, then the shadow shifted by m_offset,
    // then the text on top.
    if (m_highlight.isValid()) {
        p.setPen(m_highlight);
        p.drawText(r.translated(-1, -1), flags, m_text);
    }
    p.setPen(m_shadow);
    p.drawText(r.translated(m_offset, m_offset), flags, m_text);
    p.setPen(m_color);
    p.drawText(r, flags, m_text);
}
