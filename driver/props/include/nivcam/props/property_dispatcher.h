#pragma once
// Property requests of the filter reach the dispatcher, which hands each to
// the provider of its set. Providers are registered in a fixed order and
// live as long as the dispatcher. Requests may come from several client
// threads at once; each provider guards its own state.

#include "nivcam/common/property.h"
#include "nivcam/common/status.h"

#include <memory>
#include <vector>

namespace nivcam {

class PropertyProvider {
public:
    virtual ~PropertyProvider() = default;
    virtual const Guid &Set() const = 0;
    virtual NTSTATUS Handle(PropertyRequest &request) = 0;
};

class PropertyDispatcher {
public:
    void Add(std::unique_ptr<PropertyProvider> provider);
    // STATUS_NOT_FOUND for a set no provider serves.
    NTSTATUS Dispatch(PropertyRequest &request) const;
    std::vector<Guid> Sets() const;

    template <class T> T *Find() const
    {
        for (const auto &p : providers_)
            if (auto *t = dynamic_cast<T *>(p.get()))
                return t;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<PropertyProvider>> providers_;
};

// Checks a get/set buffer of a fixed-size structure: a zero-length request
// is a size query (returned = size, STATUS_BUFFER_OVERFLOW), a short one
// STATUS_BUFFER_TOO_SMALL. STATUS_SUCCESS when the buffer holds `size`.
NTSTATUS CheckBuffer(PropertyRequest &request, uint32_t size);

} // namespace nivcam
