// Calibration files come from anywhere the user points the Load dialog at.
#include "imaging/measure/ruler_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace imaging::measure;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RulerFileResult r = parseRulerFile(bytes);
    if (r.file) {
        // Whatever was accepted must survive a save and read back the same.
        const RulerFileResult again = parseRulerFile(formatRulerFile(*r.file));
        if (!again.file || !(*again.file == *r.file))
            __builtin_trap();
    }
    return 0;
}
