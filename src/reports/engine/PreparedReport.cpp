/*
 * Stores, edits, searches, compares and saves the laid-out pages of a report. Styles are
 * deduplicated through a text key held in a hash, so each object keeps only a 16-bit index into
 * the style list. Load rebuilds that hash by adding every style it reads, and it treats the file
 * as damaged when two stored styles turn out to share one key. Save and Load use the same field
 * order through QDataStream fixed to the Qt 6.4 format. Load fills a separate report and moves it
 * in only after every check passes, so a failed load leaves this report unchanged.
 */
#include "reports/engine/PreparedReport.h"
#include <QDataStream>
#include <algorithm>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr quint32 Magic = 0x56525031;  // "VRP1"
// 2 added the outline after the pages; files of version 1 open with an empty outline
constexpr quint16 FormatVersion = 2;

// Joins every field of the style into the deduplication key. An invalid fill is written as "-" so
// it never matches a colour name. Any two styles with equal keys share one index in AddStyle.
QString StyleKey(const ObjectStyle &s)
{
    return QStringLiteral("%1|%2|%3%4%5|%6|%7|%8|%9|%10|%11|%12%13%14")
        .arg(s.fontFamily).arg(s.fontSize).arg(int(s.bold)).arg(int(s.italic)).arg(int(s.underline))
        .arg(s.textColor.name(QColor::HexArgb)).arg(s.fill.isValid() ? s.fill.name(QColor::HexArgb) : QString("-"))
        .arg(s.frame).arg(s.frameWidth).arg(s.frameColor.name(QColor::HexArgb))
        .arg(int(s.hAlign)).arg(int(s.vAlign)).arg(int(s.wordWrap));
}

// The field order must match ReadStyle exactly. The frame and the alignments go out as fixed-width
// integers, so the file layout does not depend on how the enums are declared.
void WriteStyle(QDataStream &out, const ObjectStyle &s)
{
    out << s.fontFamily << s.fontSize << s.bold << s.italic << s.underline << s.textColor << s.fill
        << quint32(s.frame) << s.frameWidth << s.frameColor << qint32(s.hAlign) << qint32(s.vAlign) << s.wordWrap;
}

void ReadStyle(QDataStream &in, ObjectStyle &s)
{
    quint32 frame = 0;
    qint32 h = 0, v = 0;
    in >> s.fontFamily >> s.fontSize >> s.bold >> s.italic >> s.underline >> s.textColor >> s.fill
       >> frame >> s.frameWidth >> s.frameColor >> h >> v >> s.wordWrap;
    s.frame = frame;
    // Clamping keeps a damaged value inside the enum's range; for example, a stored 7 becomes 2.
    s.hAlign = HAlign(std::clamp(h, 0, 2));
    s.vAlign = VAlign(std::clamp(v, 0, 2));
}

// Used by operator== for the objects field by field.
bool SameObject(const PreparedObject &a, const PreparedObject &b)
{
    return a.kind == b.kind && a.style == b.style && a.rect == b.rect && a.text == b.text && a.name == b.name;
}

} // namespace

// Returns the existing index when the key was seen before; otherwise the style is appended and its
// new position is remembered.
uint16_t PreparedReport::AddStyle(const ObjectStyle &style)
{
    QString key = StyleKey(style);
    auto it = m_styleIndex.find(key);
    if (it != m_styleIndex.end()) return it.value();
    auto idx = uint16_t(styles.size());
    styles.push_back(style);
    m_styleIndex.insert(key, idx);
    return idx;
}

int PreparedReport::TextObjectAt(int page, QPointF mm) const
{
    if (page < 0 || page >= PageCount()) return -1;
    const auto &objs = pages[size_t(page)].objects;
    // Walks backwards because later objects are drawn over earlier ones, so the topmost match
    // under the point wins.
    for (int i = int(objs.size()) - 1; i >= 0; --i) {
        const auto &o = objs[size_t(i)];
        if (o.kind == PreparedObject::Kind::Text && o.rect.contains(mm)) return i;
    }
    return -1;
}

bool PreparedReport::SetObjectText(int page, int object, const QString &text)
{
    if (page < 0 || page >= PageCount()) return false;
    auto &objs = pages[size_t(page)].objects;
    if (object < 0 || object >= int(objs.size()) || objs[size_t(object)].kind != PreparedObject::Kind::Text) return false;
    objs[size_t(object)].text = text;
    return true;
}

FoundObject PreparedReport::Find(const QString &what, FoundObject from) const
{
    if (what.isEmpty()) return {};
    // Resumes just after `from`: from (2,5) the search starts at object 6 of page 2. The loop
    // resets o to 0 on each later page, and the search does not wrap to the start.
    int p = from.IsValid() ? from.page : 0;
    int o = from.IsValid() ? from.object + 1 : 0;
    for (; p < PageCount(); ++p, o = 0) {
        const auto &objs = pages[size_t(p)].objects;
        for (; o < int(objs.size()); ++o)
            if (objs[size_t(o)].kind == PreparedObject::Kind::Text && objs[size_t(o)].text.contains(what, Qt::CaseInsensitive))
                return {p, o};
    }
    return {};
}

QStringList PreparedReport::PageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= PageCount()) return out;
    for (const auto &o : pages[size_t(page)].objects)
        if (o.kind == PreparedObject::Kind::Text) out << o.text;
    return out;
}

