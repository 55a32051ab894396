/*
 * Checks how a streaming bandwidth setting turns into an alternate setting of the camera's
 * streaming interface. BandwidthCandidates gives the table indices to try, BuildAltSettingTable
 * makes the size-sorted table those indices point into, and UsbLink joins the two when
 * SelectForBandwidth sends its requests. The first tests work on plain values and hand-made
 * descriptors. The later ones run a link over a simulated device, where Configure comes before the
 * bandwidth is set and a setting is selected.
 */
#include "nivcam/device/usb_link.h"
#include "nivcam/sim/sim_device.h"
#include "nivcam/usb/uvc.h"

#include <gtest/gtest.h>

using namespace nivcam;
using nivcam::sim::SimNivaroDevice;

// One row of the rule table. The bandwidth is 1-based while the indices are 0-based, so bandwidth
// 3 with 7 entries starts at index 2.
struct BandwidthCase {
    size_t entries;
    uint32_t bandwidth;
    bool highSpeed;
    std::vector<size_t> tried; // table indices, 0-based, in order
};

class BandwidthRule : public ::testing::TestWithParam<BandwidthCase> {};

TEST_P(BandwidthRule, StartsAtTheRightEntryAndWalksDown)
{
    const auto &c = GetParam();
    // Comparing the whole list catches a wrong start, a skipped index and a walk that stops before
    // 0.
    EXPECT_EQ(BandwidthCandidates(c.entries, c.bandwidth, c.highSpeed), c.tried);
}

// Traced rows: {7, 9, false} is out of range, so it takes index 6 and then one lower, 5. {3, 3,
// false} would start at index 2 but drops to 1. With a single entry there is nothing lower, so
// index 0 stays, and an empty table gives no candidates.
INSTANTIATE_TEST_SUITE_P(
    Table, BandwidthRule,
    ::testing::Values(
        // Outside 1..7: the largest entry, one lower on full speed.
        BandwidthCase{7, 0, true, {6, 5, 4, 3, 2, 1, 0}}, BandwidthCase{7, 9, false, {5, 4, 3, 2, 1, 0}},
        // Inside: entry min(bandwidth, count).
        BandwidthCase{7, 3, true, {2, 1, 0}}, BandwidthCase{3, 5, true, {2, 1, 0}},
        // Full speed with bandwidth equal to the count: one lower.
        BandwidthCase{5, 3, false, {2, 1, 0}}, BandwidthCase{3, 3, false, {1, 0}},
        BandwidthCase{3, 3, true, {2, 1, 0}}, BandwidthCase{1, 1, false, {0}}, BandwidthCase{1, 0, false, {0}},
        BandwidthCase{0, 3, true, {}}));

namespace {

// A streaming interface whose settings carry these wMaxPacketSize fields.
usb::ConfigurationDescriptor withPackets(const std::vector<uint16_t> &raw)
{
    // A 9-byte configuration header, then alternate 0 of interface 1 without endpoints. Class 14
    // with subclass 2 marks video streaming.
    std::vector<uint8_t> b = {9, 2, 0, 0, 1, 1, 0, 0x80, 50, 9, 4, 1, 0, 0, 14, 2, 0, 0};
    uint8_t alt = 0;
    for (uint16_t r : raw) {
        ++alt;
        // Each size adds 16 bytes: a 9-byte interface descriptor and a 7-byte isochronous IN
        // endpoint whose packet field is little-endian. Alternates count from 1 in the order of
        // the input.
        b.insert(b.end(), {9, 4, 1, alt, 1, 14, 2, 0, 0, 7, 5, 0x82, 5, uint8_t(r), uint8_t(r >> 8), 1});
    }
    // The total length is known only now and goes in low byte first. Four settings give 18 + 4 *
    // 16 = 82 bytes.
    b[2] = b.size() & 0xFF;
    b[3] = b.size() >> 8;
    usb::ConfigurationDescriptor c;
    EXPECT_EQ(usb::ParseConfigurationDescriptor(b, c), STATUS_SUCCESS);
    return c;
}

} // namespace

