// The report template reader: any bytes give a template, or an error naming its line.
#include "reports/engine/TemplateLoader.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    const TemplateLoadResult r = ParseReportTemplate(xml);
    if (!r.error.isEmpty() && !r.error.contains(QStringLiteral("строка"))) std::abort();
    return 0;
}
