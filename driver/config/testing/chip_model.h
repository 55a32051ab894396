#pragma once
// The register side of a Nivaro chip, for tests: chip registers, the
// extension unit's byte store, sensors on the chip's serial bus (selected
// through registers 0xB43A/0xB439 as the chip does), processing-unit
// controls answering class requests, and injectable failures. Every access
// is logged so a test can check what the driver wrote, in order.

#include "nivcam/common/chip_access.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace nivcam::testing {

struct ChipWrite {
    enum Kind { Register, Sensor, ByteStore, Vendor } kind;
    uint16_t address;
    uint16_t value;
    friend bool operator==(const ChipWrite &, const ChipWrite &) = default;
};

struct SimSensor {
    bool wideRegisters = true;
    std::map<uint16_t, uint16_t> registers;
};

struct UnitControl {
    int32_t minimum = 0, maximum = 255, resolution = 1, defaultValue = 128, current = 128;
    uint16_t length = 2;
};

class ChipModel : public ChipAccess {
public:
    ChipModel();

    // Set-up.
    void setRegister(uint16_t address, uint8_t value);
    uint8_t registerValue(uint16_t address) const;
    void setByteStore(uint16_t index, uint8_t value);
    uint8_t byteStore(uint16_t index) const;
    void addSensor(uint8_t busAddress, SimSensor sensor);
    uint16_t sensorRegister(uint8_t busAddress, uint16_t reg) const;
    void setProcessingControl(uint8_t selector, UnitControl control);
    UnitControl processingControl(uint8_t selector) const;
    VideoControlTopology &topology() { return topology_; }
    // Reads of this register come from the function (a sensor's live value).
    void setReadHook(uint16_t address, std::function<uint8_t()> hook);
    // Writes of this register also call the function.
    void setWriteHook(uint16_t address, std::function<void(uint8_t)> hook);

    // Faults.
    void failRegister(uint16_t address, NTSTATUS status); // reads and writes
    void failEverything(NTSTATUS status);                 // 0 clears
    void failClassRequests(NTSTATUS status);

    std::vector<ChipWrite> writes() const;
    void clearWrites();
    std::vector<std::pair<uint8_t, uint8_t>> classRequests() const; // (request, selector)

    // ChipAccess.
    NTSTATUS ReadRegister(uint16_t address, uint8_t &value) override;
    NTSTATUS WriteRegister(uint16_t address, uint8_t value) override;
    NTSTATUS SetRegisterBits(uint16_t address, uint8_t mask) override;
    NTSTATUS ClearRegisterBits(uint16_t address, uint8_t mask) override;
    NTSTATUS WriteSensorRegister16(uint16_t address, uint16_t value) override;
    NTSTATUS ReadSensorWord(uint8_t index, uint16_t word, uint16_t &result) override;
    NTSTATUS WriteSensorWord(uint8_t index, uint16_t word) override;
    NTSTATUS ReadByteStore(uint16_t index, uint8_t &value) override;
    NTSTATUS WriteByteStore(uint16_t index, uint8_t value) override;
    NTSTATUS SerialBusWrite(std::span<const uint8_t> addressBytes, uint8_t count, const uint8_t *data) override;
    NTSTATUS SerialBusRead(std::span<const uint8_t> addressBytes, uint8_t count, uint8_t *data) override;
    NTSTATUS ExtensionUnitGet(uint8_t selector, std::vector<uint8_t> &buffer) override;
    NTSTATUS ExtensionUnitSet(uint8_t selector, const std::vector<uint8_t> &buffer) override;
    NTSTATUS ClassRequest(uint8_t request, uint8_t selector, uint8_t interface, uint8_t unit, uint16_t length,
                          uint8_t *data) override;
    NTSTATUS VendorRequest(uint8_t request, uint16_t value, uint16_t index) override;
    const VideoControlTopology &Topology() const override { return topology_; }

private:
    NTSTATUS fault(uint16_t address) const;
    NTSTATUS readLocked(uint16_t address, uint8_t &value);
    NTSTATUS writeLocked(uint16_t address, uint8_t value);
    SimSensor *selectedSensor();

    mutable std::recursive_mutex mutex_;
    std::map<uint16_t, uint8_t> registers_;
    std::map<uint16_t, uint8_t> byteStore_;
    std::map<uint8_t, SimSensor> sensors_;
    std::map<uint8_t, UnitControl> pu_;
    std::map<uint16_t, std::function<uint8_t()>> readHooks_;
    std::map<uint16_t, std::function<void(uint8_t)>> writeHooks_;
    std::map<uint16_t, NTSTATUS> failing_;
    NTSTATUS failAll_ = STATUS_SUCCESS;
    NTSTATUS failClass_ = STATUS_SUCCESS;
    std::vector<ChipWrite> writes_;
    std::vector<std::pair<uint8_t, uint8_t>> classRequests_;
    VideoControlTopology topology_;
};

} // namespace nivcam::testing
