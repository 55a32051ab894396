#pragma once
// The device's USB link: descriptors and interfaces found at configuration,
// the streaming alternate settings and the bandwidth rule, both register
// channels of the chip, and the synchronous requests they are made of.
//
// Every register access holds the register semaphore (limit 1); every
// synchronous request holds the URB semaphore and is given 5 s.

#include "nivcam/common/chip_access.h"
#include "nivcam/ks/sync.h"
#include "nivcam/usb/backend.h"
#include "nivcam/usb/descriptors.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

namespace nivcam {

struct AltSettingEntry {
    uint8_t alternate = 0;
    uint32_t packetSize = 0;       // largest bytes per interval over its endpoints
    uint16_t rawMaxPacketSize = 0; // that endpoint's wMaxPacketSize field
};

// The alternate-setting table (sorted by packet size, ascending) and the
// link speed, as the streaming interface's descriptors give them.
struct AltSettingTable {
    std::vector<AltSettingEntry> entries;
    bool highSpeed = false;
};
AltSettingTable BuildAltSettingTable(const usb::ConfigurationDescriptor &config, uint8_t streamingInterface);
// The table indices to try, first to last, for a bandwidth value.
std::vector<size_t> BandwidthCandidates(size_t entryCount, uint32_t bandwidth, bool highSpeed);

inline constexpr unsigned kSyncRequestTimeoutMs = 5000;
inline constexpr uint32_t kMaxTransferHighSpeed = 786432;
inline constexpr uint32_t kMaxTransferFullSpeed = 98304;
inline constexpr const char *kReplacementDescriptorHigh = "ConfDesc_High.dat";
inline constexpr const char *kReplacementDescriptorFull = "ConfDesc_Full.dat";

class UsbLink final : public ChipAccess {
public:
    explicit UsbLink(usb::UsbBackend &backend);

    // Reads the descriptors, finds the interfaces, builds the alternate-
    // setting table and selects the configuration. `configDir` holds the
    // optional replacement descriptors.
    NTSTATUS Configure(uint32_t workMode, const std::filesystem::path &configDir);
    // Gives the interfaces back (a real device's kernel driver gets them again).
    void ReleaseInterfaces();

    // 1..7; on a full-speed link 0 and values above 6 become 6.
    void SetBandwidth(uint32_t bandwidth);
    uint32_t Bandwidth() const { return bandwidth_; }
    NTSTATUS SelectForBandwidth();
    NTSTATUS SelectAlternateSetting(uint8_t alternate);
    uint8_t CurrentAlternate() const { return currentAlternate_; }
    uint32_t MaxTransferSize() const { return maxTransferSize_; }
    // The streaming endpoint of the selected alternate setting (address 0: none).
    usb::EndpointDescriptor StreamingEndpoint() const;
    uint32_t GetFrameNumber();
    NTSTATUS ResetPipe();

    // ChipAccess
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
    NTSTATUS ClassRequest(uint8_t request, uint8_t selector, uint8_t interfaceNumber, uint8_t unit, uint16_t length,
                          uint8_t *data) override;
    NTSTATUS VendorRequest(uint8_t request, uint16_t value, uint16_t index) override;
    const VideoControlTopology &Topology() const override { return control_.topology; }

    // One synchronous control request (URB semaphore, 5 s).
    NTSTATUS SubmitControl(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred = nullptr);

    usb::UsbBackend &Backend() { return backend_; }
    int RegisterChannel() const { return registerChannel_; }
    void SetRegisterChannel(int channel) { registerChannel_ = channel; }
    bool HighSpeed() const { return table_.highSpeed; }
    const AltSettingTable &AltSettings() const { return table_; }
    const usb::DeviceDescriptor &Device() const { return device_; }
    const usb::ConfigurationDescriptor &Configuration() const { return config_; }
    const usb::VideoControlInfo &ControlInfo() const { return control_; }
    // The interface whose class descriptors list the formats (the device's
    // streaming interface, or a replacement descriptor's).
    const usb::InterfaceDescriptor *FormatInterface() const;
    const usb::InterfaceDescriptor *StreamingInterface() const;
    bool UsedReplacementDescriptor() const { return replacement_.has_value(); }
    bool UsedDefaultControlInterface() const { return defaultControl_; }

private:
    NTSTATUS readRegisterUnlocked(uint16_t address, uint8_t &value);
    NTSTATUS writeRegisterUnlocked(uint16_t address, uint8_t value);
    NTSTATUS serialBusSetup(std::span<const uint8_t> addressBytes, uint8_t count);
    NTSTATUS control4(const uint8_t request[4], uint8_t reply[4]);
    bool extensionUnitReachable() const;
    NTSTATUS readDescriptor(uint8_t type, std::vector<uint8_t> &out, uint16_t length);
    void loadReplacement(const std::filesystem::path &configDir);

    usb::UsbBackend &backend_;
    ks::Semaphore registerSemaphore_{1, 1};
    ks::Semaphore urbSemaphore_{1, 1};
    uint32_t workMode_ = 0;
    int registerChannel_ = 0;
    std::atomic<uint32_t> bandwidth_{0}; // set by property requests, read by stream start

    usb::DeviceDescriptor device_;
    usb::ConfigurationDescriptor config_;
    std::optional<usb::ConfigurationDescriptor> replacement_;
    usb::InterfaceDescriptor defaultControlInterface_;
    bool defaultControl_ = false;
    const usb::InterfaceDescriptor *controlInterface_ = nullptr;
    const usb::InterfaceDescriptor *streamingInterface_ = nullptr;
    const usb::InterfaceDescriptor *formatInterface_ = nullptr;
    usb::VideoControlInfo control_;
    bool configured_ = false;
    std::vector<uint8_t> claimed_;
    AltSettingTable table_;
    uint8_t currentAlternate_ = 0;
    uint32_t maxTransferSize_ = 0;
};

} // namespace nivcam
