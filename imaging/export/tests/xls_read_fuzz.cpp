// A workbook to append to is read from whatever file the user picked.
#include "imaging/export/xls_workbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace imaging::exporting;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const XlsReadResult r = readWorkbook(bytes);
    if (r.book && !r.book->sheets.empty()) {
        // Anything read must be writable again.
        (void)writeWorkbook(*r.book);
    }
    return 0;
}
