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

// Letters a Russian line does not start with.
bool StartsNoLine(QChar c)
{
    static const QString letters = QStringLiteral("ьъйЬЪЙ");
    return letters.contains(c);
}

// Where a word wider than the line is cut: as many characters as fit with a hyphen after them
// (a cut between letters is hyphenated), at least two on either side of a cut between letters,
// and the rest not starting with a letter no line starts with. Only a word that does not leave
// room for two letters and a hyphen is cut by characters as they fit.
int WordCut(const FontMeasure &m, const QString &word, double width)
{
    const int n = int(word.size());
    int fit = 0;
    while (fit + 1 < n && m.metrics.horizontalAdvance(word.left(fit + 1) + QLatin1Char('-')) <= width) ++fit;
    if (fit < 2) {
        int bare = 1;
        while (bare + 1 < n && m.metrics.horizontalAdvance(word.left(bare + 1)) <= width) ++bare;
        return bare;
    }
    static const QString vowels = QStringLiteral("аеёиоуыэюяАЕЁИОУЫЭЮЯaeiouyAEIOUY");
    auto vowel = [](QChar c) { return vowels.contains(c); };
    auto hasVowel = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (vowel(word[i])) return true;
        return false;
    };
    // between syllables, roughly: never a consonant torn from the vowel after it, and a vowel
    // on either side
    auto goodCut = [&](int c) {
        if (!(word[c - 1].isLetter() && word[c].isLetter())) return true;
        return n - c >= 2 && !StartsNoLine(word[c]) && !(!vowel(word[c - 1]) && vowel(word[c])) && hasVowel(0, c)
               && hasVowel(c, n);
    };
    for (int c = fit; c >= 2; --c)
        if (goodCut(c)) return c;
    return fit;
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
            while (word.size() > 1 && m.metrics.horizontalAdvance(word) > width) {
                const int cut = WordCut(m, word, width);
                const bool hyphen = word[cut - 1].isLetter() && word[cut].isLetter();
                out << word.left(cut) + (hyphen ? QStringLiteral("-") : QString());
                word = word.mid(cut);
            }
            line = word;
            lineWidth = m.metrics.horizontalAdvance(word);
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
    const double width = MmToDots(std::max(0.1, widthMm - 2 * TextPaddingX));
    // most texts are one line without line feeds: no splitting and copying for them
    if (!text.contains('\n') && !text.contains('\r')) {
        if (wrap) BreakParagraph(m, text, width, out);
        else out << text;
        return out;
    }
    const QStringList paras = text.split('\n');
    if (!wrap) {
        for (const QString &p : paras) out << QString(p).remove('\r');
        return out;
    }
    for (const QString &p : paras) BreakParagraph(m, QString(p).remove('\r'), width, out);
    return out;
}

double TextHeightMm(const FontMeasure &m, int lineCount)
{
    return DotsToMm(m.metrics.lineSpacing() * std::max(1, lineCount)) + 2 * TextPaddingY;
}

size_t qHash(const FontMeasureCache::Key &key, size_t seed)
{
    return qHashMulti(seed, key.family, key.size, key.flags);
}

const FontMeasure &FontMeasureCache::Get(const ObjectStyle &style)
{
    const unsigned flags = unsigned(style.bold) | unsigned(style.italic) << 1 | unsigned(style.underline) << 2;
    if (m_last && style.fontSize == m_lastKey.size && flags == m_lastKey.flags && style.fontFamily == m_lastKey.family)
        return *m_last;
    const Key key{style.fontFamily, style.fontSize, flags};
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        // kept to the end of the process on purpose: fonts must not be freed after the
        // application object at exit
        thread_local auto *shared = new QHash<Key, std::shared_ptr<FontMeasure>>;
        auto &measure = (*shared)[key];
        if (!measure) measure = std::make_shared<FontMeasure>(ReportFont(style));
        it = m_cache.insert(key, measure);
    }
    m_lastKey = key;
    m_last = it.value().get();
    return *m_last;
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
