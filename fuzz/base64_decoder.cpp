// The Base64 decoder of the older entry passwords: any text decodes or is refused, and what
// QByteArray encodes decodes back to the same bytes.
#include "session/EntryPassword.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        Base64DecodeText(QString::fromLatin1(bytes));
    } catch (const Base64Error &) {
    }
    const QByteArray back = Base64DecodeText(QString::fromLatin1(bytes.toBase64()));
    if (back != bytes) std::abort();
    return 0;
}
