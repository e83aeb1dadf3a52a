/*
 * Writes a PDF file directly, embedding subsets of TrueType fonts. PdfPageWriter::Begin resolves
 * every style's font up front into one EmbeddedFont per font file and one FontFace per file and
 * pixel size. It then opens a QSaveFile and reserves the ids of the catalog, page tree, info,
 * shared resources and each face. AddPage turns a page into a content stream through PageContent
 * and writes it with its page object at once, holding back only texts that print the page count.
 * Finish draws those texts, writes the fonts, resources, page tree and cross-reference table
 * through PdfFile, which records each object's byte offset, and commits the file. A missing glyph
 * or unusable font is reported as unsupported so that callers can fall back to the painter.
 */
#include "reports/engine/PdfWriter.h"
#include "reports/engine/ReportExpression.h"
#include "reports/engine/ReportLayout.h"
#include "reports/engine/TextLayout.h"
#include <initializer_list>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QPageLayout>
#include <QPageSize>
#include <QRawFont>
#include <libdeflate.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <memory>
#include <string>

namespace {

// These are big-endian reads as TrueType tables store them, without bounds checks: Load checks
// table sizes and Subset checks offsets before reading.
uint16_t U16(const QByteArray &b, qsizetype at) { return uint16_t((uchar(b[at]) << 8) | uchar(b[at + 1])); }
int16_t S16(const QByteArray &b, qsizetype at) { return int16_t(U16(b, at)); }
uint32_t U32(const QByteArray &b, qsizetype at) { return uint32_t(U16(b, at)) << 16 | U16(b, at + 2); }
void PutU16(QByteArray &b, qsizetype at, uint16_t v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void AddU16(QByteArray &b, uint16_t v) { b.append(char(v >> 8)).append(char(v)); }
void AddU32(QByteArray &b, uint32_t v) { AddU16(b, uint16_t(v >> 16)); AddU16(b, uint16_t(v)); }

// Writes a whole number of units and the digits of `frac` (`places` of them) with the
// trailing zeros dropped.
void Digits(std::string &out, bool negative, uint64_t whole, uint64_t frac, int places)
{
    char buf[48];
    char *p = buf + sizeof buf;
    char *end = p;
    // Trailing zeros of the fraction go first: whole 12, frac 500, places 3 leaves frac 5, places
    // 1 and prints 12.5; frac 0 prints 12 with no point.
    while (places > 0 && frac % 10 == 0) {
        frac /= 10;
        --places;
    }
    if (places > 0) {
        // Exactly `places` digits are written right to left, which restores leading zeros: frac 5
        // with places 3 prints .005.
        for (int i = 0; i < places; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative) *--p = '-';
    out.append(p, end);
}

// Numbers as PDF wants them: at most three decimals, no exponent, no trailing zeros. Counted
// in whole thousandths where the product cannot round the other way than the value (far from a
// tie), which is every number of a page; the general conversion for the rest.
void Num(std::string &out, double v)
{
    // Near-zero values become +0.0 so that signbit does not add a minus sign.
    if (std::abs(v) < 1e-9) v = 0.0;
    const double scaled = v * 1000;
    // Below 1e9 thousandths, the rounded count is an exact integer in a double.
    if (std::abs(scaled) < 1e9) {
        const double r = std::nearbyint(scaled);
        // This path is taken only when the value is not within 1e-5 of a half thousandth. For
        // example, 2.71828 gives 2718.28, rounds to 2718 and prints 2.718. A near tie such as
        // 0.0005 goes to to_chars, which rounds the double's exact value.
        if (std::abs(std::abs(scaled - r) - 0.5) > 1e-5) {
            const uint64_t n = uint64_t(std::abs(r));
            Digits(out, std::signbit(v), n / 1000, n % 1000, 3);
            return;
        }
    }
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    // Trims to_chars' fixed three decimals: 1e12 prints 1000000000000.000 and ends as
    // 1000000000000.
    char *end = r.ptr;
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    out.append(buf, end);
}

// A multiple of 1/64 written out in full (1/64 = 0.015625: six places at most).
void Exact(std::string &out, double v)
{
    const double k = std::abs(v) * 64;
    // n/64 gives the whole part, and each 64th is 15625 millionths. For example, 10.515625 gives k
    // 673, whole 10 and 33 × 15625 = 515625, so it prints 10.515625.
    if (k < 1e15 && k == std::floor(k)) {
        const uint64_t n = uint64_t(k);
        Digits(out, std::signbit(v), n / 64, (n % 64) * 15625, 6);
        return;
    }
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    char *end = r.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    out.append(buf, end);
}

// Only the low 16 bits are written, as four upper-case hex digits.
void Hex4(std::string &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 15];
    out += digits[(v >> 8) & 15];
    out += digits[(v >> 4) & 15];
    out += digits[v & 15];
}

std::string HexUtf16(const QString &s)
{
    // Builds a PDF text string in UTF-16 with a byte-order mark, written in hex so no character
    // needs escaping; characters above the BMP pass as their two surrogate units.
    std::string out = "<FEFF";
    for (QChar c : s) Hex4(out, c.unicode());
    out += '>';
    return out;
}

class EmbeddedFont;

// A font file at one size: its own font object whose widths are Qt's advances at that size,
// so every glyph lands where the painter would put it without a shift of its own in the text.
struct FontFace {
    EmbeddedFont *file = nullptr;
    QRawFont raw;
    // The pixel size of the style's font, which is also the size the text is set at in the content
    // stream.
    int pixelSize = 0;
    // Reserved in Begin so that page resources can name the face before Finish writes it.
    int objectId = 0;
    // F1, F2 and so on, in the order of faceOrder.
    QByteArray resourceName;

    // The advance the painter gives a glyph at this size, in thousandths of the size as the
    // font object's widths count, to three places (a glyph lands within a ten-thousandth of a
    // point of the painter's place).
    void Width(std::string &out, uint16_t glyph) const;
};

// One TrueType font embedded as a CID font with its glyph numbers as the codes. Glyphs keep
// their numbers in the subset (unused ones are emptied), so no renumbering is needed.
class EmbeddedFont {
public:
    bool Load(const QRawFont &raw)
    {
        // The six tables read below are required; a font missing any of them is refused and the
        // report goes to the painter.
        m_raw = raw;
        for (const char *tag : {"head", "hhea", "maxp", "loca", "glyf", "hmtx"}) {
            m_tables[tag] = raw.fontTable(tag);
            if (m_tables[tag].isEmpty()) return false;
        }
        // Hinting tables are optional; an absent one stays empty and Subset leaves it out.
        for (const char *tag : {"cvt ", "fpgm", "prep"}) m_tables[tag] = raw.fontTable(tag);
        const QByteArray &head = m_tables["head"], &hhea = m_tables["hhea"], &maxp = m_tables["maxp"];
        // These sizes cover the furthest offset read from each table below.
        if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6) return false;
        m_unitsPerEm = U16(head, 18);
        // A nonzero index-to-location format means loca holds 32-bit offsets; otherwise it holds
        // 16-bit offsets stored halved.
        m_longLoca = S16(head, 50) != 0;
        m_glyphCount = U16(maxp, 4);
        const int metrics = U16(hhea, 34);
        const QByteArray &hmtx = m_tables["hmtx"];
        if (m_unitsPerEm == 0 || metrics == 0 || hmtx.size() < metrics * 4) return false;
        // loca must hold glyphCount + 1 entries, so that GlyphOffset(g + 1) stays inside the table
        // for the last glyph.
        if (m_tables["loca"].size() < (m_glyphCount + 1) * (m_longLoca ? 4 : 2)) return false;
        m_used.assign(size_t(m_glyphCount), 0);
        m_metricCount = metrics;
        m_bbox[0] = S16(head, 36);
        m_bbox[1] = S16(head, 38);
        m_bbox[2] = S16(head, 40);
        m_bbox[3] = S16(head, 42);
        m_ascent = S16(hhea, 4);
        m_descent = S16(hhea, 6);
        QString style = raw.styleName();
        m_name = raw.familyName().remove(' ');
        // A family "Foo Bar" with style "Bold Italic" gives FooBar-BoldItalic; a Regular style
        // adds nothing.
        if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0) m_name += '-' + style.remove(' ');
        return true;
    }

