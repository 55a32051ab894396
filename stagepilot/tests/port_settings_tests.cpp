/*
 * Checks which device path PortSettings gives for ports 1 to 4. An override beats the environment
 * variable, which beats the value stored in the hive file, which beats the tty files in the device
 * directory. The first test adds these sources one by one to a single object, weakest first, so
 * its steps must keep their order.
 */
#include "link/port_settings.h"
#include "platform/registry/hive.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace fs = std::filesystem;
using namespace stagepilot;

namespace {
struct Dir {
    fs::path path;
    Dir()
    {
        std::string t = (fs::temp_directory_path() / "stagepilot-ports-XXXXXX").string();
        // mkdtemp writes the unique suffix over the six X characters in place, so t has to be a
        // writable string.
        path = mkdtemp(t.data());
    }
    ~Dir() { fs::remove_all(path); }
};
} // namespace

TEST(PortSettings, OverrideThenEnvironmentThenHiveThenSystemPorts)
{
    Dir dir;
    const fs::path dev = dir.path / "dev";
    fs::create_directories(dev);
    std::ofstream(dev / "ttyUSB0") << "";
    std::ofstream(dev / "ttyS0") << "";
    PortSettings ports(dir.path / "settings.reg", dev);
    // A value inherited from the shell would outrank ttyS0 in the COM2 check below.
    unsetenv("STAGEPILOT_COM2");

    EXPECT_EQ(ports.device(1), (dev / "ttyUSB0").string()) << "a USB adapter is COM1 with no setting";
    EXPECT_EQ(ports.device(2), (dev / "ttyS0").string());
    EXPECT_EQ(ports.device(3), "") << "nothing left for COM3";
    EXPECT_EQ(ports.device(0), "");
    EXPECT_EQ(ports.device(5), "");

    std::string error;
    ASSERT_TRUE(ports.store(2, "/dev/serial/by-id/usb-scope", error)) << error;
    EXPECT_EQ(ports.device(2), "/dev/serial/by-id/usb-scope");
    // A second Hive reads the file back, which proves that store reached the disk.
    platform::registry::Hive hive(dir.path / "settings.reg");
    ASSERT_EQ(hive.load(), platform::registry::LoadStatus::Loaded);
    EXPECT_EQ(hive.string("Stagepilot\\Ports", "COM2", ""), "/dev/serial/by-id/usb-scope");

    setenv("STAGEPILOT_COM2", "/dev/pts/77", 1);
    EXPECT_EQ(ports.device(2), "/dev/pts/77");
    ASSERT_TRUE(ports.parseOverride("COM2=/tmp/sim-link"));
    EXPECT_EQ(ports.device(2), "/tmp/sim-link");
    unsetenv("STAGEPILOT_COM2");
}

TEST(PortSettings, OverridesMustNameOneOfTheFourPorts)
{
    PortSettings ports("/nonexistent/settings.reg", "/nonexistent");
    EXPECT_TRUE(ports.parseOverride("1=/dev/a"));
    EXPECT_TRUE(ports.parseOverride("com4=/dev/b"));
    EXPECT_EQ(ports.device(1), "/dev/a");
    EXPECT_EQ(ports.device(4), "/dev/b");
    // COM12 must not pass as port 1 with a stray digit.
    for (const char *bad : {"COM5=/dev/x", "COM0=/dev/x", "COM1", "COM1=", "=/dev/x", "COM12=/dev/x", "X1=/dev/x"})
        EXPECT_FALSE(ports.parseOverride(bad)) << bad;
}
