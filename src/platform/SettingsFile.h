#pragma once
// The per-user settings file: INI text in code page 1251. Every call opens the file, reads or
// writes and closes it again; nothing is cached, so two windows never see different values.
// A missing or unreadable file reads as empty (every read gives its default); a failed write
// throws std::runtime_error naming the file.
#include <QString>
#include <QStringList>

// <USERPROFILE or HOME>/<program file name with ".ini" for its extension>.
QString SettingsFilePath(const QString &programFilePath);

class SettingsFile {
public:
    explicit SettingsFile(QString path) : m_path(std::move(path)) {}
    const QString &Path() const { return m_path; }

    // Section and key names are matched without regard to case; values are read without the
    // blanks around them. The first of duplicated sections or keys counts.
    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;
    // Text that is not an integer reads as the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // "1"/"0"; any non-zero integer is true; anything else reads as the default.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const;  // key names in file order
    QStringList ReadSections() const;

    // Other sections, keys, comments and their order stay as they were. A value with a line
    // break, or a name that would break the file's syntax, is refused.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

private:
    QString m_path;
};