    // Glyph number of a character; 0 when the font lacks it.
    uint16_t Glyph(char32_t c)
    {
        auto it = m_glyphs.constFind(c);
        if (it != m_glyphs.cend()) return it.value();
        QChar chars[2];
        int n = 0;
        // A character outside the BMP reaches Qt as its surrogate pair.
        if (QChar::requiresSurrogates(c)) {
            chars[0] = QChar(QChar::highSurrogate(c));
            chars[1] = QChar(QChar::lowSurrogate(c));
            n = 2;
        } else {
            chars[0] = QChar(char16_t(c));
            n = 1;
        }
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        uint16_t g = 0;
        // A glyph number at or beyond the glyph count is treated as missing, which keeps m_used
        // indexes in range.
        if (m_raw.glyphIndexesForChars(chars, n, glyphs, &count) && count >= 1 && glyphs[0] < quint32(m_glyphCount))
            g = uint16_t(glyphs[0]);
        // Misses are cached too, as 0.
        m_glyphs.insert(c, g);
        return g;
    }

    void Use(uint16_t glyph, char32_t c)
    {
        // The first character drawn with a glyph is the one the ToUnicode map gives for that
        // glyph.
        if (!m_used[glyph]) {
            m_used[glyph] = 1;
            m_unicode[glyph] = c;
        }
    }

