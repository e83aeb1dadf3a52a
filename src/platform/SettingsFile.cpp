/*
 * The settings file is treated as INI text edited line by line. Each call loads the whole file
 * through Load into an IniText and finds sections and keys by case-insensitive search. A write
 * changes only the lines concerned, then Save writes every line back through a temporary file that
 * replaces the old one. Line endings follow what the file had, else the platform's. Write errors
 * become std::runtime_error through Fail.
 */
#include "platform/SettingsFile.h"
#include "platform/Cp1251.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>
#include <stdexcept>

QString SettingsFilePath(const QString &programFilePath)
{
    QString folder = qEnvironmentVariable("USERPROFILE");
    if (folder.isEmpty()) folder = qEnvironmentVariable("HOME");
    if (folder.isEmpty()) folder = QDir::homePath();

    // The name is taken after the last separator of either kind: a path written on the other
    // platform still gives the right file name.
    qsizetype cut = std::max(programFilePath.lastIndexOf('/'), programFilePath.lastIndexOf('\\'));
    // With no separator cut is -1 and the whole text is the name; e.g. C:\Prog\pay.exe gives
    // pay.exe here and pay.ini below.
    QString name = programFilePath.mid(cut + 1);
    qsizetype dot = name.lastIndexOf('.');
    // dot > 0 keeps a leading dot, so .hidden stays whole and becomes .hidden.ini.
    if (dot > 0) name.truncate(dot);
    name += ".ini";

    if (!folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
    return QDir::toNativeSeparators(folder + name);
}

namespace {

// The file as lines, with just enough parsing to find sections and keys.
struct IniText {
    QStringList lines;
#ifdef Q_OS_WIN
    bool crlf = true;
#else
    bool crlf = false;
#endif

    static std::optional<QString> SectionName(const QString &line)
    {
        QString t = line.trimmed();
        // e.g. "[Main] ; note" gives Main; text after the first ] is ignored.
        if (t.size() < 2 || !t.startsWith('[')) return std::nullopt;
        qsizetype close = t.indexOf(']');
        if (close < 0) return std::nullopt;
        return t.mid(1, close - 1).trimmed();
    }
    static std::optional<QString> KeyName(const QString &line)
    {
        QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || t.startsWith('[')) return std::nullopt;
        qsizetype eq = t.indexOf('=');
        // A line that starts with = or has none is not a key.
        if (eq <= 0) return std::nullopt;
        return t.left(eq).trimmed();
    }
    static QString ValueOf(const QString &line)
    {
        // Everything after the first = belongs to the value, so a value may itself contain =.
        return line.mid(line.indexOf('=') + 1).trimmed();
    }
    static bool Same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // Lines [begin, end) of the first section of that name: begin is its header line.
    bool FindSection(const QString &section, int &begin, int &end) const
    {
        for (int i = 0; i < lines.size(); ++i) {
            auto name = SectionName(lines[i]);
            if (!name || !Same(*name, section)) continue;
            begin = i;
            end = i + 1;
            while (end < lines.size() && !SectionName(lines[end])) ++end;
            return true;
        }
        return false;
    }
    int FindKey(int begin, int end, const QString &key) const
    {
        // begin is the header line, so the search starts after it.
        for (int i = begin + 1; i < end; ++i) {
            auto k = KeyName(lines[i]);
            if (k && Same(*k, key)) return i;
        }
        return -1;
    }
};

IniText Load(const QString &path)
{
    IniText ini;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ini;
    QByteArray bytes = f.readAll();
    // An empty file keeps the platform default; otherwise one CRLF anywhere makes the whole file
    // CRLF on save.
    if (!bytes.isEmpty()) ini.crlf = bytes.contains("\r\n");
    QString text = DecodeCp1251(bytes);
    text.remove('\r');
    ini.lines = text.split('\n');
    // A final line break leaves an empty last element; dropping it keeps Save from adding a blank
    // line on every write.
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty()) ini.lines.removeLast();
    return ini;
}

