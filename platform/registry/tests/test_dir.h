#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh folder under the system temp dir, removed at the end of the test.
struct TestDir {
    std::filesystem::path path;
    TestDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "registry-test-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TestDir() { std::filesystem::remove_all(path); }
};
