#pragma once
// The chip's private property set, the one the extension-unit library
// speaks. Items:
//   1  get/set, 40 bytes: 0..23 header, 24 value, 28 operation (2: only
//      remember the sub-id), 32 sub-id. A get with sub-id 0 answers the
//      remembered sub-id.
//   2  get/set, image transfer: at least 1,024 bytes, at most 1,372 kept.
//   3  get/set, 40 bytes: extension-unit control pass-through:
//      24..31 data, 32 selector, 36 length (at most 8).
//   6  get, 520 bytes: a UTF-16 string; the sub-id (1 service name,
//      2 corporation name, 3 driver version) is the first 32-bit word of the
//      buffer, or the remembered one.

#include "nivcam/props/property_context.h"
#include "nivcam/props/property_dispatcher.h"

#include <atomic>
#include <mutex>

namespace nivcam {

class AutoExposure;
class VideoProcAmpProvider;
class CameraControlProvider;

inline constexpr uint32_t kPrivateRecordSize = 40;
inline constexpr uint32_t kPrivateImageQuerySize = 1024;
inline constexpr uint32_t kPrivateImageSize = 1372;
inline constexpr uint32_t kPrivateStringSize = 520;

// Still status values (sub-id 40).
enum StillStatus : uint32_t {
    kStillIdle = 0,
    kStillFileWritten = 2,
    kStillButtonNoPin = 3,
    kStillNoConverter = 4,
};

class PrivatePropertyProvider : public PropertyProvider {
public:
    // Reads "Settings\Bandwidth" (on a full-speed link 0 or above 6 -> 6).
    PrivatePropertyProvider(PropertyContext &ctx, VideoProcAmpProvider *procAmp, CameraControlProvider *cameraControl);
    const Guid &Set() const override { return PROPSETID_NIVCAM_PRIVATE; }
    NTSTATUS Handle(PropertyRequest &request) override;

    // Set by the device once the auto-exposure object exists.
    void SetAutoExposure(AutoExposure *ae) { ae_.store(ae); }
    uint32_t Bandwidth() const;
    // The still path reports here (file written, button with no pin...).
    void SetStillStatus(uint32_t status);

    // The sub-id actions, also for in-process callers.
    NTSTATUS GetSubId(uint32_t subId, uint32_t &value);
    NTSTATUS SetSubId(uint32_t subId, uint32_t value);

private:
    NTSTATUS HandleRecord(PropertyRequest &req);
    NTSTATUS HandleImage(PropertyRequest &req);
    NTSTATUS HandleExtensionUnit(PropertyRequest &req);
    NTSTATUS HandleString(PropertyRequest &req);
    NTSTATUS SetGain(uint32_t key, uint16_t reg, uint32_t value);
    NTSTATUS SetAutoWhiteBalance(uint32_t on);

    PropertyContext &ctx_;
    VideoProcAmpProvider *procAmp_;
    CameraControlProvider *cameraControl_;
    std::atomic<AutoExposure *> ae_{nullptr};
    mutable std::mutex mutex_;
    uint32_t bandwidth_ = 0;
    uint32_t rememberedSubId_ = 0;
    uint32_t deviceWord_ = 0;
    uint32_t stillStatus_ = 0;
    uint32_t lastStillRead_ = 0;
    Bytes image_;
};

// White-balance and gain registers of the chip.
inline constexpr uint16_t kRegRedGain = 0xB82D;
inline constexpr uint16_t kRegBlueGain = 0xB82E;
inline constexpr uint16_t kRegGreenGain = 0xB82F;
inline constexpr uint16_t kRegGainLatch = 0xB847;   // bit 4: take the new gains
inline constexpr uint16_t kRegIspControl = 0xB801;  // bit 5: white balance block on
inline constexpr uint16_t kRegAwbMode = 0xB8B1;     // 0x91 auto, 0x90 manual

} // namespace nivcam
