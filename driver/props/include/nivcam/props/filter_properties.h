#pragma once
// The filter's property sets, built at filter-descriptor time in their
// fixed order: dropped frames, camera control, video proc amp, private set,
// video control, further set.

#include "nivcam/props/auto_exposure.h"
#include "nivcam/props/private_properties.h"
#include "nivcam/props/property_dispatcher.h"
#include "nivcam/props/video_properties.h"

#include <memory>

namespace nivcam {

// `ctx` must outlive the dispatcher.
std::unique_ptr<PropertyDispatcher> BuildPropertyDispatcher(PropertyContext &ctx);

// The auto-exposure object for a dispatcher's providers; also hooked into
// the private set (power-line changes re-base it).
std::unique_ptr<AutoExposure> CreateAutoExposure(PropertyContext &ctx, PropertyDispatcher &dispatcher);

} // namespace nivcam
