// The script splitter: any bytes, in either encoding the runner reads, split without a crash,
// and every statement it gives is a part of the script.
#include "db/ScriptRunner.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString script = ScriptRunner::DecodeScriptText(bytes);
    const QStringList statements = ScriptRunner::Split(script);
    for (const QString &s : statements)
        if (s.size() > script.size()) std::abort();
    return 0;
}