    // Writes the font's objects, one font object for each size it is drawn at; `write` writes
    // one object with the given id and body.
    template <class NewId, class Write>
    void Finish(const std::vector<FontFace *> &faces, NewId newId, Write write)
    {
        // These ids are allocated only at Finish, after the page objects. Each face's Type0 object
        // keeps the id reserved in Begin, while the descriptor, font file and ToUnicode map are
        // shared by all faces of this file.
        const int descriptor = newId(), file = newId(), toUnicode = newId();
        auto scaled = [&](double units) { return units * 1000.0 / m_unitsPerEm; };
        const std::string name = SubsetTag() + '+' + m_name.toStdString();
        std::string s;
        for (FontFace *face : faces) {
            const int cid = newId();
            // Identity-H makes each two-byte code a glyph number, matching the Hex4 glyph codes
            // that PageContent writes.
            s = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name
              + " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(toUnicode)
              + " 0 R >>";
            write(face->objectId, s, QByteArray());
            s = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
              + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
              + std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 0 /W [";
            // Widths are listed only for glyphs in use, each as g [w]; /DW 0 gives every other
            // glyph zero width.
            for (size_t g = 0; g < m_used.size(); ++g) {
                if (!m_used[g]) continue;
                s += std::to_string(g) + " [";
                face->Width(s, uint16_t(g));
                s += "] ";
            }
            s += "] >>";
            write(cid, s, QByteArray());
        }

        // Font metrics are scaled from font units to thousandths of the em, as PDF font
        // dictionaries count them; the ascent also serves as the cap height.
        s = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            Num(s, scaled(m_bbox[i]));
            s += i < 3 ? " " : "";
        }
        s += "] /ItalicAngle 0 /Ascent ";
        Num(s, scaled(m_ascent));
        s += " /Descent ";
        Num(s, scaled(m_descent));
        s += " /CapHeight ";
        Num(s, scaled(m_ascent));
        s += " /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
        write(descriptor, s, QByteArray());

        const QByteArray subset = Subset();
        // Length1 is the uncompressed subset size; passing the subset as a stream makes PdfFile
        // compress it.
        write(file, "<< /Length1 " + std::to_string(subset.size()), subset);

        // The ToUnicode map turns glyph codes back into text, so that readers can search and copy
        // it.
        std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<uint16_t, char32_t>> pairs(m_unicode.begin(), m_unicode.end());
        // Entries are written in blocks of at most 100, in glyph order, since m_unicode is
        // ordered.
        for (size_t i = 0; i < pairs.size(); i += 100) {
            const size_t n = std::min<size_t>(100, pairs.size() - i);
            cmap += std::to_string(n) + " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                cmap += '<';
                Hex4(cmap, pairs[k].first);
                cmap += "> <";
                char32_t c = pairs[k].second;
                // A character above the BMP maps to its surrogate pair.
                if (QChar::requiresSurrogates(c)) {
                    Hex4(cmap, QChar::highSurrogate(c));
                    Hex4(cmap, QChar::lowSurrogate(c));
                } else {
                    Hex4(cmap, unsigned(c));
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        write(toUnicode, "<<", QByteArray(cmap.data(), qsizetype(cmap.size())));
    }

private:
    // Six capital letters before the name of an embedded subset, as PDF readers expect: taken
    // from the glyphs kept, so that two subsets of one font differ and one report gives the same
    // file on every run.
    std::string SubsetTag() const
    {
        // The name and every kept glyph number are mixed into a 64-bit hash by xor then multiply;
        // six base-26 digits of the hash become the letters.
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        for (QChar c : m_name) mix(c.unicode());
        for (size_t g = 0; g < m_used.size(); ++g)
            if (m_used[g]) mix(g);
        std::string tag;
        for (int i = 0; i < 6; ++i) {
            tag += char('A' + h % 26);
            h /= 26;
        }
        return tag;
    }

    uint32_t GlyphOffset(int g) const
    {
        const QByteArray &loca = m_tables.at("loca");
        // The short loca format stores offsets halved, hence the doubling.
        return m_longLoca ? U32(loca, qsizetype(g) * 4) : uint32_t(U16(loca, qsizetype(g) * 2)) * 2;
    }

    // The font file with the glyphs drawn (and the parts of composite glyphs) kept, the rest
    // emptied; the tables a PDF reader needs to draw TrueType glyphs.
    QByteArray Subset() const
    {
        const QByteArray &glyf = m_tables.at("glyf");
        std::vector<char> keep(m_used.begin(), m_used.end());
        // Glyph 0 is always kept.
        keep[0] = 1;
        std::vector<int> todo;
        for (int g = 0; g < m_glyphCount; ++g)
            if (keep[size_t(g)]) todo.push_back(g);
        // A worklist adds the parts of composite glyphs, and the parts of those parts, until no
        // new glyph turns up.
        while (!todo.empty()) {
            const int g = todo.back();
            todo.pop_back();
            uint32_t at = GlyphOffset(g), end = GlyphOffset(g + 1);
            // Skipped here: an empty glyph, one running past glyf, one shorter than its 10-byte
            // header, and a simple glyph (nonnegative contour count).
            if (end <= at || end > uint32_t(glyf.size()) || end - at < 10 || S16(glyf, at) >= 0) continue;
            // a composite glyph: its parts follow the header
            uint32_t p = at + 10;
            for (;;) {
                if (p + 4 > end) break;
                // Each part holds flags, a glyph index, and two arguments of 2 or 4 bytes each
                // (flag 0x1). A scale of 2, 4 or 8 bytes follows (flags 0x8, 0x40, 0x80), and flag
                // 0x20 says another part comes next.
                const uint16_t flags = U16(glyf, p), part = U16(glyf, p + 2);
                if (part < m_glyphCount && !keep[part]) {
                    keep[part] = 1;
                    todo.push_back(part);
                }
                p += 4 + ((flags & 0x1) ? 4 : 2);
                if (flags & 0x8) p += 2;
                else if (flags & 0x40) p += 4;
                else if (flags & 0x80) p += 8;
                if (!(flags & 0x20)) break;
            }
        }
        QByteArray newGlyf, newLoca;
        // Every glyph keeps its loca entry, and a dropped one shares the next glyph's offset so it
        // is empty. Glyph numbers therefore stay as the page codes use them. Glyph data is padded
        // to four bytes.
        for (int g = 0; g < m_glyphCount; ++g) {
            AddU32(newLoca, uint32_t(newGlyf.size()));
            if (!keep[size_t(g)]) continue;
            const uint32_t at = GlyphOffset(g), end = GlyphOffset(g + 1);
            if (end > at && end <= uint32_t(glyf.size())) newGlyf.append(glyf.constData() + at, end - at);
            while (newGlyf.size() % 4) newGlyf.append('\0');
        }
        AddU32(newLoca, uint32_t(newGlyf.size()));
        QByteArray head = m_tables.at("head");
        // The new loca is always long, so the head says so; its checksum adjustment at offset 8 is
        // zeroed.
        PutU16(head, 50, 1);  // long offsets in loca
        head.replace(8, 4, QByteArray(4, '\0'));

        std::vector<std::pair<QByteArray, QByteArray>> tables;
        // Tags are listed in ascending order, as the table directory wants; empty optional tables
        // are left out.
        for (const char *tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
            const QByteArray data = QByteArray(tag) == "glyf" ? newGlyf
                                  : QByteArray(tag) == "loca" ? newLoca
                                  : QByteArray(tag) == "head" ? head
                                                               : m_tables.at(tag);
            if (!data.isEmpty()) tables.emplace_back(QByteArray(tag), data);
        }
        const uint16_t n = uint16_t(tables.size());
        uint16_t power = 1, log2 = 0;
        // power is the largest power of two not above n. With 9 tables, power is 8 and log2 is 3,
        // so searchRange is 128 and rangeShift is 16.
        while (power * 2 <= n) { power *= 2; ++log2; }
        QByteArray out;
        AddU32(out, 0x00010000);
        AddU16(out, n);
        AddU16(out, uint16_t(power * 16));
        AddU16(out, log2);
        AddU16(out, uint16_t(n * 16 - power * 16));
        // Table data starts after the 12-byte header and a 16-byte directory entry per table.
        uint32_t offset = 12 + 16 * n;
        for (const auto &[tag, data] : tables) {
            QByteArray padded = data;
            while (padded.size() % 4) padded.append('\0');
            uint32_t sum = 0;
            // Each checksum sums the padded table as big-endian 32-bit words, wrapping on
            // overflow.
            for (qsizetype i = 0; i < padded.size(); i += 4) sum += U32(padded, i);
            out.append(tag);
            AddU32(out, sum);
            AddU32(out, offset);
            AddU32(out, uint32_t(data.size()));
            offset += uint32_t(padded.size());
        }
        for (const auto &[tag, data] : tables) {
            out.append(data);
            while (out.size() % 4) out.append('\0');
        }
        return out;
    }

    QRawFont m_raw;
    std::map<std::string, QByteArray> m_tables;
    QString m_name;
    int m_unitsPerEm = 1000, m_glyphCount = 0, m_metricCount = 1;
    bool m_longLoca = false;
    int m_bbox[4] = {0, 0, 0, 0};
    int m_ascent = 0, m_descent = 0;
    std::vector<char> m_used;
    // Ordered by glyph, so the ToUnicode entries come out sorted.
    std::map<uint16_t, char32_t> m_unicode;
    // A character-to-glyph cache; it holds 0 for characters the font lacks.
    QHash<char32_t, uint16_t> m_glyphs;
};

void FontFace::Width(std::string &out, uint16_t glyph) const
{
    quint32 g = glyph;
    QPointF advance;
    // A failed advance lookup gives width 0. The advance in pixels is turned into thousandths of
    // the pixel size: 55.5 at size 100 gives 555.
    const double dots = raw.advancesForGlyphIndexes(&g, &advance, 1) ? advance.x() : 0;
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, dots * 1000.0 / pixelSize, std::chars_format::fixed, 3);
    char *end = r.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    out.append(buf, end);
}

class PdfFile {
public:
    explicit PdfFile(QFileDevice &file) : m_file(file) {}

