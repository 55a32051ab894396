// Model descriptions are edited by hand: any text parses or gets an error,
// and whatever parses, once installed, is described in text that parses
// again.
#include "nivcam/config/model_description.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nivcam::ModelDescription m;
    std::string error;
    if (!nivcam::ParseModelDescription(std::string(reinterpret_cast<const char *>(data), size), m, error))
        return 0;
    platform::registry::Hive hive("/nonexistent/nivcam-fuzz.hive"); // never loaded nor saved
    nivcam::InstallModel(m, hive, false);
    nivcam::ModelDescription back;
    if (!nivcam::ParseModelDescription(nivcam::DescribeHive(hive, m.name, m.vid, m.pid), back, error))
        std::abort();
    return 0;
}
