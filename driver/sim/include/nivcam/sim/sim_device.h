#pragma once
// A simulated Nivaro USB camera behind the driver's USB backend interface.
// It answers like the chip: standard descriptors of a high- or full-speed
// video class device (control interface with camera terminal, processing and
// extension units and a status interrupt endpoint; a streaming interface with
// seven isochronous alternate settings), the chip's register map behind both
// register channels (extension unit control 4 and vendor requests 0xA0/0xA1),
// the byte store (control 5), a sensor on the chip's serial bus, the class
// requests (probe/commit, processing unit, camera terminal and extension unit
// controls), snapshot-button packets on the status endpoint, isochronous
// payloads from a replaceable source, suspend/resume, and injected faults.
//
// Thread-safe: requests may come from any thread; asynchronous transfers
// complete on the device's own event thread (or, when it is unplugged or
// destroyed, on the thread that does it).

#include "nivcam/usb/backend.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nivcam::sim {

// Sensors the chip can carry on its serial bus.
enum class SimSensor { None, MI1320, MI360, OV9655, MI1325 };

struct SimOptions {
    usb::UsbSpeed speed = usb::UsbSpeed::High;
    uint16_t idVendor = 0x2F5A;
    uint16_t idProduct = 0x0301;
    SimSensor sensor = SimSensor::MI1320;
    // Extension unit control 7 answers this chip id in byte 3; none: the
    // control does not exist (stalls).
    std::optional<uint8_t> chipIdControl;
    uint16_t chipVersion = 0x3421; // registers 0xB00B:0xB00A
    uint8_t register811D = 0x10;
    // The streaming interface as a vendor-specific (class 255) interface and
    // no video control interface, as early firmware reports itself.
    bool vendorInterfaceOnly = false;

    static SimOptions AtSpeed(usb::UsbSpeed s)
    {
        SimOptions o;
        o.speed = s;
        return o;
    }
};

// One UVC payload packet at a time, for the isochronous endpoint.
class IsoPayloadSource {
public:
    virtual ~IsoPayloadSource() = default;
    // Writes at most maxBytes into dst and returns the packet length (0: an
    // empty packet). Runs on the device's event thread.
    virtual uint32_t NextPacket(uint8_t *dst, uint32_t maxBytes) = 0;
    // The committed format changed (format and frame index of probe/commit).
    virtual void Committed(uint8_t formatIndex, uint8_t frameIndex, uint32_t frameBytes) = 0;
};

// Frames of the committed size: a moving gradient, 2-byte headers with the
// frame-ID bit toggling per frame, the end-of-frame bit on the last data
// packet and a header-only packet of the next frame ID after it.
class PatternSource final : public IsoPayloadSource {
public:
    uint32_t NextPacket(uint8_t *dst, uint32_t maxBytes) override;
    void Committed(uint8_t formatIndex, uint8_t frameIndex, uint32_t frameBytes) override;
    uint64_t framesSent() const { return frames_; }

private:
    std::mutex mutex_;
    uint32_t frameBytes_ = 0;
    uint32_t offset_ = 0;
    uint8_t fid_ = 0;
    bool trailerDue_ = false;
    uint64_t frames_ = 0;
};

enum class SimFault {
    Stall,      // the request is answered with a stall
    Timeout,    // the request is never answered
    Disconnect, // the device is unplugged when the request arrives
};

using RequestMatch = std::function<bool(const usb::SetupPacket &)>;
RequestMatch AnyRequest();
RequestMatch DescriptorRequest(uint8_t descriptorType);
RequestMatch SetConfigurationRequest();
RequestMatch SetInterfaceRequest();
// Class request to an entity (unit or terminal id; 0 for the interface itself) and selector (-1: any).
RequestMatch ClassRequestTo(uint8_t entity, int selector = -1);
RequestMatch VendorRequestCode(uint8_t request);

// What the device saw; for tests and the probe tool.
struct SimStats {
    uint64_t controlRequests = 0;
    uint64_t stalls = 0;
    uint64_t requestsWhileSuspended = 0;
    uint64_t isoTransfers = 0;
    uint64_t interruptTransfers = 0;
    uint8_t configuration = 0;
    uint8_t streamingAlternate = 0;
    uint8_t suspends = 0;
};

class SimNivaroDevice final : public usb::UsbBackend {
public:
    explicit SimNivaroDevice(SimOptions options = {});
    ~SimNivaroDevice() override;

    // The descriptors this device reports (a replacement descriptor file can be
    // made from ConfigurationDescriptor of a normal device).
    const std::vector<uint8_t> &DeviceDescriptor() const { return deviceDescriptor_; }
    const std::vector<uint8_t> &ConfigurationDescriptor() const { return configDescriptor_; }
    static std::vector<uint8_t> BuildConfigurationDescriptor(usb::UsbSpeed speed, bool vendorInterfaceOnly);
    // Reports these bytes instead (a device with broken or different firmware).
    void SetConfigurationDescriptor(std::vector<uint8_t> bytes);

