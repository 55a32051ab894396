/*
 * Checks the order, the removal of duplicates and the limit of the default device list against a
 * temporary directory that stands in for /dev. Plain files act as devices, since only names and
 * links matter to the code under test.
 */
#include "platform/serial/port_names.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace fs = std::filesystem;
using platform::serial::defaultDevices;

namespace {
struct FakeDev {
    fs::path root;
    FakeDev()
    {
        std::string t = (fs::temp_directory_path() / "serial-names-XXXXXX").string();
        // mkdtemp() replaces the X characters in t itself, so it needs a writable buffer.
        root = mkdtemp(t.data());
    }
    ~FakeDev() { fs::remove_all(root); }
    void device(const std::string &name) { std::ofstream(root / name) << ""; }
    void byId(const std::string &name, const std::string &target)
    {
        fs::create_directories(root / "serial" / "by-id");
        // A relative link resolves from its own directory, so "../../ttyUSB2" leads from
        // serial/by-id back to root.
        fs::create_symlink("../../" + target, root / "serial" / "by-id" / name);
    }
    std::string at(const std::string &rel) const { return (root / rel).string(); }
};
} // namespace

TEST(PortNames, ByIdFirstThenUsbAcmAndBuiltInPortsInNumberOrder)
{
    FakeDev dev;
    // "tty0" and the bare "ttyUSB" must not be listed.
    for (const char *n : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB10", "ttyUSB2", "ttyACM0", "tty0", "ttyUSB"})
        dev.device(n);
    dev.byId("usb-FTDI_Adapter-if00-port0", "ttyUSB2");
    EXPECT_EQ(defaultDevices(dev.root),
              (std::vector<std::string>{dev.at("serial/by-id/usb-FTDI_Adapter-if00-port0"),
                                        dev.at("ttyUSB10"), dev.at("ttyACM0"), dev.at("ttyS0")}))
        << "ttyUSB2 is already COM1 under its stable name";
    // Seven devices qualify, fewer than the 8 allowed, so the last is ttyS10, after ttyS2.
    EXPECT_EQ(defaultDevices(dev.root, 8).back(), dev.at("ttyS10"));
}

TEST(PortNames, OnlyBuiltInPortsOrNone)
{
    FakeDev dev;
    EXPECT_TRUE(defaultDevices(dev.root).empty());
    dev.device("ttyS1");
    dev.device("ttyS0");
    EXPECT_EQ(defaultDevices(dev.root), (std::vector<std::string>{dev.at("ttyS0"), dev.at("ttyS1")}));
}
