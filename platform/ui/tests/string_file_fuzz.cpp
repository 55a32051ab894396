/*
 * Feeds arbitrary bytes to the string file parser to find inputs that crash it.
 */
#include "platform/ui/strings.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    platform::ui::StringMap map;
    QStringList errors;
    platform::ui::parseStringFile(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), map, &errors);
    return 0;
}
