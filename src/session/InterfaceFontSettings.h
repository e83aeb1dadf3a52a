#pragma once
// The user's three interface fonts as the settings file keeps them (the session holds them;
// ui/InterfaceFonts sets them on windows): lists (grids, tool bars, trees, drop-down lists), entry
// fields and buttons. Each group either keeps the windows' designed fonts or names a face,
// a point size and style bits (bit 0 bold, 1 italic, 2 underline, 3 strike-out).
#include <QFont>
#include <QString>

class SettingsFile;

enum class FontGroup { Table, Entry, Button };

struct FontGroupSetting {
    bool useDefault = true;  // keep the designed font
    QString face;
    int size = 0;            // points
    int style = 0;           // style bits
    bool operator==(const FontGroupSetting &) const = default;
};

struct InterfaceFonts {
    FontGroupSetting table, entry, button;
    FontGroupSetting &Group(FontGroup g) { return g == FontGroup::Table ? table : g == FontGroup::Entry ? entry : button; }
    const FontGroupSetting &Group(FontGroup g) const { return const_cast<InterfaceFonts *>(this)->Group(g); }
};

// Section and key names of a group in the settings file: "SetupFontTable", "CB_Table",
// "Name_Table", "Size_Table", "Style_Table" and the same with Entry and Button.
QString FontSection(FontGroup g);
QString FontKey(const char *prefix, FontGroup g);

int FontStyleBits(const QFont &font);
void SetFontStyleBits(QFont &font, int bits);
// A size from the settings file is held to what still leaves the windows usable.
constexpr int InterfaceFontMinSize = 6;
constexpr int InterfaceFontMaxSize = 72;
int ClampInterfaceFontSize(int points);

// The setting's font on top of `base` (face, size and style; only face and size when asked).
QFont FontOf(const FontGroupSetting &s, const QFont &base, bool withStyle = true);
FontGroupSetting SettingOf(const QFont &font, bool useDefault);

// Reads the three groups. Flags default to true; face, size and style are read only for a
// group whose flag is false, each defaulting to `mainFont`.
InterfaceFonts ReadInterfaceFonts(const SettingsFile &ini, const QFont &mainFont);
// One group as the font window saves it: a default group's section is erased, otherwise its
// face, size and style are written. The flags are written by WriteFontFlags.
void WriteFontGroup(SettingsFile &ini, FontGroup g, const FontGroupSetting &s);
void WriteFontFlags(SettingsFile &ini, const InterfaceFonts &fonts);

// "Сохранить настройки" of the font window: each group in the order lists, entry fields,
// buttons (a default group's section erased, otherwise its font written), then the flags.
void SaveInterfaceFonts(SettingsFile &ini, const InterfaceFonts &fonts);