    int NewId()
    {
        // Ids count from 1; the offset stays -1 until Object writes the object.
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }

    // Writes object `id`: a dictionary, or with `stream` a stream whose dictionary starts with
    // `dict` (without its closing ">>"; /Length and /Filter are added).
    void Object(int id, const std::string &dict, const QByteArray &stream = QByteArray(), bool compress = true)
    {
        // The offset of the object's first byte, for the cross-reference table.
        m_offsets[size_t(id - 1)] = m_pos;
        std::string head = std::to_string(id) + " 0 obj\n";
        // A null QByteArray means no stream; an empty but non-null one is still written as a
        // stream.
        if (stream.isNull()) {
            Write(head + dict + "\nendobj\n");
            return;
        }
        QByteArray data = stream;
        if (compress) {
            // libdeflate: several times faster than zlib on page content, and no bigger at this level
            if (!m_compressor) m_compressor.reset(libdeflate_alloc_compressor(4));
            if (!m_compressor) throw std::bad_alloc();
            // The level-4 compressor is made once per file and kept; the buffer is sized by
            // libdeflate's bound and cut to the bytes produced.
            data = QByteArray(qsizetype(libdeflate_zlib_compress_bound(m_compressor.get(), size_t(stream.size()))), Qt::Uninitialized);
            const size_t n = libdeflate_zlib_compress(m_compressor.get(), stream.constData(), size_t(stream.size()), data.data(),
                                                      size_t(data.size()));
            data.truncate(qsizetype(n));
        }
        std::string d = dict;
        // The dictionary's closing >> is removed so that /Length and /Filter go inside it.
        if (d.size() >= 2 && d.compare(d.size() - 2, 2, ">>") == 0) d.resize(d.size() - 2);
        if (d.empty()) d = "<<";
        Write(head + d + " /Length " + std::to_string(data.size()) + (compress ? " /Filter /FlateDecode" : "") + " >>\nstream\n");
        Write(data);
        Write(std::string("\nendstream\nendobj\n"));
    }

