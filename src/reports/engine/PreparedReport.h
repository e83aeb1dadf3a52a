#pragma once
// The laid-out pages of a report run: what the preview shows, prints, exports and saves.
// Values are final texts; editing one changes only these pages.
#include "reports/engine/ReportTemplate.h"
#include <QDate>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QIODevice;

// "<base> <date>.<extension>" (without the date when it is invalid), with the characters file
// systems refuse replaced: the one pattern of every report file the program offers to write,
// PDF, spreadsheet and saved pages alike.
QString ReportFileName(const QString &baseName, const QDate &date, const QString &extension);

struct PreparedObject {
    enum class Kind : uint8_t { Text, Line, Rect };
    Kind kind = Kind::Text;
    uint16_t style = 0;   // index into PreparedReport::styles
    QRectF rect;          // mm from the page's top left corner; a line runs from topLeft to bottomRight
    QString text;
    QString name;         // the template object's name
};

struct PreparedPage {
    double width = 210, height = 297;  // mm
    std::vector<PreparedObject> objects;
};

// One heading of the report's outline: where a band marked with an outline text was laid out.
struct OutlineEntry {
    QString text;
    int page = 0;       // 0-based
    double y = 0;       // mm from the page's top edge
    int parent = -1;    // index of the enclosing entry, always before this one; -1 at the top
    bool operator==(const OutlineEntry &) const = default;
};

struct FoundObject {
    int page = -1, object = -1;
    bool IsValid() const { return page >= 0; }
};

class PreparedReport {
public:
    QString name;
    QString title;                       // the report's Russian title (not kept in saved files)
    QDate date;                          // the date the report is made for, when it has one
    // The name its files get before the date ("Тарификационный список, форма 3"); empty: the
    // title. Not kept in saved files.
    QString fileBaseName;
    PageSetup page;                      // the set-up the pages were laid out with
    std::vector<ObjectStyle> styles;
    std::vector<PreparedPage> pages;
    std::vector<OutlineEntry> outline;   // in the order the bands were laid out
    QStringList warnings;                // template problems met while laying out

    int PageCount() const { return int(pages.size()); }
    // The title for the user: the Russian title, else the template's name.
    QString DisplayTitle() const { return title.isEmpty() ? name : title; }
    // "Тарификационный список 15.01.2026.pdf": the file base name (else the title) and the
    // date, as ReportFileName gives it.
    QString DefaultFileName(const QString &extension) const;
    uint16_t AddStyle(const ObjectStyle &style);

    // The text object at a point of a page (the topmost one), or -1. Lines, rectangles and
    // empty areas give -1.
    int TextObjectAt(int page, QPointF mm) const;
    // Replaces the text of a text object; false (and nothing changed) for any other object.
    bool SetObjectText(int page, int object, const QString &text);
    // The next text object after (page, object) whose text contains `what`, case-insensitive;
    // starts at the beginning when `from` is invalid.
    FoundObject Find(const QString &what, FoundObject from = {}) const;
    // Every text of a page, in object order (for tests and find).
    QStringList PageTexts(int page) const;

    // Our own binary form of the prepared pages (save and open in the preview).
    bool Save(QIODevice *device) const;
    bool Load(QIODevice *device, QString *error = nullptr);
    bool SaveToFile(const QString &path, QString *error = nullptr) const;
    bool LoadFromFile(const QString &path, QString *error = nullptr);

    bool operator==(const PreparedReport &o) const;

private:
    QHash<QString, uint16_t> m_styleIndex;
};
