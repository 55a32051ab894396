/*
 * Gives each device test a simulated camera, a registry hive and a folder to keep them in. A test
 * writes its settings into the hive, calls add() to build the device, and then starts it itself,
 * so faults can be placed in between. Teardown frees the device before its folder goes.
 */
#pragma once
// A camera device over the simulated chip, with its own driver key in a
// temporary folder.

#include "nivcam/config/blocks.h"
#include "nivcam/device/camera_device.h"
#include "nivcam/sim/sim_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace nivcam::testing {

inline std::filesystem::path makeTempDir()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array. The result
    // points into it and is copied into a path before the array goes out of scope.
    char tmpl[] = "/tmp/nivcam-device-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir();
        hive = std::make_shared<platform::registry::Hive>(dir / "device.hive");
        hive->load();
    }
    void TearDown() override
    {
        // The device was given the hive and the folder, so it goes first. A test may already have
        // reset it, in which case this does nothing.
        device.reset();
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void setDword(const std::string &name, uint32_t v) { hive->setValue("Settings", name, v); }
    void enableSnapshotGpio()
    {
        GpioBlock g;
        g.enable = 1;
        hive->setValue("Settings", "GPIO_SnapShot", EncodeGpioBlock(g));
    }
    // Makes the device; `sim` stays usable to inject faults and look.
    void add(sim::SimOptions options = {})
    {
        auto s = std::make_unique<sim::SimNivaroDevice>(options);
        // The raw pointer is taken before the move, because ownership passes to Add on the next
        // line.
        sim = s.get();
        ASSERT_EQ(CameraDevice::Add(std::move(s), {hive, dir}, device), STATUS_SUCCESS);
    }

    std::filesystem::path dir;
    std::shared_ptr<platform::registry::Hive> hive;
    std::unique_ptr<CameraDevice> device;
    // Borrowed from the device: don't use it after device.reset(). The next add() points it at the
    // new chip.
    sim::SimNivaroDevice *sim = nullptr;
};

} // namespace nivcam::testing
