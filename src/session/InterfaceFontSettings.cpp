/*
 * Moves the three interface font groups between QFont values and the settings file. Section and
 * key names come from FontSection and FontKey, FontOf and SettingOf convert between a setting and
 * a QFont, and every size passes ClampInterfaceFontSize. Saving writes each group first and only
 * then the flags, because erasing a default group's section also removes its CB flag key, which
 * lives in the same section.
 */
#include "session/InterfaceFontSettings.h"
#include "platform/SettingsFile.h"

QString FontSection(FontGroup g)
{
    switch (g) {
    case FontGroup::Table: return QStringLiteral("SetupFontTable");
    case FontGroup::Entry: return QStringLiteral("SetupFontEntry");
    case FontGroup::Button: return QStringLiteral("SetupFontButton");
    }
    return {};
}

QString FontKey(const char *prefix, FontGroup g)
{
    // Indexed by the enum's value, so the order must stay Table, Entry, Button; e.g.
    // FontKey("Size", FontGroup::Entry) gives "Size_Entry".
    static const char *const suffix[] = {"Table", "Entry", "Button"};
    return QString::fromLatin1(prefix) + '_' + QString::fromLatin1(suffix[int(g)]);
}

int FontStyleBits(const QFont &font)
{
    // Four bits, e.g. a bold underlined font gives 1 | 4 = 5.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void SetFontStyleBits(QFont &font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

int ClampInterfaceFontSize(int points)
{
    return qBound(InterfaceFontMinSize, points, InterfaceFontMaxSize);
}

QFont FontOf(const FontGroupSetting &s, const QFont &base, bool withStyle)
{
    QFont f = base;
    if (!s.face.isEmpty()) f.setFamilies({s.face});
    // A size of zero or less keeps the base font's size.
    if (s.size > 0) f.setPointSize(ClampInterfaceFontSize(s.size));
    if (withStyle) SetFontStyleBits(f, s.style);
    return f;
}

FontGroupSetting SettingOf(const QFont &font, bool useDefault)
{
    FontGroupSetting s;
    s.useDefault = useDefault;
    s.face = font.family();
    // pointSize() is -1 for a pixel-sized font, so the rounded pointSizeF() is tried instead, and
    // the result is clamped either way.
    s.size = ClampInterfaceFontSize(font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF()));
    s.style = FontStyleBits(font);
    return s;
}

InterfaceFonts ReadInterfaceFonts(const SettingsFile &ini, const QFont &mainFont)
{
    InterfaceFonts fonts;
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button}) {
        FontGroupSetting &s = fonts.Group(g);
        const QString section = FontSection(g);
        s.useDefault = ini.ReadBool(section, FontKey("CB", g), true);
        if (s.useDefault) continue;
        s.face = ini.ReadString(section, FontKey("Name", g), mainFont.family());
        if (s.face.isEmpty()) s.face = mainFont.family();
        s.size = ini.ReadInteger(section, FontKey("Size", g), mainFont.pointSize());
        // A stored size of zero or less falls back to the main font's size before clamping, e.g. 0
        // becomes mainFont's size and 100 becomes 72.
        if (s.size <= 0) s.size = mainFont.pointSize();
        s.size = ClampInterfaceFontSize(s.size);
        // Only the four style bits are kept, e.g. a stored 21 becomes 5.
        s.style = ini.ReadInteger(section, FontKey("Style", g), FontStyleBits(mainFont)) & 0x0F;
    }
    return fonts;
}

void WriteFontGroup(SettingsFile &ini, FontGroup g, const FontGroupSetting &s)
{
    const QString section = FontSection(g);
    if (s.useDefault) {
        ini.EraseSection(section);
        return;
    }
    ini.WriteString(section, FontKey("Name", g), s.face);
    ini.WriteInteger(section, FontKey("Size", g), s.size);
    ini.WriteInteger(section, FontKey("Style", g), s.style);
}

void WriteFontFlags(SettingsFile &ini, const InterfaceFonts &fonts)
{
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button})
        ini.WriteBool(FontSection(g), FontKey("CB", g), fonts.Group(g).useDefault);
}

void SaveInterfaceFonts(SettingsFile &ini, const InterfaceFonts &fonts)
{
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button}) WriteFontGroup(ini, g, fonts.Group(g));
    WriteFontFlags(ini, fonts);
}
