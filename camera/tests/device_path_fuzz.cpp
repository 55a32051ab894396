// Device paths come from sysfs and driver strings: any bytes must parse
// without reading past the text, and give ids within 16 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "camera_selection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path(reinterpret_cast<const char *>(data), size);
  int32_t vid = -1, pid = -1;
  lumacore::idsFromDevicePath(path, &vid, &pid);
  if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF) std::abort();
  return 0;
}
