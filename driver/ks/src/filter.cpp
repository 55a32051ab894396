/*
 * Implements filters opened from a factory, with both sides holding one shared block by
 * shared_ptr, so a filter stays usable after its factory is gone. Open checks that the factory is
 * enabled, asks onOpen, then counts the filter; destroying the filter uncounts it and calls
 * onClose.
 */
#include "nivcam/ks/filter.h"

#include <chrono>

namespace nivcam::ks {

// The mutex guards enabled and open. The descriptor is filled in by the factory's constructor and
// not changed here afterwards, so it is read without the lock.
struct Filter::Shared {
    FilterDescriptor descriptor;
    FilterFactory::Callbacks callbacks;
    std::mutex mutex;
    bool enabled = true;
    int open = 0;
};

Filter::Filter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

Filter::~Filter()
{
    std::function<void()> onClose;
    {
        std::lock_guard lock(shared_->mutex);
        --shared_->open;
        onClose = shared_->callbacks.onClose;
    }
    // Called after the lock is released, so the callback may itself call OpenCount or Disable.
    if (onClose)
        onClose();
}

const FilterDescriptor &Filter::Descriptor() const { return shared_->descriptor; }

NTSTATUS Filter::DispatchProperty(PropertyRequest &request)
{
    if (!shared_->descriptor.propertyHandler)
        return STATUS_NOT_FOUND;
    return shared_->descriptor.propertyHandler(request);
}

FilterFactory::FilterFactory(FilterDescriptor descriptor, Callbacks callbacks)
    : shared_(std::make_shared<Filter::Shared>())
{
    shared_->descriptor = std::move(descriptor);
    shared_->callbacks = std::move(callbacks);
}

FilterFactory::~FilterFactory() { Disable(); }

NTSTATUS FilterFactory::Open(std::unique_ptr<Filter> &filter)
{
    std::function<NTSTATUS()> onOpen;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->enabled)
            return STATUS_DEVICE_NOT_CONNECTED;
        onOpen = shared_->callbacks.onOpen;
    }
    if (onOpen) {
        // A refused open returns before the count is raised and no Filter exists, so no onClose
        // follows.
        if (NTSTATUS s = onOpen(); !NT_SUCCESS(s))
            return s;
    }
    std::lock_guard lock(shared_->mutex);
    ++shared_->open;
    filter.reset(new Filter(shared_));
    return STATUS_SUCCESS;
}

void FilterFactory::Disable()
{
    std::lock_guard lock(shared_->mutex);
    shared_->enabled = false;
}

int FilterFactory::OpenCount() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->open;
}

const FilterDescriptor &FilterFactory::Descriptor() const { return shared_->descriptor; }

int64_t ReferenceClock::Time() const
{
    using namespace std::chrono;
    // Nanoseconds divided by 100: 1000 ns becomes 10 units. The state is not consulted, so time
    // advances even in Stop.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

} // namespace nivcam::ks
