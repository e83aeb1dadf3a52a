/*
 * Guards writes of user-chosen output files. It tells a regular file from links, devices and
 * folders, and recognises a Firebird database by its header page. New content goes into a
 * temporary file beside the target, which is then renamed over it. OutputTargetProblem is the
 * check a caller makes first. WriteThroughTemporary repeats the link and database checks just
 * before the rename and removes the temporary on each failure after it was made.
 */
#include "platform/OutputFile.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path FsPath(const QString &file)
{
    // The path is built from UTF-16, so non-Latin names do not pass through a local 8-bit
    // encoding.
    return std::filesystem::path(file.toStdU16String());
}

// Little-endian: bytes 0x00 0x10 give 4096.
unsigned ReadUnsigned16(const unsigned char *p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

} // namespace

bool IsDatabaseFile(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return false;
    unsigned char head[20];
    if (f.read(reinterpret_cast<char *>(head), sizeof head) != qint64(sizeof head)) return false;
    // page 0 is the header page (type 1); its page size is a power of two from 1 KB to 32 KB and
    // its structure version carries the flag of Firebird's own versions (0x8000)
    const unsigned pageSize = ReadUnsigned16(head + 16), ods = ReadUnsigned16(head + 18);
    // A power of two has one bit set, so x & (x - 1) is zero; e.g. 4096 passes and 3072 fails.
    const bool sizeOk = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    // e.g. 0x800C has the flag and version 12, so it passes; 0x0015 fails both this and the
    // old-version test.
    const bool odsOk = (ods & 0x8000) != 0 && (ods & 0x7FFF) >= 8 && (ods & 0x7FFF) <= 20;
    // an old engine's file without the flag (ODS 8 to 11) is a database too
    const bool oldOds = (ods & 0x8000) == 0 && ods >= 8 && ods <= 11;
    return head[0] == 1 && sizeOk && (odsOk || oldOds);
}

bool IsSameFile(const QString &a, const QString &b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(FsPath(a), FsPath(b), ec);
    // An error, such as either path missing, reads as not the same.
    return !ec && same;
}

bool IsNonRegularTarget(const QString &path)
{
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(FsPath(path), ec);
    // symlink_status looks at the name itself, so a link is not followed and counts as
    // non-regular; a missing name is not a problem here.
    if (ec || !std::filesystem::exists(st)) return false;
    return !std::filesystem::is_regular_file(st);
}

QString NonRegularTargetText(const QString &failure, const QString &target)
{
    return QStringLiteral("%1 %2 - не обычный файл (папка, устройство или ссылка); укажите другое имя.").arg(failure, target);
}

QString DatabaseTargetText(const QString &failure, const QString &target)
{
    return QStringLiteral("%1 %2 - файл базы данных; он не может быть заменён. Укажите другое имя.").arg(failure, target);
}

QString OutputTargetProblem(const QString &target, bool replace, const QString &failure, const QString &replaceHint)
{
    if (IsNonRegularTarget(target)) return NonRegularTargetText(failure, target);
    // A name that does not exist yet may be written.
    if (!QFileInfo::exists(target)) return QString();
    if (IsDatabaseFile(target)) return DatabaseTargetText(failure, target);
    if (!replace) return QStringLiteral("%1 Файл %2 уже существует.%3").arg(failure, target, replaceHint);
    return QString();
}

QString CreateTemporaryBeside(const QString &target, QString *error)
{
    // QTemporaryFile makes the file exclusively and readable by its owner only
    QTemporaryFile file(target + QStringLiteral(".tmp-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(target, file.errorString());
        return QString();
    }
    const QString name = file.fileName();
    file.close();
    std::error_code ec;
    const auto st = std::filesystem::status(FsPath(target), ec);
    // Only an existing regular target passes its mode on; otherwise the temporary keeps the
    // owner-only mode it was made with.
    if (!ec && std::filesystem::is_regular_file(st))
        std::filesystem::permissions(FsPath(name), st.permissions(), std::filesystem::perm_options::replace, ec);
    return name;
}

bool WriteThroughTemporary(const QString &target, const FileWriter &write, QString *error)
{
    QString err;
    const QString temporary = CreateTemporaryBeside(target, &err);
    if (temporary.isEmpty()) {
        if (error) *error = err;
        return false;
    }
    std::error_code ec;
    // the mode the file must have, taken before the writer may have replaced the temporary
    const auto mode = std::filesystem::status(FsPath(temporary), ec).permissions();
    const auto fail = [&](const QString &text) {
        std::error_code ignored;
        std::filesystem::remove(FsPath(temporary), ignored);
        if (error) *error = text;
        return false;
    };
    if (!write(temporary, &err)) return fail(err);
    std::filesystem::permissions(FsPath(temporary), mode, std::filesystem::perm_options::replace, ec);
    if (IsNonRegularTarget(target)) return fail(NonRegularTargetText(QStringLiteral("Запись невозможна."), target));
    if (IsDatabaseFile(target)) return fail(DatabaseTargetText(QStringLiteral("Запись невозможна."), target));
    // If the rename fails, fail removes the temporary and reports the system's message.
    std::filesystem::rename(FsPath(temporary), FsPath(target), ec);
    if (ec)
        return fail(QStringLiteral("Не удалось записать файл %1: %2").arg(target, QString::fromLocal8Bit(ec.message().c_str())));
    return true;
}
