#pragma once
// A zip archive written entry by entry into a file, as an .xlsx package needs it: each entry is
// compressed whole in memory (raw deflate by libdeflate, or stored when that is no smaller), its
// local header and data go straight to the file, and the central directory follows at the end.
// Only the classic format: an archive of 4 GB or more (zip64) is refused, not written wrongly.
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct libdeflate_compressor;

class ZipWriter {
public:
    enum class Error { None, Open, Write, TooLarge };

    // `level`: libdeflate's compression level (1 fastest .. 12 smallest).
    explicit ZipWriter(int level);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Creates (or empties) the file.
    bool Open(const QString &path);
    // Adds an entry whose name is plain ASCII ("xl/workbook.xml").
    bool Add(const char *name, const char *data, size_t size);
    // Writes the central directory and closes the file; every write and the close are checked.
    bool Finish();

    Error error() const { return m_error; }

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0, compressedSize = 0, size = 0, offset = 0;
        uint16_t method = 0;
    };
    bool Fail(Error e);
    bool Write(const char *data, size_t size);

    QFile m_file;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> m_compressor;
    std::vector<Entry> m_entries;
    // compressed data of the entry being added; left uninitialised, so only the pages the
    // compressor writes are taken from the system (a large sheet compresses to a sixth)
    std::unique_ptr<char[]> m_buffer;
    size_t m_bufferSize = 0;
    uint64_t m_offset = 0;       // bytes written so far
    uint16_t m_dosTime = 0, m_dosDate = 0;
    Error m_error = Error::None;
};
