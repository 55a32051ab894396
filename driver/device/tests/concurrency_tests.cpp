// Register access and the status reader from several threads at once; run
// under ThreadSanitizer too.
#include "nivcam/device/status_reader.h"
#include "nivcam/device/usb_link.h"
#include "nivcam/sim/sim_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nivcam;
using nivcam::sim::SimNivaroDevice;

// Four threads share one register through SetRegisterBits and ClearRegisterBits. Each call is a
// read followed by a write, so the link has to hold its lock across both.
TEST(RegisterSemaphore, ReadModifyWriteFromManyThreadsLosesNoBit)
{
    SimNivaroDevice sim;
    UsbLink link(sim);
    ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
    ASSERT_EQ(link.WriteRegister(0x8200, 0), STATUS_SUCCESS);
    // Each thread owns one bit and toggles it; unserialized read-modify-write
    // sequences would overwrite each other's bits.
    std::vector<std::thread> threads;
    // Worker threads only count failures here; the expectation runs on the test thread after the
    // joins.
    std::atomic<int> failures{0};
    for (int bit = 0; bit < 4; ++bit)
        threads.emplace_back([&, bit] {
            const auto mask = static_cast<uint8_t>(1u << bit);
            for (int i = 0; i < 150; ++i) {
                if (!NT_SUCCESS(link.SetRegisterBits(0x8200, mask)) || !NT_SUCCESS(link.ClearRegisterBits(0x8200, mask)))
                    ++failures;
            }
            // The last operation of each thread sets its bit, so four threads must leave bits 0 to
            // 3 set, 0x0F. A missing bit means that another thread wrote back an old value.
            if (!NT_SUCCESS(link.SetRegisterBits(0x8200, mask)))
                ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sim.Register(0x8200), 0x0F);
}

// One thread reads a sensor register while another writes different ones over the same serial bus.
// A transfer takes several register accesses on the chip, so mixed sequences would show up as a
// wrong id or a changed register 0x00.
TEST(RegisterSemaphore, SerialBusSequencesDoNotInterleave)
{
    SimNivaroDevice sim;
    UsbLink link(sim);
    ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
    ASSERT_EQ(link.WriteRegister(0xB43A, 0xC8), STATUS_SUCCESS);
    ASSERT_EQ(link.WriteRegister(0xB439, 1), STATUS_SUCCESS);
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        const uint8_t reg0[] = {0x00};
        for (int i = 0; i < 200; ++i) {
            uint8_t id[2] = {};
            // The sensor sends the high byte first: 0x14 and 0x8C make 0x148C.
            if (!NT_SUCCESS(link.SerialBusRead(reg0, 2, id)) || (id[0] << 8 | id[1]) != 0x148C)
                ++wrong;
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            // The writer stays within 0x40 to 0x47 and so has no reason to touch register 0x00,
            // which the reader expects to be constant.
            const uint8_t reg[] = {uint8_t(0x40 + i % 8)};
            const uint8_t v[] = {uint8_t(i), uint8_t(i >> 1)};
            if (!NT_SUCCESS(link.SerialBusWrite(reg, 2, v)))
                ++wrong;
        }
    });
    reader.join();
    writer.join();
    EXPECT_EQ(wrong.load(), 0);
    // Confirms that no write landed on the id register, even if it came after the last read.
    EXPECT_EQ(sim.SensorRegister(0x00), 0x148C);
}

// Starts and stops a reader 30 times while another thread keeps producing button releases. The
// simulated device and the presence flag are declared outside the loop, so they outlive each
// reader that uses them.
TEST(StatusReaderThreads, StartStopWhilePacketsArrive)
{
    SimNivaroDevice sim;
    std::atomic<bool> present{true};
    std::atomic<bool> stop{false};
    std::thread button([&] {
        while (!stop) {
            sim.ReleaseSnapshotButton();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int round = 0; round < 30; ++round) {
        StatusReader reader(sim, SimNivaroDevice::kInterruptEndpoint, 16, 1, [&] { return present.load(); });
        ASSERT_EQ(reader.Start(), STATUS_SUCCESS);
        // Waits about a second at most for the first packet. Only releases are sent, so one
        // completion is enough for the latch checked below.
        for (int i = 0; i < 1000 && reader.Completions() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(reader.Completions(), 1u);
        EXPECT_TRUE(reader.TakeSnapshotReleased());
        // Odd rounds stop the reader explicitly and even rounds leave it to the destructor, so
        // both ways of ending are run against arriving packets.
        if (round % 2)
            reader.Stop();
        // else: the destructor stops it
    }
    // The flag has to be set before the join, since the button thread loops until it sees it.
    stop = true;
    button.join();
}

// The presence callback returns true throughout, so it can't be what ends the reader; the failed
// transfer must do that. One completion and one interrupt transfer show that nothing was submitted
// again.
TEST(StatusReaderThreads, UnplugEndsTheReaderWithoutResubmission)
{
    SimNivaroDevice sim;
    StatusReader reader(sim, SimNivaroDevice::kInterruptEndpoint, 16, 1, [] { return true; });
    ASSERT_EQ(reader.Start(), STATUS_SUCCESS);
    std::thread unplug([&] { sim.Unplug(); });
    unplug.join();
    for (int i = 0; i < 1000 && reader.Completions() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(reader.Completions(), 1u);
    // Stop is called on a reader whose transfer has already ended and must still leave it not
    // running.
    reader.Stop();
    EXPECT_FALSE(reader.Running());
    EXPECT_EQ(sim.Stats().interruptTransfers, 1u);
}