[[noreturn]] void Fail(const QString &path, const QString &reason)
{
    throw std::runtime_error(QStringLiteral("Не удалось записать файл настроек \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), reason).toStdString());
}

void Save(const QString &path, const IniText &ini)
{
    const char *eol = ini.crlf ? "\r\n" : "\n";
    QByteArray bytes;
    for (const QString &line : ini.lines) {
        bytes += EncodeCp1251(line);
        bytes += eol;
    }
    // A temporary file in the same folder renamed over the old one: a crash leaves either the
    // old file or the new one. The file may hold the database password, so only its owner
    // may read it; the permissions are set before anything is written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) Fail(path, f.errorString());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) Fail(path, f.errorString());
    // Until commit the old file stays untouched; commit puts the temporary in its place.
    if (!f.commit()) Fail(path, f.errorString());
}

void CheckName(const QString &path, const QString &what, const QString &name, const QString &forbidden)
{
    bool bad = name.trimmed().isEmpty() || name.contains('\n') || name.contains('\r');
    // e.g. a section named a]b would read back as a, so such names are refused.
    for (QChar c : forbidden) bad = bad || name.contains(c);
    if (bad) Fail(path, QStringLiteral("недопустимое имя %1 \"%2\"").arg(what, name));
}
}

QString SettingsFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    IniText ini = Load(m_path);
    int b, e;
    if (!ini.FindSection(section, b, e)) return def;
    int k = ini.FindKey(b, e, key);
    return k < 0 ? def : IniText::ValueOf(ini.lines[k]);
}

int SettingsFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // A missing key reads as an empty string, which toInt rejects, so the default comes back.
    int v = ReadString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool SettingsFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    // e.g. "2" is true, "0" false, "yes" the default.
    qlonglong v = ReadString(section, key).toLongLong(&ok);
    return ok ? v != 0 : def;
}

bool SettingsFile::SectionExists(const QString &section) const
{
    int b, e;
    return Load(m_path).FindSection(section, b, e);
}

bool SettingsFile::ValueExists(const QString &section, const QString &key) const
{
    IniText ini = Load(m_path);
    int b, e;
    return ini.FindSection(section, b, e) && ini.FindKey(b, e, key) >= 0;
}

QStringList SettingsFile::ReadSection(const QString &section) const
{
    IniText ini = Load(m_path);
    QStringList keys;
    int b, e;
    if (!ini.FindSection(section, b, e)) return keys;
    for (int i = b + 1; i < e; ++i)
        if (auto k = IniText::KeyName(ini.lines[i])) keys << *k;
    return keys;
}

QStringList SettingsFile::ReadSections() const
{
    QStringList names;
    for (const QString &line : Load(m_path).lines)
        if (auto s = IniText::SectionName(line)) names << *s;
    return names;
}

void SettingsFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    CheckName(m_path, QStringLiteral("раздела"), section, QStringLiteral("[]"));
    // A key starting with ; or [ would read as a comment or header, and one with = would split
    // wrongly, so these characters are refused.
    CheckName(m_path, QStringLiteral("ключа"), key, QStringLiteral("=[;"));
    if (value.contains('\n') || value.contains('\r'))
        Fail(m_path, QStringLiteral("значение ключа \"%1\" содержит перевод строки").arg(key));

    IniText ini = Load(m_path);
    QString line = key + '=' + value;
    int b, e;
    if (!ini.FindSection(section, b, e)) {
        // A blank line goes before a new section unless the file is empty or already ends with a
        // blank line.
        if (!ini.lines.isEmpty() && !ini.lines.last().trimmed().isEmpty()) ini.lines << QString();
        ini.lines << '[' + section + ']' << line;
    } else if (int k = ini.FindKey(b, e, key); k >= 0) {
        line = *IniText::KeyName(ini.lines[k]) + '=' + value;  // the key keeps its spelling
        // An unchanged value skips the save, so the file is not rewritten.
        if (ini.lines[k] == line) return;
        ini.lines[k] = line;
    } else {
        // after the section's last non-blank line, so blank separators stay between sections
        int at = e;
        while (at > b + 1 && ini.lines[at - 1].trimmed().isEmpty()) --at;
        // e.g. header at 3, key at 4, blanks at 5 and 6, next header at 7: at moves from 7 down to
        // 5.
        ini.lines.insert(at, line);
    }
    Save(m_path, ini);
}

void SettingsFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void SettingsFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsFile::DeleteKey(const QString &section, const QString &key)
{
    IniText ini = Load(m_path);
    int b, e;
    if (!ini.FindSection(section, b, e)) return;
    int k = ini.FindKey(b, e, key);
    if (k < 0) return;
    // Only the first matching line goes; a duplicate further down then becomes the one read.
    ini.lines.removeAt(k);
    Save(m_path, ini);
}

void SettingsFile::EraseSection(const QString &section)
{
    IniText ini = Load(m_path);
    int b, e;
    bool changed = false;
    // every copy of the section goes, so it cannot reappear from a duplicate further down
    while (ini.FindSection(section, b, e)) {
        ini.lines.erase(ini.lines.begin() + b, ini.lines.begin() + e);
        changed = true;
    }
    if (changed) Save(m_path, ini);
}