    // usb::UsbBackend
    usb::UsbSpeed Speed() const override { return options_.speed; }
    std::string Location() const override;
    NTSTATUS ControlTransfer(const usb::SetupPacket &setup, uint8_t *data, unsigned timeoutMs,
                             size_t *transferred) override;
    NTSTATUS SetConfiguration(uint8_t value) override;
    NTSTATUS ClaimInterface(uint8_t number) override;
    NTSTATUS ReleaseInterface(uint8_t number) override;
    NTSTATUS SetAlternateSetting(uint8_t interfaceNumber, uint8_t alternate) override;
    NTSTATUS ClearHalt(uint8_t endpoint) override;
    uint32_t FrameNumber() override;
    NTSTATUS Submit(usb::UsbTransfer &transfer) override;
    void Cancel(usb::UsbTransfer &transfer) override;
    NTSTATUS SetSuspended(bool suspended) override;

    // Faults: the matching request after `skip` matching ones fails `times`
    // times (-1: always).
    void InjectFault(SimFault fault, RequestMatch match, int skip = 0, int times = 1);
    void ClearFaults();
    void Unplug();
    bool Connected() const;
    bool Suspended() const;

    // The snapshot button, reported on the status interrupt endpoint.
    void PressSnapshotButton();
    void ReleaseSnapshotButton();
    void QueueStatusPacket(std::vector<uint8_t> packet);

    // The chip's registers, as the chip sees them.
    uint8_t Register(uint16_t address) const;
    void SetRegister(uint16_t address, uint8_t value);
    // Writes the driver made to a register, in order (for tests of sequences).
    std::vector<uint8_t> RegisterWrites(uint16_t address) const;
    uint16_t SensorRegister(uint16_t address) const;
    uint8_t ByteStore(uint16_t index) const;
    // Current value of a processing unit control (selector).
    int32_t ProcessingUnitValue(uint8_t selector) const;
    // The brightness of the scene in front of the sensor (0..255), which the
    // luminance registers report scaled by the gain register.
    void SetSceneBrightness(uint8_t value);

    void SetPayloadSource(std::shared_ptr<IsoPayloadSource> source);
    std::vector<uint8_t> CommittedProbe() const;
    SimStats Stats() const;

    // Entity ids of the control interface.
    static constexpr uint8_t kCameraTerminalId = 1;
    static constexpr uint8_t kProcessingUnitId = 2;
    static constexpr uint8_t kExtensionUnitId = 4;
    static constexpr uint8_t kOutputTerminalId = 3;
    static constexpr uint8_t kInterruptEndpoint = 0x81;
    static constexpr uint8_t kIsoEndpoint = 0x82;

    struct Control; // a class control's value and range

private:
    struct Rule {
        SimFault fault;
        RequestMatch match;
        int skip;
        int times;
    };
    struct Pending {
        usb::UsbTransfer *transfer;
        std::chrono::steady_clock::time_point due; // iso: when it completes
        bool cancelled = false;
    };

    // Under mutex_. nullopt: no fault; else the status to answer.
    std::optional<NTSTATUS> faultFor(const usb::SetupPacket &setup, std::unique_lock<std::mutex> &lock);
    NTSTATUS interfaceStatus(uint8_t number) const;
    NTSTATUS gate(const usb::SetupPacket &setup, std::unique_lock<std::mutex> &lock);
    NTSTATUS handleControl(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleStandard(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleClass(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleVendor(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleExtensionUnit(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleStreaming(const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    NTSTATUS handleRangeControl(Control &control, const usb::SetupPacket &setup, uint8_t *data, size_t *transferred);
    void writeRegister(uint16_t address, uint8_t value);
    uint8_t readRegister(uint16_t address);
    void serialBusCommand(uint8_t command);
    void commitProbe();
    void eventLoop();
    void completeAll(NTSTATUS status, std::unique_lock<std::mutex> &lock);

    SimOptions options_;
    std::vector<uint8_t> deviceDescriptor_;
    std::vector<uint8_t> configDescriptor_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool connected_ = true;
    bool suspended_ = false;
    bool stopping_ = false;
    std::vector<Rule> rules_;
    SimStats stats_;

    std::array<uint8_t, 65536> registers_{};
    std::map<uint16_t, std::vector<uint8_t>> registerWrites_;
    std::array<uint8_t, 1024> byteStore_{};
    std::map<uint16_t, uint16_t> sensorRegisters_;
    uint8_t sensorBusAddress_ = 0;
    bool sensorWide_ = true;
    std::array<uint8_t, 4> control4_{};
    std::array<uint8_t, 4> control5_{};
    std::map<uint8_t, std::vector<uint8_t>> extensionControls_; // other selectors
    std::map<uint16_t, std::unique_ptr<Control>> controls_;     // entity << 8 | selector
    std::vector<uint8_t> probe_, commit_;
    uint8_t sceneBrightness_ = 110;

    std::deque<std::vector<uint8_t>> statusPackets_;
    std::vector<Pending> pending_;
    std::shared_ptr<IsoPayloadSource> source_;
    std::chrono::steady_clock::time_point started_;
    std::thread events_;
};

} // namespace nivcam::sim