    void Write(const std::string &s) { Write(QByteArray::fromRawData(s.data(), qsizetype(s.size()))); }
    void Write(const QByteArray &b)
    {
        // A short write only sets m_failed. The position still advances, so later offsets and the
        // xref stay consistent, and Failed is checked before committing.
        if (m_file.write(b) != b.size()) m_failed = true;
        m_pos += b.size();
    }

    void Finish(int root, int info)
    {
        const qint64 xref = m_pos;
        // Entry 0 heads the free list. Each entry is 20 bytes with its offset in 10 digits, and an
        // id never written shows offset 0.
        std::string s = "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (qint64 off : m_offsets) {
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", (long long)std::max<qint64>(0, off));
            s += line;
        }
        s += "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " + std::to_string(root) + " 0 R /Info "
           + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        Write(s);
    }

    bool Failed() const { return m_failed; }

private:
    struct FreeCompressor {
        void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
    };
    QFileDevice &m_file;
    std::unique_ptr<libdeflate_compressor, FreeCompressor> m_compressor;
    qint64 m_pos = 0;
    std::vector<qint64> m_offsets;
    bool m_failed = false;
};

QPageLayout LayoutOf(const PreparedPage &pg)
{
    // Same as the painter path's layoutOf: the portrait size with the orientation applied.
    const bool landscape = pg.width > pg.height;
    QPageSize size(QSizeF(landscape ? pg.height : pg.width, landscape ? pg.width : pg.height), QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void Color(std::string &c, const QColor &color, const char *op)
{
    // Components are fractions from 0 to 1, placed before the rg or RG operator.
    Num(c, color.redF());
    c += ' ';
    Num(c, color.greenF());
    c += ' ';
    Num(c, color.blueF());
    c += ' ';
    c += op;
    c += '\n';
}

// Draws one page's objects into a content stream, in the order and places PageRenderer uses.
class PageContent {
public:
    PageContent(const std::vector<ObjectStyle> &styles, FontMeasureCache &fonts, std::function<FontFace *(uint16_t style)> fontOf)
        : m_styles(styles), m_fonts(fonts), m_fontOf(std::move(fontOf))
    {
    }

    // False when a text needs a character its font lacks.
    bool Draw(const PreparedPage &page, double heightPoints, std::string &c)
    {
        // Each content stream starts from the default graphics state, so the cached fill, stroke
        // and width are forgotten.
        m_fill = m_stroke = QColor();
        m_width = -1;
        // Scales dots of 1/720 inch to points and flips y down from the top edge, so page
        // coordinates match the painter's: an 842-point page gives 0.1 0 0 -0.1 0 842 cm.
        c += "0.1 0 0 -0.1 0 ";
        Num(c, heightPoints);
        c += " cm\n";
        for (const PreparedObject &o : page.objects) {
            const ObjectStyle &s = m_styles[o.style];
            if (o.kind == PreparedObject::Kind::Line) {
                Pen(c, s);
                Segment(c, QPointF(MmToDots(o.rect.left()), MmToDots(o.rect.top())),
                        QPointF(MmToDots(o.rect.right()), MmToDots(o.rect.bottom())));
                continue;
            }
            const QRectF r(MmToDots(o.rect.left()), MmToDots(o.rect.top()), MmToDots(o.rect.width()), MmToDots(o.rect.height()));
            if (s.fill.isValid()) {
                // Pending segments are stroked first; otherwise the following f would fill them as
                // part of the rect's path.
                Flush(c);
                Fill(c, s.fill);
                Rect(c, r);
                c += "f\n";
            }
            // A missing glyph ends the page; the caller treats false as unsupported.
            if (o.kind == PreparedObject::Kind::Text && !o.text.isEmpty() && !Text(c, o, s, m_fontOf(o.style))) return false;
            // Fill, then text, then frame: the order Render uses.
            if (s.frame != FrameNone) {
                Pen(c, s);
                if (s.frame & FrameLeft) Segment(c, r.topLeft(), r.bottomLeft());
                if (s.frame & FrameTop) Segment(c, r.topLeft(), r.topRight());
                if (s.frame & FrameRight) Segment(c, r.topRight(), r.bottomRight());
                if (s.frame & FrameBottom) Segment(c, r.bottomLeft(), r.bottomRight());
            }
        }
        Flush(c);
        return true;
    }

private:
    // numbers separated by spaces, then the operator
    static void Op(std::string &c, std::initializer_list<double> values, const char *op)
    {
        for (const double v : values) {
            Num(c, v);
            c += ' ';
        }
        c += op;
    }

    static void Rect(std::string &c, const QRectF &r)
    {
        Op(c, {r.left(), r.top(), r.width(), r.height()}, "re ");
    }

    void Fill(std::string &c, const QColor &color)
    {
        if (color == m_fill) return;
        m_fill = color;
        Color(c, color, "rg");
    }

    void Pen(std::string &c, const ObjectStyle &s)
    {
        // The same width rule as the painter's FramePen: points converted to dots, at least one
        // dot.
        const double width = std::max(1.0, s.frameWidth * DotsPerInch / 72.0);
        if (width == m_width && s.frameColor == m_stroke) return;
        // S strokes with the pen in force when it runs, so segments drawn with the old pen go out
        // first.
        Flush(c);
        if (width != m_width) {
            Num(c, width);
            // Projecting caps match Qt::SquareCap; joins are beveled.
            c += " w 2 J 2 j\n";
            m_width = width;
        }
        if (s.frameColor != m_stroke) {
            m_stroke = s.frameColor;
            Color(c, s.frameColor, "RG");
        }
    }

    void Segment(std::string &c, QPointF a, QPointF b)
    {
        Op(c, {a.x(), a.y()}, "m ");
        Op(c, {b.x(), b.y()}, "l\n");
        // Segments drawn with one pen collect into one path, which is stroked at the next Flush.
        m_path = true;
    }

    void Flush(std::string &c)
    {
        if (!m_path) return;
        c += "S\n";
        m_path = false;
    }

    bool Text(std::string &c, const PreparedObject &o, const ObjectStyle &s, FontFace *face)
    {
        EmbeddedFont *font = face->file;
        const FontMeasure &fm = m_fonts.Get(s);
        const TextPlacement t = PlaceText(fm, o.text, o.rect, s);
        // Flushed before the clip because W n ends the current path without painting it.
        Flush(c);
        if (t.clip) {
            // q comes before the clip so that Q at the end removes it.
            c += "q ";
            Rect(c, t.rect);
            c += "W n\n";
        }
        Fill(c, s.textColor);
        c += "BT /";
        c += face->resourceName.constData();
        c += ' ';
        // The size is in dots, the units of the cm above; the face's widths are relative to this
        // same pixel size.
        Num(c, fm.font.pixelSize());
        c += " Tf\n";
        // Each non-empty line gets its own text matrix, which flips y again so glyphs stand
        // upright under the flipped cm.
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            const QString &line = t.lines[i];
            if (line.isEmpty()) continue;
            // the painter places a text at whole 64ths of a dot, cut down
            c += "1 0 0 -1 ";
            // For example, a start x of 12.34 gives floor(789.76) = 789, so the text lands at
            // 789/64 = 12.328125.
            Exact(c, std::floor(t.starts[size_t(i)].x() * 64) / 64);
            c += ' ';
            Exact(c, std::floor(t.starts[size_t(i)].y() * 64) / 64);
            c += " Tm <";
            for (qsizetype k = 0; k < line.size(); ++k) {
                char32_t ch = line[k].unicode();
                // A surrogate pair becomes one character and one glyph.
                if (line[k].isHighSurrogate() && k + 1 < line.size() && line[k + 1].isLowSurrogate()) {
                    ch = QChar::surrogateToUcs4(line[k], line[k + 1]);
                    ++k;
                }
                const uint16_t g = font->Glyph(ch);
                // The partly written stream is abandoned; the caller sends the whole report to the
                // painter.
                if (g == 0) return false;
                font->Use(g, ch);
                Hex4(c, g);
            }
            c += "> Tj\n";
        }
        c += "ET\n";
        if (s.underline) {
            // Underlines are filled rects at least one dot thick, centred on the font's underline
            // position and as wide as the line measures.
            const double thickness = std::max(1.0, fm.metrics.lineWidth());
            for (qsizetype i = 0; i < t.lines.size(); ++i) {
                if (t.lines[i].isEmpty()) continue;
                const QPointF start = t.starts[size_t(i)];
                Rect(c, QRectF(start.x(), start.y() + fm.metrics.underlinePos() - thickness / 2, fm.Width(t.lines[i]), thickness));
                c += "f\n";
            }
        }
        if (t.clip) {
            // Q also restores the colours and line width from before q, which the caches no longer
            // know, so they are reset.
            c += "Q\n";
            // the state saved before the clip is back
            m_fill = m_stroke = QColor();
            m_width = -1;
        }
        return true;
    }

    const std::vector<ObjectStyle> &m_styles;
    FontMeasureCache &m_fonts;
    std::function<FontFace *(uint16_t style)> m_fontOf;
    QColor m_fill, m_stroke;
    double m_width = -1;
    bool m_path = false;
};

} // namespace

