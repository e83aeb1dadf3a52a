#pragma once
// A title drawn with a shadow (and optionally a highlight) behind the text, as the main
// window's header line and the about window's titles are.
#include <QColor>
#include <QWidget>

class ShadowLabel : public QWidget {
    Q_OBJECT

public:
    explicit ShadowLabel(const QString &text, QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const { return m_text; }
    void SetColors(const QColor &text, const QColor &shadow, const QColor &highlight = QColor());
    void SetShadowOffset(int px) { m_offset = px; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_color = Qt::gray, m_shadow = Qt::black, m_highlight;
    int m_offset = 2;
};
