/*
 * Runs the camera device through its life over the simulated chip: start, filters, power changes,
 * unplugging and removal. Settings and chip options are fixed before add(), and the outcome is
 * read both from the device and from the register writes the chip recorded. Parameterized tables
 * cover bus speeds, faults during start and the chip identity rules. The single tests then cover
 * the status reader, the power states and the work modes. Changes made by background threads are
 * awaited with eventually(), while direct calls are checked at once.
 */
#include "device_fixture.h"

#include "nivcam/usb/uvc.h"

#include <thread>

using namespace nivcam;
using namespace nivcam::testing;
using nivcam::sim::SimFault;
using nivcam::sim::SimNivaroDevice;
using nivcam::sim::SimOptions;

namespace {

// Polls a condition for up to 10 s: the device's threads get there in
// milliseconds, the bound only stops a broken test from hanging.
template <class F> bool eventually(F f)
{
    for (int i = 0; i < 1000; ++i) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The condition may have come true during the last sleep, so it is tested once more.
    return f();
}

// The common ending for tests whose start may have failed, so Stop and Remove must also work on a
// device that isn't started. A removed device has to refuse new filters. Afterwards the fixture's
// device is null and its sim pointer must not be used.
void stopRemoveFree(std::unique_ptr<CameraDevice> &device)
{
    device->Stop();
    device->Remove();
    EXPECT_TRUE(device->Removed());
    std::unique_ptr<ks::Filter> f;
    EXPECT_NE(device->OpenFilter(f), STATUS_SUCCESS);
    device.reset();
}

} // namespace

// DeviceTest isn't parameterized itself, so the parameter interface is mixed in beside it.
class StartAtSpeed : public DeviceTest, public ::testing::WithParamInterface<usb::UsbSpeed> {};

// Follows one healthy device from start to release at each speed. The second Start must report
// success on a device that is already running.
TEST_P(StartAtSpeed, StartsOnceOpensFiltersStopsAndFrees)
{
    setDword("WorkMode", 1);
    // Read back below as the number of pins in the factory's descriptor.
    setDword("PinNumber", 2);
    add(SimOptions::AtSpeed(GetParam()));
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_TRUE(device->Started());
    EXPECT_EQ(device->Start(), STATUS_SUCCESS); // once only
    EXPECT_EQ(device->Link().HighSpeed(), GetParam() == usb::UsbSpeed::High);
    // True at full speed only, the opposite of the link's high-speed flag.
    EXPECT_EQ(device->StillSwitchNeedsNoFormatChange(), GetParam() != usb::UsbSpeed::High);
    EXPECT_EQ(device->ChipId(), 52); // version 0x3421
    EXPECT_EQ(device->ChipVersion(), 0x3421);
    ASSERT_NE(device->Sensors(), nullptr);
    // The first write counts, not the last, because the wake has to come before the other
    // accesses.
    EXPECT_EQ(device->Sensors()->SensorInfo().name, "MI1320");
    // Work mode 1 wakes the chip before identification.
    EXPECT_EQ(sim->RegisterWrites(0x8104).front(), 1);
    ASSERT_NE(device->Factory(), nullptr);
    EXPECT_EQ(device->Factory()->Descriptor().pins.size(), 2u);

    std::unique_ptr<ks::Filter> filter;
    ASSERT_EQ(device->OpenFilter(filter), STATUS_SUCCESS);
    EXPECT_EQ(device->Power().OpenFilters(), 1);
    // Releasing the filter must bring the open count back to 0, and it happens before the device
    // is removed.
    filter.reset();
    EXPECT_EQ(device->Power().OpenFilters(), 0);
    stopRemoveFree(device);
}

INSTANTIATE_TEST_SUITE_P(Speeds, StartAtSpeed, ::testing::Values(usb::UsbSpeed::High, usb::UsbSpeed::Full),
                         [](const auto &info) { return std::string(usb::speedName(info.param)); });

// Describes a fault to place in the start sequence. Of the requests that match, skip are let
// through and the next times are hit; -1 keeps the fault active without end. With skip 1 and times
// 1, the first request passes and the second fails.
struct FaultCase {
    const char *name;
    SimFault fault;
    std::function<sim::RequestMatch()> match;
    int skip;
    int times;
    uint32_t workMode;
    NTSTATUS expected;
};