struct PdfPageWriter::State {
    std::vector<ObjectStyle> styles;
    FontMeasureCache fonts;
    // Keyed by family, style name, weight and style, so styles that resolve to one font share one
    // embedded file.
    std::map<QString, std::unique_ptr<EmbeddedFont>> byFile;   // one per font file, whatever the size
    // One face per embedded file and pixel size.
    std::map<std::pair<EmbeddedFont *, int>, std::unique_ptr<FontFace>> faces;
    // faces in the order the styles first use them: names and object numbers follow it, so the
    // same report gives the same file on every run (the map above is ordered by address)
    std::vector<FontFace *> faceOrder;
    // The face of each style number, filled in Begin.
    std::vector<FontFace *> byStyle;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<PdfFile> pdf;
    std::unique_ptr<PageContent> content;
    // These ids are reserved at Begin; their objects are written only in Finish.
    int catalog = 0, pages = 0, info = 0, resources = 0;
    std::vector<int> pageIds;
    // A content buffer reused for each page.
    std::string c;
    // Texts that print the page count, not known before the end: drawn at Finish into a second
    // content stream of their page, whose object number the page names at once.
    struct Deferred {
        // Reserved when the page is written and named in its /Contents.
        int contentId = 0;
        // The page height in points, for the cm of the deferred stream.
        double height = 0;
        PreparedPage page;
    };
    std::vector<Deferred> deferred;
};

