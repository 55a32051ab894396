#pragma once
// A camera model's tuning as a person reads and edits it, and its
// installation into the model's hive. See driver/config/README.md for the
// format; models/*.model are the shipped ones.

#include "platform/registry/hive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nivcam {

struct ModelValue {
    std::string key;  // subkey of the driver key ("" for the key itself)
    std::string name;
    platform::registry::Value value;
    int line = 0;
};

struct ModelDescription {
    std::string name;
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::vector<ModelValue> values;
};

// False with "line N: reason" in `error` when the text is not a model
// description; `out` is then unchanged.
bool ParseModelDescription(const std::string &text, ModelDescription &out, std::string &error);

// Sets every value of the model in the hive (other values stay). With
// `clean`, the keys the model names are emptied first, so values dropped
// from the description go too.
void InstallModel(const ModelDescription &model, platform::registry::Hive &hive, bool clean);

// A hive back in the description format, so a user can read what the driver
// uses (and what it stored since). Blocks that do not read back the same
// way are written as hex.
std::string DescribeHive(const platform::registry::Hive &hive, const std::string &name, uint16_t vid, uint16_t pid);

} // namespace nivcam