bool PreparedReport::Save(QIODevice *device) const
{
    QDataStream out(device);
    out.setVersion(QDataStream::Qt_6_4);
    // Header first, then styles, pages and outline; Load reads in this same order.
    out << Magic << FormatVersion << name << qint32(page.orientation) << page.paperWidth << page.paperHeight
        << page.marginLeft << page.marginTop << page.marginRight << page.marginBottom;
    out << quint32(styles.size());
    for (const auto &s : styles) WriteStyle(out, s);
    out << quint32(pages.size());
    for (const auto &pg : pages) {
        out << pg.width << pg.height << quint32(pg.objects.size());
        for (const auto &o : pg.objects) out << quint8(o.kind) << o.style << o.rect << o.text << o.name;
    }
    out << quint32(outline.size());
    for (const auto &e : outline) out << e.text << qint32(e.page) << e.y << qint32(e.parent);
    return out.status() == QDataStream::Ok;
}

bool PreparedReport::Load(QIODevice *device, QString *error)
{
    // Sets `error` only when a pointer was given, and always returns false.
    auto fail = [&](const QString &what) {
        if (error) *error = what;
        return false;
    };
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != Magic) return fail(QStringLiteral("Файл не является подготовленным отчетом"));
    // Version 1 files are accepted; they simply carry no outline.
    if (version < 1 || version > FormatVersion) return fail(QStringLiteral("Неизвестная версия подготовленного отчета"));
    PreparedReport r;
    qint32 orientation = 0;
    in >> r.name >> orientation >> r.page.paperWidth >> r.page.paperHeight >> r.page.marginLeft >> r.page.marginTop
       >> r.page.marginRight >> r.page.marginBottom;
    r.page.orientation = orientation == 1 ? PageOrientation::Landscape : PageOrientation::Portrait;
    quint32 styleCount = 0;
    in >> styleCount;
    // Style indices are uint16_t, so a count above 65535 cannot be valid.
    if (in.status() != QDataStream::Ok || styleCount > 65535) return fail(QStringLiteral("Файл подготовленного отчета поврежден"));
    for (quint32 i = 0; i < styleCount && in.status() == QDataStream::Ok; ++i) {
        ObjectStyle s;
        ReadStyle(in, s);
        r.AddStyle(s);
    }
    // AddStyle drops duplicates and the loop stops on a read error. Either way fewer styles than
    // counted means the objects' indices would not line up, so the file is rejected.
    if (r.styles.size() != styleCount) return fail(QStringLiteral("Файл подготовленного отчета поврежден"));
    quint32 pageCount = 0;
    in >> pageCount;
    for (quint32 p = 0; p < pageCount && in.status() == QDataStream::Ok; ++p) {
        PreparedPage pg;
        quint32 n = 0;
        in >> pg.width >> pg.height >> n;
        for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            PreparedObject o;
            quint8 kind = 0;
            in >> kind >> o.style >> o.rect >> o.text >> o.name;
            // Kinds above 2 are not Kind values, and a style index must refer to a style already
            // read.
            if (kind > 2 || o.style >= r.styles.size()) return fail(QStringLiteral("Файл подготовленного отчета поврежден"));
            o.kind = PreparedObject::Kind(kind);
            pg.objects.push_back(std::move(o));
        }
        r.pages.push_back(std::move(pg));
    }
    // Only version 2 and later store the outline after the pages.
    if (version >= 2 && in.status() == QDataStream::Ok) {
        quint32 count = 0;
        in >> count;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            OutlineEntry e;
            qint32 page = 0, parent = 0;
            in >> e.text >> page >> e.y >> parent;
            // a parent comes before its children; pages must exist
            if (page < 0 || page >= r.PageCount() || parent < -1 || parent >= qint32(i))
                return fail(QStringLiteral("Файл подготовленного отчета поврежден"));
            e.page = page;
            e.parent = parent;
            r.outline.push_back(std::move(e));
        }
    }
    // Catches a truncated read in any section, including a page loop that stopped early.
    if (in.status() != QDataStream::Ok) return fail(QStringLiteral("Файл подготовленного отчета поврежден"));
    *this = std::move(r);
    return true;
}

bool PreparedReport::SaveToFile(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save
    // leaves any older file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !Save(&f) || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool PreparedReport::LoadFromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    return Load(&f, error);
}

bool PreparedReport::operator==(const PreparedReport &o) const
{
    // Compares only what Save writes. Title, date, fileBaseName, warnings and the style hash are
    // left out, so a saved and reloaded report compares equal to the one that was saved.
    if (name != o.name || !(page == o.page) || styles != o.styles || pages.size() != o.pages.size()
        || outline != o.outline)
        return false;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto &a = pages[p], &b = o.pages[p];
        if (a.width != b.width || a.height != b.height || a.objects.size() != b.objects.size()) return false;
        for (size_t i = 0; i < a.objects.size(); ++i)
            if (!SameObject(a.objects[i], b.objects[i])) return false;
    }
    return true;
}

QString ReportFileName(const QString &baseName, const QDate &date, const QString &extension)
{
    // For example, " A/B " with an invalid date and "pdf" becomes "A_B.pdf". An empty or blank
    // base falls back to the default name.
    QString base = baseName.trimmed();
    if (base.isEmpty()) base = QStringLiteral("Отчет");
    if (date.isValid()) base += ' ' + date.toString(QStringLiteral("dd.MM.yyyy"));
    // characters Windows refuses in a file name, and the folder separators
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    // Control characters below 32 are also replaced. The extension is not checked.
    for (QChar &c : base)
        if (refused.contains(c) || c.unicode() < 32) c = '_';
    return base + '.' + extension;
}

QString PreparedReport::DefaultFileName(const QString &extension) const
{
    // An empty fileBaseName falls back to DisplayTitle, which in turn falls back to the template
    // name.
    return ReportFileName(fileBaseName.isEmpty() ? DisplayTitle() : fileBaseName, date, extension);
}