PdfPageWriter::PdfPageWriter() = default;

PdfPageWriter::~PdfPageWriter()
{
    // An unfinished writer discards its temporary file.
    Cancel();
}

void PdfPageWriter::Cancel()
{
    // With no state this does nothing. Otherwise the temporary file is dropped, and later calls to
    // AddPage and Finish return false.
    if (m_state && m_state->file) m_state->file->cancelWriting();
    m_state.reset();
}

int PdfPageWriter::PagesWritten() const
{
    // Returns 0 after Finish or Cancel.
    return m_state ? int(m_state->pageIds.size()) : 0;
}

bool PdfPageWriter::Begin(const std::vector<ObjectStyle> &styles, const QString &path, bool *unsupported, QString *error)
{
    *unsupported = false;
    m_state = std::make_unique<State>();
    State &st = *m_state;
    st.styles = styles;
    m_path = path;
    // every font first: one that cannot be embedded sends the report the general way before
    // anything is written
    st.byStyle.assign(st.styles.size(), nullptr);
    for (size_t i = 0; i < st.styles.size(); ++i) {
        const ObjectStyle &s = st.styles[i];
        // fromFont gives the font file Qt actually picks for the style, which may not belong to
        // the family asked for.
        const QRawFont raw = QRawFont::fromFont(st.fonts.Get(s).font);
        // a bold or italic face the family lacks would be made up by the painter
        if (!raw.isValid() || (s.bold && raw.weight() < QFont::DemiBold) || (s.italic && raw.style() == QFont::StyleNormal)) {
            *unsupported = true;
            m_state.reset();
            return false;
        }
        const QString key = raw.familyName() + '|' + raw.styleName() + '|' + QString::number(raw.weight()) + '|' + QString::number(int(raw.style()));
        auto &font = st.byFile[key];
        if (!font) {
            font = std::make_unique<EmbeddedFont>();
            if (!font->Load(raw)) {
                *unsupported = true;
                m_state.reset();
                return false;
            }
        }
        // The same file at another pixel size gets its own face, since widths are given per size.
        const int pixelSize = st.fonts.Get(s).font.pixelSize();
        auto &face = st.faces[{font.get(), pixelSize}];
        if (!face) {
            face = std::make_unique<FontFace>();
            face->file = font.get();
            face->raw = raw;
            face->pixelSize = pixelSize;
            st.faceOrder.push_back(face.get());
        }
        st.byStyle[i] = face.get();
    }

    // written under a temporary name and put in place only when every byte reached the disk: a
    // PDF cut short must neither pass for a report nor replace an older good file
    st.file = std::make_unique<QSaveFile>(path);
    if (!st.file->open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, st.file->errorString());
        m_state.reset();
        return false;
    }
    st.pdf = std::make_unique<PdfFile>(*st.file);
    st.pdf->Write(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    // These four come first, so they get ids 1 to 4.
    st.catalog = st.pdf->NewId();
    st.pages = st.pdf->NewId();
    st.info = st.pdf->NewId();
    st.resources = st.pdf->NewId();
    int fontNumber = 0;
    // Face ids and names follow faceOrder, which fixes them for a given report.
    for (FontFace *face : st.faceOrder) {
        face->objectId = st.pdf->NewId();
        face->resourceName = "F" + QByteArray::number(++fontNumber);
    }
    std::vector<FontFace *> &byStyle = st.byStyle;
    // The lambda holds a reference to the vector inside State, which lives as long as the
    // PageContent in the same State.
    st.content = std::make_unique<PageContent>(st.styles, st.fonts, [&byStyle](uint16_t style) { return byStyle[style]; });
    return true;
}

