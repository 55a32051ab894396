/*
 * Routes each property request to the provider that owns its property set, and gives providers a
 * shared buffer check. The dispatcher owns its providers.
 */
#include "nivcam/props/property_dispatcher.h"

namespace nivcam {

void PropertyDispatcher::Add(std::unique_ptr<PropertyProvider> provider) { providers_.push_back(std::move(provider)); }

NTSTATUS PropertyDispatcher::Dispatch(PropertyRequest &request) const
{
    request.returned = 0;
    if (request.length > 0 && !request.data)
        return STATUS_INVALID_PARAMETER;
    for (const auto &p : providers_)
        if (p->Set() == request.property.set)
            return p->Handle(request);
    return STATUS_NOT_FOUND;
}

std::vector<Guid> PropertyDispatcher::Sets() const
{
    std::vector<Guid> sets;
    for (const auto &p : providers_)
        sets.push_back(p->Set());
    return sets;
}

NTSTATUS CheckBuffer(PropertyRequest &request, uint32_t size)
{
    // An empty buffer is a size query: the caller reads the needed size from returned.
    if (request.length == 0) {
        request.returned = size;
        return STATUS_BUFFER_OVERFLOW;
    }
    if (request.length < size) {
        request.returned = size;
        return STATUS_BUFFER_TOO_SMALL;
    }
    return STATUS_SUCCESS;
}

} // namespace nivcam
