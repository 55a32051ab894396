#pragma once
// A device hive in a temporary folder, with a registry accessor over it.

#include "nivcam/config/registry_accessor.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace nivcam::testing {

struct TempHive {
    std::filesystem::path dir;
    std::shared_ptr<platform::registry::Hive> hive;
    std::unique_ptr<RegistryAccessor> registry;

    TempHive()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "nivcam-config-XXXXXX").string();
        dir = mkdtemp(templ.data());
        hive = std::make_shared<platform::registry::Hive>(dir / "device.hive");
        hive->load();
        registry = std::make_unique<RegistryAccessor>(hive);
    }
    ~TempHive() { std::filesystem::remove_all(dir); }

    // Value path as the driver names it: "Settings\\WorkMode".
    void set(const std::string &path, platform::registry::Value v)
    {
        size_t slash = path.rfind('\\');
        std::string key = slash == std::string::npos ? "" : path.substr(0, slash);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        hive->setValue(key, name, std::move(v));
    }
};

} // namespace nivcam::testing
