#include "reports/xlsx/ZipWriter.h"
#include <QDateTime>
#include <cstring>
#include <libdeflate.h>
#include <string>

namespace {

// Little-endian fields of the zip headers.
struct Fields {
    std::string bytes;
    void U16(uint32_t v)
    {
        bytes.push_back(char(v & 0xFF));
        bytes.push_back(char((v >> 8) & 0xFF));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // From the flags to the extra field's length: the same in a part's local header and in its
    // entry of the central directory.
    template <class Entry>
    void Shared(const Entry &e, uint32_t dosTime, uint32_t dosDate)
    {
        U16(0);  // flags: sizes are known in advance, names are ASCII
        U16(e.method);
        U16(dosTime);
        U16(dosDate);
        U32(e.crc);
        U32(e.compressedSize);
        U32(e.size);
        U16(uint32_t(e.name.size()));
        U16(0);  // no extra field
    }
};

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndOfCentralDirectorySignature = 0x06054b50;
constexpr uint16_t VersionNeeded = 20;  // deflate
constexpr uint16_t MethodStored = 0, MethodDeflated = 8;
constexpr uint64_t ClassicLimit = 0xFFFFFFFFull;  // sizes and offsets above need zip64
constexpr size_t MaxEntries = 0xFFFF;

} // namespace

ZipWriter::ZipWriter(int level)
    : m_compressor(libdeflate_alloc_compressor(level), libdeflate_free_compressor)
{
    // the entries carry the time of writing, in the local time MS-DOS stored
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const int year = std::max(1980, std::min(2107, d.year()));
    m_dosDate = uint16_t((year - 1980) << 9 | d.month() << 5 | d.day());
    m_dosTime = uint16_t(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::Fail(Error e)
{
    if (m_error == Error::None) m_error = e;
    if (m_file.isOpen()) m_file.close();
    return false;
}

bool ZipWriter::Open(const QString &path)
{
    if (!m_compressor) return Fail(Error::Open);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return Fail(Error::Open);
    return true;
}

bool ZipWriter::Write(const char *data, size_t size)
{
    while (size > 0) {
        const qint64 n = m_file.write(data, qint64(size));
        if (n <= 0) return Fail(Error::Write);
        data += n;
        size -= size_t(n);
        m_offset += uint64_t(n);
    }
    return true;
}

bool ZipWriter::Add(const char *name, const char *data, size_t size)
{
    if (m_error != Error::None || !m_file.isOpen()) return false;
    if (size >= ClassicLimit || m_offset >= ClassicLimit || m_entries.size() >= MaxEntries) return Fail(Error::TooLarge);

    Entry e;
    e.name = name;
    e.offset = uint32_t(m_offset);
    e.size = uint32_t(size);
    e.crc = uint32_t(libdeflate_crc32(0, data, size));
    // deflated unless that saves nothing (a tiny part)
    const size_t bound = libdeflate_deflate_compress_bound(m_compressor.get(), size);
    if (bound > m_bufferSize) {
        m_buffer.reset(new char[bound]);
        m_bufferSize = bound;
    }
    const size_t packed = size ? libdeflate_deflate_compress(m_compressor.get(), data, size, m_buffer.get(), m_bufferSize) : 0;
    const char *body = data;
    size_t bodySize = size;
    e.method = MethodStored;
    if (packed > 0 && packed < size) {
        e.method = MethodDeflated;
        body = m_buffer.get();
        bodySize = packed;
    }
    e.compressedSize = uint32_t(bodySize);
    if (m_offset + 30 + e.name.size() + bodySize >= ClassicLimit) return Fail(Error::TooLarge);

    Fields h;
    h.U32(LocalHeaderSignature);
    h.U16(VersionNeeded);
    h.Shared(e, m_dosTime, m_dosDate);
    h.bytes += e.name;
    if (!Write(h.bytes.data(), h.bytes.size()) || !Write(body, bodySize)) return false;
    m_entries.push_back(std::move(e));
    // the buffer of a large part is not kept for the small ones after it
    if (m_bufferSize > (size_t(1) << 20)) {
        m_buffer.reset();
        m_bufferSize = 0;
    }
    return true;
}

bool ZipWriter::Finish()
{
    if (m_error != Error::None || !m_file.isOpen()) return false;
    const uint64_t directoryOffset = m_offset;
    Fields d;
    for (const Entry &e : m_entries) {
        d.U32(CentralHeaderSignature);
        d.U16(VersionNeeded);  // made by: MS-DOS attributes, version 2.0
        d.U16(VersionNeeded);
        d.Shared(e, m_dosTime, m_dosDate);
        d.U16(0);  // comment
        d.U16(0);  // disk
        d.U16(0);  // internal attributes
        d.U32(0);  // external attributes
        d.U32(e.offset);
        d.bytes += e.name;
    }
    if (directoryOffset + d.bytes.size() >= ClassicLimit) return Fail(Error::TooLarge);
    const uint32_t directorySize = uint32_t(d.bytes.size());
    d.U32(EndOfCentralDirectorySignature);
    d.U16(0);  // this disk
    d.U16(0);  // disk of the directory
    d.U16(uint32_t(m_entries.size()));
    d.U16(uint32_t(m_entries.size()));
    d.U32(directorySize);
    d.U32(uint32_t(directoryOffset));
    d.U16(0);  // comment
    if (!Write(d.bytes.data(), d.bytes.size())) return false;
    m_file.close();  // flushes; a failure there is a failed write
    if (m_file.error() != QFileDevice::NoError) return Fail(Error::Write);
    return true;
}
