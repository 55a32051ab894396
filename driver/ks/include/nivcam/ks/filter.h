#pragma once
// The kernel-streaming pieces the driver builds on: a filter factory made
// from a filter descriptor (pins with their data ranges, the property
// handler), filters opened from it, a reference clock and stream pointers.

#include "nivcam/common/property.h"
#include "nivcam/common/status.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nivcam::ks {

enum class PinCategory { Capture, Still };

struct DataRange {
    std::vector<uint8_t> bytes; // the data range as the framework hands it out
};

struct PinDescriptor {
    PinCategory category = PinCategory::Capture;
    std::vector<DataRange> dataRanges;
    uint32_t framesRequired = 2; // allocator framing
};

using PropertyHandler = std::function<NTSTATUS(PropertyRequest &)>;
// (pin id, caller's range, pin's range, output buffer, its size, bytes needed)
using IntersectHandler = std::function<NTSTATUS(uint32_t, const DataRange &, const DataRange &, uint8_t *, uint32_t,
                                                uint32_t &)>;

struct FilterDescriptor {
    std::vector<PinDescriptor> pins;
    PropertyHandler propertyHandler;
    IntersectHandler intersectHandler;
};

class FilterFactory;

// One open instance of the filter. Closing (destroying) it tells the factory.
class Filter {
public:
    ~Filter();
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    const FilterDescriptor &Descriptor() const;
    // The property requests of every set the filter serves; STATUS_NOT_FOUND
    // when no handler is installed.
    NTSTATUS DispatchProperty(PropertyRequest &request);

private:
    friend class FilterFactory;
    struct Shared;
    explicit Filter(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

class FilterFactory {
public:
    struct Callbacks {
        std::function<NTSTATUS()> onOpen; // a failure refuses the open
        std::function<void()> onClose;
    };
    FilterFactory(FilterDescriptor descriptor, Callbacks callbacks);
    ~FilterFactory(); // disables; open filters keep working until closed

    // STATUS_DEVICE_NOT_CONNECTED once disabled (device removed).
    NTSTATUS Open(std::unique_ptr<Filter> &filter);
    void Disable();
    int OpenCount() const;
    const FilterDescriptor &Descriptor() const;

private:
    std::shared_ptr<Filter::Shared> shared_;
};

// A reference clock in 100-ns units.
class ReferenceClock {
public:
    enum class State { Stop, Acquire, Pause, Run };
    int64_t Time() const;
    State GetState() const { return state_.load(); }
    void SetState(State s) { state_.store(s); }

private:
    std::atomic<State> state_{State::Stop};
};

struct StreamHeader {
    int64_t presentationTime = 0; // 100 ns
    int64_t duration = 0;
    uint32_t optionsFlags = 0;
    uint32_t dataUsed = 0;
    uint32_t frameExtent = 0;
};

// The leading edge of a pin's queue: one buffer to fill.
struct StreamPointer {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    StreamHeader header;
};

} // namespace nivcam::ks
