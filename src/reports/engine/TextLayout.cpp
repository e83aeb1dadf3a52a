#include "reports/engine/TextLayout.h"
#include <cmath>

QFont ReportFont(const ObjectStyle &style)
{
    QFont f(style.fontFamily);
    // points -> dots of 1/720 inch: ten to the point
    f.setPixelSize(std::max(1, int(std::lround(style.fontSize * DotsPerInch / 72.0))));
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setKerning(false);  // widths add up word by word, the same on every device
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

FontMeasure::FontMeasure(const QFont &f) : font(f), metrics(f), spaceWidth(metrics.horizontalAdvance(' '))
{
}

double FontMeasure::Width(const QString &text) const
{
    auto it = m_widths.constFind(text);
    if (it != m_widths.cend()) return it.value();
    // a long session lays out many reports: start again rather than grow without end
    if (m_widths.size() > 400000) m_widths.clear();
    const double w = metrics.horizontalAdvance(text);
    m_widths.insert(text, w);
    return w;
}

namespace {

bool IsBreakableBlank(const QString &s, int i)
{
    if (s[i] != ' ') return false;
    // a blank between digits groups thousands
    return !(i > 0 && i + 1 < s.size() && s[i - 1].isDigit() && s[i + 1].isDigit());
}

void BreakParagraph(const FontMeasure &m, const QString &para, double width, QStringList &out)
{
    if (m.Width(para) <= width) { out << para; return; }
    // words, each with the blanks that follow it
    QString line;
    double lineWidth = 0;
    int i = 0;
    const int n = int(para.size());
    while (i < n) {
        int j = i;
        while (j < n && !IsBreakableBlank(para, j)) ++j;
        QString word = para.mid(i, j - i);
        int k = j;
        while (k < n && para[k] == ' ') ++k;
        double ww = m.Width(word);
        double gap = line.isEmpty() ? 0 : m.spaceWidth;
        if (!line.isEmpty() && lineWidth + gap + ww > width) {
            out << line;
            line.clear();
            lineWidth = 0;
            gap = 0;
        }
        if (line.isEmpty() && ww > width) {
            // a word wider than the line: break it after a hyphen where one fits, else cut it
            // by characters
            for (;;) {
                int cut = -1;
                for (int h = int(word.size()) - 2; h > 0; --h)
                    if (word[h] == '-' && m.metrics.horizontalAdvance(word.left(h + 1)) <= width) { cut = h + 1; break; }
                if (cut < 0) break;
                out << word.left(cut);
                word = word.mid(cut);
                if (m.metrics.horizontalAdvance(word) <= width) break;
            }
            QString piece;
            for (QChar c : word) {
                if (!piece.isEmpty() && m.metrics.horizontalAdvance(piece + c) > width) {
                    out << piece;
                    piece.clear();
                }
                piece += c;
            }
            line = piece;
            lineWidth = m.metrics.horizontalAdvance(piece);
        } else {
            if (!line.isEmpty()) line += ' ';
            line += word;
            lineWidth += gap + ww;
        }
        i = k;
    }
    out << line;
}

} // namespace

QStringList BreakTextLines(const FontMeasure &m, const QString &text, double widthMm, bool wrap)
{
    QStringList out;
    const QStringList paras = text.split('\n');
    if (!wrap) {
        for (const QString &p : paras) out << QString(p).remove('\r');
        return out;
    }
    double width = MmToDots(std::max(0.1, widthMm - 2 * TextPaddingX));
    for (const QString &p : paras) BreakParagraph(m, QString(p).remove('\r'), width, out);
    return out;
}

double TextHeightMm(const FontMeasure &m, int lineCount)
{
    return DotsToMm(m.metrics.lineSpacing() * std::max(1, lineCount)) + 2 * TextPaddingY;
}

const FontMeasure &FontMeasureCache::Get(const ObjectStyle &style)
{
    QString key = style.fontFamily + '|' + QString::number(style.fontSize) + '|' + QChar('0' + style.bold)
                + QChar('0' + style.italic) + QChar('0' + style.underline);
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        // kept to the end of the process on purpose: fonts must not be freed after the
        // application object at exit
        thread_local auto *shared = new QHash<QString, std::shared_ptr<FontMeasure>>;
        auto &measure = (*shared)[key];
        if (!measure) measure = std::make_shared<FontMeasure>(ReportFont(style));
        it = m_cache.insert(key, measure);
    }
    return *it.value();
}

TextPlacement PlaceText(const FontMeasure &fm, const QString &text, const QRectF &rectMm, const ObjectStyle &s)
{
    TextPlacement out;
    out.lines = BreakTextLines(fm, text, rectMm.width(), s.wordWrap);
    const QRectF r(MmToDots(rectMm.left()), MmToDots(rectMm.top()), MmToDots(rectMm.width()), MmToDots(rectMm.height()));
    out.rect = r;
    const double padX = MmToDots(TextPaddingX), padY = MmToDots(TextPaddingY);
    const double lineHeight = fm.metrics.lineSpacing();
    const double textHeight = lineHeight * out.lines.size();
    double y = r.top() + padY;
    if (s.vAlign == VAlign::Center) y = r.top() + (r.height() - textHeight) / 2;
    else if (s.vAlign == VAlign::Bottom) y = r.bottom() - padY - textHeight;
    out.clip = textHeight + 2 * padY > r.height() + 1 || !s.wordWrap;
    const double inner = r.width() - 2 * padX;
    const double ascent = fm.metrics.ascent();
    out.starts.reserve(size_t(out.lines.size()));
    for (const QString &line : out.lines) {
        double x = r.left() + padX;
        if (s.hAlign != HAlign::Left) {
            double w = fm.Width(line);
            x += s.hAlign == HAlign::Right ? inner - w : (inner - w) / 2;
        }
        out.starts.emplace_back(x, y + ascent);
        y += lineHeight;
    }
    return out;
}
