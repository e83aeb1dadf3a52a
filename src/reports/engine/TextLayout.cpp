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

namespace {

bool IsBreakableBlank(const QString &s, int i)
{
    if (s[i] != ' ') return false;
    // a blank between digits groups thousands
    return !(i > 0 && i + 1 < s.size() && s[i - 1].isDigit() && s[i + 1].isDigit());
}

void BreakParagraph(const FontMeasure &m, const QString &para, double width, QStringList &out)
{
    if (m.metrics.horizontalAdvance(para) <= width) { out << para; return; }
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
        double ww = m.metrics.horizontalAdvance(word);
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
    if (it == m_cache.end()) it = m_cache.insert(key, std::make_shared<FontMeasure>(ReportFont(style)));
    return *it.value();
}