bool PdfPageWriter::AddPage(const PreparedPage &page, bool *unsupported)
{
    *unsupported = false;
    if (!m_state) return false;
    State &st = *m_state;
    // The page size in points, taken from the page's millimetres; its height also places the y
    // flip.
    const QRect box = LayoutOf(page).fullRectPoints();
    const QChar mark(TotalPagesMark);
    auto counts = [&](const PreparedObject &o) { return o.kind == PreparedObject::Kind::Text && o.text.contains(mark); };
    const bool anyCount = std::any_of(page.objects.begin(), page.objects.end(), counts);
    st.c.clear();
    bool drawn = true;
    State::Deferred later;
    // A page without a count text is drawn whole into one stream.
    if (!anyCount) {
        drawn = st.content->Draw(page, box.height(), st.c);
    } else {
        PreparedPage now;
        now.width = later.page.width = page.width;
        now.height = later.page.height = page.height;
        // Objects with the total-pages mark go to the deferred page; the others are drawn now, in
        // their order.
        for (const PreparedObject &o : page.objects) (counts(o) ? later.page : now).objects.push_back(o);
        // the second stream starts from the state the first one found
        st.c += "q\n";
        drawn = st.content->Draw(now, box.height(), st.c);
        st.c += "Q\n";
    }
    if (!drawn) {
        *unsupported = true;
        // The page and the whole file are abandoned; the caller starts over through the painter.
        Cancel();
        return false;
    }
    // The content id comes first, then the page id, then the deferred stream's id if there is one.
    const int contentId = st.pdf->NewId(), pageId = st.pdf->NewId();
    std::string contents = std::to_string(contentId) + " 0 R";
    if (anyCount) {
        later.contentId = st.pdf->NewId();
        later.height = box.height();
        contents = '[' + contents + ' ' + std::to_string(later.contentId) + " 0 R]";
        st.deferred.push_back(std::move(later));
    }
    st.pdf->Object(contentId, "<<", QByteArray::fromRawData(st.c.data(), qsizetype(st.c.size())));
    // The page names the shared resources object and the page tree, both of which are written in
    // Finish.
    st.pdf->Object(pageId, "<< /Type /Page /Parent " + std::to_string(st.pages) + " 0 R /MediaBox [0 0 " + std::to_string(box.width()) + ' '
                               + std::to_string(box.height()) + "] /Resources " + std::to_string(st.resources) + " 0 R /Contents "
                               + contents + " >>");
    st.pageIds.push_back(pageId);
    return true;
}

bool PdfPageWriter::Finish(const QString &title, bool *unsupported, QString *error)
{
    *unsupported = false;
    if (!m_state) return false;
    State &st = *m_state;
    // a report without pages still gives a file with one empty page, as the painter does
    if (st.pageIds.empty() && !AddPage(PreparedPage(), unsupported)) return false;
    // Deferred texts now get the final count, which is the number of page objects written.
    const int pageCount = int(st.pageIds.size());
    for (State::Deferred &d : st.deferred) {
        FillPageCount(d.page, pageCount);
        // The buffer is reused, and each deferred page is drawn alone with its own page height.
        st.c.clear();
        if (!st.content->Draw(d.page, d.height, st.c)) {
            *unsupported = true;
            Cancel();
            return false;
        }
        st.pdf->Object(d.contentId, "<<", QByteArray::fromRawData(st.c.data(), qsizetype(st.c.size())));
    }
    PdfFile &pdf = *st.pdf;
    std::string fontList;
    // Fonts go out in the order of byFile's keys, each with its faces in faceOrder.
    for (auto &[key, font] : st.byFile) {
        std::vector<FontFace *> ofFile;
        for (FontFace *face : st.faceOrder)
            if (face->file == font.get()) ofFile.push_back(face);
        // Each font reserves its own ids through NewId and writes through Object, so its streams
        // are compressed too.
        font->Finish(ofFile, [&] { return pdf.NewId(); },
                     [&](int id, const std::string &dict, const QByteArray &stream) { pdf.Object(id, dict, stream); });
    }
    for (FontFace *face : st.faceOrder) fontList += '/' + face->resourceName.toStdString() + ' ' + std::to_string(face->objectId) + " 0 R ";
    pdf.Object(st.resources, "<< /ProcSet [/PDF /Text] /Font << " + fontList + ">> >>");
    std::string kids;
    for (int id : st.pageIds) kids += std::to_string(id) + " 0 R ";
    // One flat page tree holds every page in order.
    pdf.Object(st.pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(st.pageIds.size()) + " >>");
    pdf.Object(st.catalog, "<< /Type /Catalog /Pages " + std::to_string(st.pages) + " 0 R >>");
    // CreationDate takes local time to the second.
    pdf.Object(st.info, "<< /Title " + HexUtf16(title) + " /Creator " + HexUtf16(QStringLiteral("Вирмена")) + " /Producer "
                            + HexUtf16(QStringLiteral("Вирмена")) + " /CreationDate (D:"
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")).toStdString() + ") >>");
    pdf.Finish(st.catalog, st.info);
    // A failed earlier write means the commit is skipped and the temporary file is discarded.
    const bool ok = !pdf.Failed() && st.file->commit();
    if (!ok && error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(m_path, st.file->errorString());
    if (!ok) st.file->cancelWriting();
    // The writer is empty afterwards, whether the file was committed or not.
    m_state.reset();
    return ok;
}

bool WritePdfFile(const PreparedReport &report, const QString &path, bool *unsupported, QString *error,
                  const PdfProgress &onPage)
{
    PdfPageWriter writer;
    // Begin reports an unusable font through `unsupported` before any file is opened.
    if (!writer.Begin(report.styles, path, unsupported, error)) return false;
    for (const PreparedPage &page : report.pages) {
        if (!writer.AddPage(page, unsupported)) return false;
        // Progress counts the pages written so far against the report's total; a refusal discards
        // the file.
        if (onPage && !onPage(writer.PagesWritten(), report.PageCount())) {
            writer.Cancel();
            if (error) *error = QStringLiteral("Запись файла %1 прервана").arg(path);
            return false;
        }
    }
    return writer.Finish(report.DisplayTitle(), unsupported, error);
}