class StartWithFault : public DeviceTest,
                       public ::testing::WithParamInterface<std::tuple<usb::UsbSpeed, FaultCase>> {};

// Start must return the status of the fault and leave no factory behind, whatever step it had
// reached. Depending on the fault, it must then be able to start again.
TEST_P(StartWithFault, FailsWithTheStatusAndStaysStoppableAndFreeable)
{
    const auto &[speed, c] = GetParam();
    setDword("WorkMode", c.workMode);
    add(SimOptions::AtSpeed(speed));
    // Placed between add() and Start, so the skip count begins with the first matching request
    // after that point.
    sim->InjectFault(c.fault, c.match(), c.skip, c.times);
    EXPECT_EQ(device->Start(), c.expected);
    EXPECT_FALSE(device->Started());
    EXPECT_EQ(device->Factory(), nullptr);
    // A stalled or slow request is not fatal to the device: start again works.
    if (c.fault != SimFault::Disconnect && c.times > 0) {
        // Only faults with a limited count get here. A disconnected chip or a permanently stalled
        // one goes straight to removal.
        sim->ClearFaults();
        EXPECT_EQ(device->Start(), STATUS_SUCCESS);
    }
    stopRemoveFree(device);
}

const uint8_t kXu = SimNivaroDevice::kExtensionUnitId;