TEST(AltSettingTable, SortedBySizeStableOnTiesSpeedFromRawField)
{
    // Alternates 1 to 4 carry 512, 256, 512 and 1023 bytes, so the sorted order is 2, 3, 1, 4.
    auto t = BuildAltSettingTable(withPackets({0x0200, 0x0100, 0x0200, 0x03FF}), 1);
    ASSERT_EQ(t.entries.size(), 4u);
    // Read from setting 7 down: ties keep that order (3 before 1).
    EXPECT_EQ(t.entries[0].alternate, 2);
    EXPECT_EQ(t.entries[1].alternate, 3);
    EXPECT_EQ(t.entries[2].alternate, 1);
    EXPECT_EQ(t.entries[3].alternate, 4);
    EXPECT_FALSE(t.highSpeed); // 1023 is still full speed

    EXPECT_TRUE(BuildAltSettingTable(withPackets({0x0400}), 1).highSpeed);
    // Bits 11 and 12 of the field count extra transactions per microframe: 0x1400 is 1024 bytes
    // with two extra, so 3072. The size in the table is this product, which puts the first setting
    // last.
    auto hb = BuildAltSettingTable(withPackets({0x1400, 0x0C00}), 1); // 3 x 1024, 2 x 1024
    EXPECT_TRUE(hb.highSpeed);
    EXPECT_EQ(hb.entries.back().packetSize, 3072u);
}

TEST(AltSettingTable, SimulatedCameraAtBothSpeeds)
{
    for (auto speed : {usb::UsbSpeed::High, usb::UsbSpeed::Full}) {
        usb::ConfigurationDescriptor c;
        ASSERT_EQ(usb::ParseConfigurationDescriptor(SimNivaroDevice::BuildConfigurationDescriptor(speed, false), c),
                  STATUS_SUCCESS);
        auto t = BuildAltSettingTable(c, 1);
        EXPECT_EQ(t.entries.size(), 7u);
        EXPECT_EQ(t.highSpeed, speed == usb::UsbSpeed::High);
        // The comparison is strict, so neighbours of equal size still count as sorted.
        EXPECT_TRUE(std::is_sorted(t.entries.begin(), t.entries.end(),
                                   [](auto &a, auto &b) { return a.packetSize < b.packetSize; }));
    }
}

TEST(SelectForBandwidth, FallsBackToSmallerSettingWhenTheBusRefuses)
{
    SimNivaroDevice sim;
    UsbLink link(sim);
    ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
    link.SetBandwidth(7);
    // Injected after Configure, so the two stalls hit only the selection: indices 6 and 5 are
    // refused and index 4 is the first to succeed.
    sim.InjectFault(sim::SimFault::Stall, sim::SetInterfaceRequest(), 0, 2);
    ASSERT_EQ(link.SelectForBandwidth(), STATUS_SUCCESS);
    EXPECT_EQ(link.CurrentAlternate(), link.AltSettings().entries[4].alternate);
    EXPECT_EQ(sim.Stats().streamingAlternate, link.CurrentAlternate());
    EXPECT_EQ(link.MaxTransferSize(), kMaxTransferHighSpeed);
    // Alternate 0 has no streaming bandwidth, so the transfer limit falls back to 0.
    ASSERT_EQ(link.SelectAlternateSetting(0), STATUS_SUCCESS);
    EXPECT_EQ(link.MaxTransferSize(), 0u);

    // Every setting refused: the last try's status.
    sim.InjectFault(sim::SimFault::Timeout, sim::SetInterfaceRequest(), 0, -1);
    EXPECT_EQ(link.SelectForBandwidth(), STATUS_IO_TIMEOUT);
}

// The limit of 6 matches the candidate rule, where full speed with 7 entries starts one below the
// largest. Values inside the range are kept: 4 selects index 3.
TEST(SelectForBandwidth, FullSpeedBandwidthZeroOrAboveSixBecomesSix)
{
    SimNivaroDevice sim(sim::SimOptions::AtSpeed(usb::UsbSpeed::Full));
    UsbLink link(sim);
    ASSERT_EQ(link.Configure(0, {}), STATUS_SUCCESS);
    for (uint32_t b : {0u, 7u, 200u}) {
        link.SetBandwidth(b);
        EXPECT_EQ(link.Bandwidth(), 6u);
    }
    link.SetBandwidth(4);
    EXPECT_EQ(link.Bandwidth(), 4u);
    ASSERT_EQ(link.SelectForBandwidth(), STATUS_SUCCESS);
    EXPECT_EQ(link.CurrentAlternate(), link.AltSettings().entries[3].alternate);
    EXPECT_EQ(link.MaxTransferSize(), kMaxTransferFullSpeed);
}
