/*
 * Builds the property providers and wires them together, then creates the auto exposure that
 * drives them. BuildPropertyDispatcher has to run first, because CreateAutoExposure looks its
 * partners up in the finished dispatcher.
 */
#include "nivcam/props/filter_properties.h"

#include "nivcam/config/device_settings.h"

namespace nivcam {

std::unique_ptr<PropertyDispatcher> BuildPropertyDispatcher(PropertyContext &ctx)
{
    auto d = std::make_unique<PropertyDispatcher>();
    ctx.storeRanges = false;
    if (GenericFormats(ctx.workMode)) {
        // Starting at 1 makes a missing setting count as a first start.
        uint32_t firstTime = 1;
        ctx.registry.ReadDword(kSettingFirstTime, firstTime);
        ctx.storeRanges = firstTime != 0;
    }
    auto cameraControl = std::make_unique<CameraControlProvider>(ctx);
    auto procAmp = std::make_unique<VideoProcAmpProvider>(ctx);
    // The raw pointers stay valid after the moves below, since moving a unique_ptr leaves its
    // object in place.
    auto priv = std::make_unique<PrivatePropertyProvider>(ctx, procAmp.get(), cameraControl.get());
    d->Add(std::make_unique<DroppedFramesProvider>(ctx));
    d->Add(std::move(cameraControl));
    d->Add(std::move(procAmp));
    d->Add(std::move(priv));
    d->Add(std::make_unique<VideoControlProvider>(ctx));
    d->Add(std::make_unique<FurtherSetProvider>());
    // Cleared only now, because the provider constructors above read storeRanges.
    if (ctx.storeRanges) {
        ctx.storeRanges = false;
        ctx.registry.WriteDword(kSettingFirstTime, 0);
    }
    return d;
}

std::unique_ptr<AutoExposure> CreateAutoExposure(PropertyContext &ctx, PropertyDispatcher &dispatcher)
{
    auto ae = std::make_unique<AutoExposure>(ctx, dispatcher.Find<VideoProcAmpProvider>(),
                                             dispatcher.Find<CameraControlProvider>());
    if (auto *priv = dispatcher.Find<PrivatePropertyProvider>())
        priv->SetAutoExposure(ae.get());
    return ae;
}

} // namespace nivcam