// Nine faults at two speeds make 18 runs. A stall is reported as STATUS_UNSUCCESSFUL, a timeout as
// STATUS_IO_TIMEOUT and a disconnect as STATUS_DEVICE_NOT_CONNECTED. The skip counts depend on the
// order of the requests in Start: adding or moving a register access there can shift a fault to
// another step than its row names.
INSTANTIATE_TEST_SUITE_P(
    Table, StartWithFault,
    ::testing::Combine(
        ::testing::Values(usb::UsbSpeed::High, usb::UsbSpeed::Full),
        ::testing::Values(
            FaultCase{"DeviceDescriptorStalls", SimFault::Stall, [] { return sim::DescriptorRequest(1); }, 0, 1, 0,
                      STATUS_UNSUCCESSFUL},
            FaultCase{"ConfigurationDescriptorTimesOut", SimFault::Timeout, [] { return sim::DescriptorRequest(2); },
                      1, 1, 0, STATUS_IO_TIMEOUT},
            FaultCase{"UnpluggedAtSetConfiguration", SimFault::Disconnect, sim::SetConfigurationRequest, 0, 1, 0,
                      STATUS_DEVICE_NOT_CONNECTED},
            FaultCase{"ChipWakeWriteStalls", SimFault::Stall, [] { return sim::ClassRequestTo(kXu, 4); }, 0, 1, 1,
                      STATUS_UNSUCCESSFUL},
            FaultCase{"RegisterChannelDead", SimFault::Stall, [] { return sim::ClassRequestTo(kXu, 4); }, 0, -1, 0,
                      STATUS_UNSUCCESSFUL},
            FaultCase{"VersionReadTimesOut", SimFault::Timeout, [] { return sim::ClassRequestTo(kXu, 4); }, 4, 1, 0,
                      STATUS_IO_TIMEOUT},
            FaultCase{"UnpluggedDuringIdentification", SimFault::Disconnect,
                      [] { return sim::ClassRequestTo(kXu, 4); }, 3, 1, 0, STATUS_DEVICE_NOT_CONNECTED},
            FaultCase{"UnpluggedDuringSensorProbe", SimFault::Disconnect, [] { return sim::ClassRequestTo(kXu, 4); },
                      20, 1, 1, STATUS_DEVICE_NOT_CONNECTED},
            FaultCase{"UnpluggedReadingByteStore", SimFault::Disconnect, [] { return sim::ClassRequestTo(kXu, 5); },
                      0, 1, 0, STATUS_DEVICE_NOT_CONNECTED})),
    [](const auto &info) {
        // Each fault runs at both speeds and test names must be unique, so the speed goes in
        // front.
        return std::string(usb::speedName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// What the chip reports, followed by what the device should conclude from it. An empty idControl
// stands for a chip without that control.
struct ChipCase {
    const char *name;
    std::optional<uint8_t> idControl;
    uint16_t version;
    uint8_t firmware; // register 0x811D
    uint8_t chipId;
    bool statusPipeSnapshot;
};

class ChipIdentity : public DeviceTest, public ::testing::WithParamInterface<ChipCase> {};

// The id from the control is the starting point and certain versions override it: 50 stays 50 with
// version 0x1200 but becomes 52 with 0x3457. The version itself is reported unchanged in each
// case.
TEST_P(ChipIdentity, FollowsIdControlThenVersionRules)
{
    const auto &c = GetParam();
    SimOptions o;
    o.chipIdControl = c.idControl;
    o.chipVersion = c.version;
    o.register811D = c.firmware;
    add(o);
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_EQ(device->ChipId(), c.chipId);
    EXPECT_EQ(device->ChipVersion(), c.version);
    EXPECT_EQ(device->StatusPipeSnapshotAllowed(), c.statusPipeSnapshot);
}

// The last two rows mark the limit in register 0x811D: 29 still allows the status pipe and 30
// doesn't. The row with id 54 holds 40 there and is still allowed, so the value alone doesn't
// decide.
INSTANTIATE_TEST_SUITE_P(
    Table, ChipIdentity,
    ::testing::Values(ChipCase{"IdControlKept", 50, 0x1200, 0, 50, true},
                      ChipCase{"IdControl54", 54, 0x0100, 40, 54, true},
                      ChipCase{"VersionTurnsIdInto52", 50, 0x3457, 0, 52, true},
                      ChipCase{"Version0363", 38, 0x0363, 0, 52, true},
                      ChipCase{"Version363A", 38, 0x363A, 0, 52, true},
                      ChipCase{"NoIdControlReadableRegister", std::nullopt, 0x1200, 29, 52, true},
                      ChipCase{"NewFirmwareNoStatusPipe", std::nullopt, 0x1200, 30, 52, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A press and a release both complete a transfer, but only the release may set the latch.
// SnapshotReleasedLatched looks without changing anything, while TakeSnapshotReleased also clears
// it, so a second take returns false.
TEST_F(DeviceTest, StatusReaderLatchesReleaseNotPress)
{
    enableSnapshotGpio();
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    ASSERT_NE(device->Status(), nullptr);
    ASSERT_TRUE(device->Status()->Running());
    sim->PressSnapshotButton();
    // Waiting for the press packet first matters: without it, the latch would be clear simply
    // because nothing had been read.
    ASSERT_TRUE(eventually([&] { return device->Status()->Completions() >= 1; }));
    EXPECT_FALSE(device->Status()->SnapshotReleasedLatched());
    sim->ReleaseSnapshotButton(); // read after the 1 s resubmission
    ASSERT_TRUE(eventually([&] { return device->Status()->SnapshotReleasedLatched(); }));
    EXPECT_TRUE(device->Status()->TakeSnapshotReleased());
    EXPECT_FALSE(device->Status()->TakeSnapshotReleased());
    device->Stop();
    // The reader object remains after Stop and can still be asked for its state.
    EXPECT_FALSE(device->Status()->Running());
}

// Removes one condition at a time. The first device lacks the GPIO block; the second has it, but
// its firmware value of 31 is past the limit for the status pipe.
TEST_F(DeviceTest, StatusReaderOnlyForChip52WithSnapshotGpioAndStatusPipe)
{
    add(); // snapshot GPIO block not enabled
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_EQ(device->Status(), nullptr);
    // The hive outlives the device, so settings written from here on apply to the second one.
    device.reset();

    enableSnapshotGpio();
    SimOptions newFirmware;
    newFirmware.register811D = 31;
    add(newFirmware);
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_EQ(device->Status(), nullptr);
}

// The chip disappears before the device is told, as with a pulled cable. The reader must have
// ended by the time SurpriseRemoval returns, and Remove is still called afterwards.
TEST_F(DeviceTest, SurpriseRemovalStopsReaderAndRefusesFilters)
{
    enableSnapshotGpio();
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    sim->Unplug();
    device->SurpriseRemoval();
    EXPECT_TRUE(device->SurpriseRemoved());
    EXPECT_FALSE(device->Status()->Running());
    std::unique_ptr<ks::Filter> f;
    EXPECT_EQ(device->OpenFilter(f), STATUS_DEVICE_NOT_CONNECTED);
    device->Remove();
    device.reset();
}

// SetPower takes the new state first and the old one second. Going down clears the power-up event
// and coming back sets it, so code waiting on the event is held for as long as the device sleeps.
TEST_F(DeviceTest, PowerStatesWriteTheChipAndGateThePowerUpEvent)
{
    setDword("WorkMode", 1);
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    // Start has already written this register, so the test compares counts: one full sleep and
    // wake cycle may add exactly one write.
    const size_t writes = sim->RegisterWrites(0x8104).size();
    ASSERT_EQ(device->SetPower(PowerDeviceD3, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_FALSE(device->Powered());
    EXPECT_FALSE(device->PowerUpEvent().IsSet());
    ASSERT_EQ(device->SetPower(PowerDeviceD0, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_TRUE(device->Powered());
    EXPECT_TRUE(device->PowerUpEvent().IsSet());
    EXPECT_TRUE(device->ReturnedFromD3());
    EXPECT_EQ(sim->RegisterWrites(0x8104).size(), writes + 1);
    EXPECT_EQ(sim->RegisterWrites(0x8108).back(), 0);
}

// On the way down the chip gets 0xFF in register 0xB005 and is then suspended. Comparing complete
// write lists also catches a repeated write or one made on the way up.
TEST_F(DeviceTest, WorkMode130OnVendorFirmwareMutesTheChipBeforeSleep)
{
    setDword("WorkMode", 130);
    SimOptions o;
    o.vendorInterfaceOnly = true;
    add(o);
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_TRUE(device->Link().UsedDefaultControlInterface());
    // Start writes a single 0 here, unlike work mode 1, whose first write is 1.
    EXPECT_EQ(sim->RegisterWrites(0x8104), (std::vector<uint8_t>{0}));
    ASSERT_EQ(device->SetPower(PowerDeviceD2, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(sim->RegisterWrites(0xB005), (std::vector<uint8_t>{0xFF}));
    EXPECT_TRUE(sim->Suspended());
    ASSERT_EQ(device->SetPower(PowerDeviceD0, PowerDeviceD2), STATUS_SUCCESS);
    EXPECT_FALSE(sim->Suspended());
    EXPECT_TRUE(sim->RegisterWrites(0x8108).empty()); // not in work mode 130
}

// Registers are reached over channel 1 in this mode. The chip does offer an id, yet ChipId keeps
// its default because the device doesn't ask for it.
TEST_F(DeviceTest, WorkMode128UsesVendorRequestsAndSkipsIdentification)
{
    setDword("WorkMode", 128);
    SimOptions o;
    o.vendorInterfaceOnly = true;
    o.chipIdControl = 50;
    add(o);
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    EXPECT_EQ(device->Link().RegisterChannel(), 1);
    EXPECT_EQ(device->ChipId(), kDefaultChipId); // no identification in this mode
    ASSERT_EQ(device->SetPower(PowerDeviceD3, PowerDeviceD0), STATUS_SUCCESS);
    ASSERT_EQ(device->SetPower(PowerDeviceD0, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(sim->RegisterWrites(0x8104).back(), 1); // through vendor request 0xA0
}

// Covers automatic sleep: with no filter open the device goes to D2 by itself, and opening a
// filter brings it back to D0. The wait of about 6 s fits within the 10 s bound of eventually().
TEST_F(DeviceTest, SelectiveSuspendSleepsWhenIdleAndWakesForAFilter)
{
    setDword("WorkMode", 1);
    setDword("SSEnable", 1);
    add();
    ASSERT_EQ(device->Start(), STATUS_SUCCESS);
    ASSERT_TRUE(device->Power().SelectiveSuspendPossible());
    ASSERT_TRUE(device->Power().IdlingActive());
    // The first idle timer runs after 6 s.
    ASSERT_TRUE(eventually([&] { return sim->Suspended(); }));
    EXPECT_EQ(device->Power().State(), PowerDeviceD2);
    std::unique_ptr<ks::Filter> filter;
    ASSERT_EQ(device->OpenFilter(filter), STATUS_SUCCESS);
    // No polling here: the chip must be awake by the time OpenFilter returns.
    EXPECT_FALSE(sim->Suspended());
    EXPECT_EQ(device->Power().State(), PowerDeviceD0);
    // The bus has to resume before the first request goes out, so register writes made while
    // waking must come after the resume.
    EXPECT_EQ(sim->Stats().requestsWhileSuspended, 0u);
    // Work mode 1 wakes the chip on D0.
    EXPECT_EQ(sim->RegisterWrites(0x8108).back(), 0);
    filter.reset();
    device->Remove();
}
