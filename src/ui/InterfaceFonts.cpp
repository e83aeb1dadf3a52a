#include "ui/InterfaceFonts.h"
#include "platform/SettingsFile.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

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
    static const char *const suffix[] = {"Table", "Entry", "Button"};
    return QString::fromLatin1(prefix) + '_' + QString::fromLatin1(suffix[int(g)]);
}

int FontStyleBits(const QFont &font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void SetFontStyleBits(QFont &font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

QFont FontOf(const FontGroupSetting &s, const QFont &base, bool withStyle)
{
    QFont f = base;
    if (!s.face.isEmpty()) f.setFamilies({s.face});
    if (s.size > 0) f.setPointSize(ClampInterfaceFontSize(s.size));
    if (withStyle) SetFontStyleBits(f, s.style);
    return f;
}

int ClampInterfaceFontSize(int points)
{
    return qBound(InterfaceFontMinSize, points, InterfaceFontMaxSize);
}

FontGroupSetting SettingOf(const QFont &font, bool useDefault)
{
    FontGroupSetting s;
    s.useDefault = useDefault;
    s.face = font.family();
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
        if (s.size <= 0) s.size = mainFont.pointSize();
        s.size = ClampInterfaceFontSize(s.size);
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

namespace {

enum class Role { None, Table, TableFaceSize, Entry, Button };

Role RoleOf(QWidget *w)
{
    const QVariant named = w->property("fontGroup");
    if (named.isValid()) {
        const QString n = named.toString();
        if (n == QLatin1String("table")) return Role::Table;
        if (n == QLatin1String("tableFaceSize")) return Role::TableFaceSize;
        if (n == QLatin1String("entry")) return Role::Entry;
        if (n == QLatin1String("button")) return Role::Button;
        return Role::None;
    }
    QWidget *parent = w->parentWidget();
    // parts of compound widgets follow their owner
    if (parent && (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)
                   || qobject_cast<QToolBar *>(parent) || qobject_cast<QAbstractItemView *>(parent)))
        return Role::None;
    if (qobject_cast<QHeaderView *>(w)) return Role::None;  // set together with its view
    if (qobject_cast<QAbstractItemView *>(w)) return Role::Table;
    if (qobject_cast<QToolBar *>(w)) return Role::Table;
    if (qobject_cast<QComboBox *>(w)) return Role::TableFaceSize;
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)) return Role::Entry;
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) return Role::None;
    if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) return Role::Button;
    return Role::None;
}

} // namespace

void ApplyInterfaceFonts(QWidget *window, const InterfaceFonts &fonts)
{
    if (!window) return;
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // widgets of another top-level window (an editor parented to this one) are its own business
        if (w->window() != window) continue;
        switch (RoleOf(w)) {
        case Role::None:
            break;
        case Role::Table:
            if (fonts.table.useDefault) break;
            w->setFont(FontOf(fonts.table, w->font()));
            if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                for (QHeaderView *h : view->findChildren<QHeaderView *>(QString(), Qt::FindDirectChildrenOnly))
                    h->setFont(FontOf(fonts.table, h->font()));
            }
            break;
        case Role::TableFaceSize:
            if (!fonts.table.useDefault) w->setFont(FontOf(fonts.table, w->font(), false));
            break;
        case Role::Entry:
            if (!fonts.entry.useDefault) w->setFont(FontOf(fonts.entry, w->font()));
            break;
        case Role::Button:
            if (!fonts.button.useDefault) w->setFont(FontOf(fonts.button, w->font()));
            break;
        }
    }
}

void SaveInterfaceFonts(SettingsFile &ini, const InterfaceFonts &fonts)
{
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button}) WriteFontGroup(ini, g, fonts.Group(g));
    WriteFontFlags(ini, fonts);
}
