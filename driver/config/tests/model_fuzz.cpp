// Model descriptions are edited by hand: any text parses or gets an error.
#include "nivcam/config/model_description.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nivcam::ModelDescription m;
    std::string error;
    nivcam::ParseModelDescription(std::string(reinterpret_cast<const char *>(data), size), m, error);
    return 0;
}
