// Property requests carry caller buffers of any size and content: every one
// must be answered with a status, writing only inside the buffer.
#include "props_fixture.h"

#include <cstdlib>

namespace {

nivcam::testing::PropsDevice &device()
{
    // Destroyed at exit, which removes its temporary hive.
    static nivcam::testing::PropsDevice d(1);
    static bool started = [] {
        d.start(52);
        d.ctx->hooks.captureToFile = [](uint32_t, uint32_t) { return nivcam::STATUS_SUCCESS; };
        d.ctx->hooks.sleep = [](uint32_t) {};
        return true;
    }();
    (void)started;
    return d;
}

const nivcam::Guid kSets[] = {nivcam::PROPSETID_VIDCAP_DROPPEDFRAMES, nivcam::PROPSETID_VIDCAP_CAMERACONTROL,
                              nivcam::PROPSETID_VIDCAP_VIDEOPROCAMP,  nivcam::PROPSETID_NIVCAM_PRIVATE,
                              nivcam::PROPSETID_VIDCAP_VIDEOCONTROL,  nivcam::PROPSETID_NIVCAM_FURTHER};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    auto &d = device();
    const nivcam::Guid &set = kSets[data[0] % 6];
    uint32_t id = data[1] % 16;
    static const uint32_t kFlags[] = {nivcam::KSPROPERTY_TYPE_GET, nivcam::KSPROPERTY_TYPE_SET,
                                      nivcam::KSPROPERTY_TYPE_BASICSUPPORT, nivcam::KSPROPERTY_TYPE_DEFAULTVALUES};
    uint32_t flags = kFlags[data[2] % 4];
    // Never let a fuzzed request rewrite the model's registry values that
    // make later requests meaningful, nor sleep.
    std::vector<uint8_t> buf(data + 3, data + size);
    if (set == nivcam::PROPSETID_NIVCAM_PRIVATE && id == 1 && buf.size() >= 36) {
        uint32_t sub = nivcam::loadLe32(buf.data() + 32);
        if (sub == 13 || sub == 38 || sub == 39 || sub == 18)
            return 0;
    }
    nivcam::PropertyRequest r{{set, id, flags}, buf.empty() ? nullptr : buf.data(), uint32_t(buf.size()), 0};
    nivcam::NTSTATUS status = d.dispatcher->Dispatch(r);
    // Success never claims more than the buffer; only a size answer may.
    if (status == nivcam::STATUS_SUCCESS && r.returned > buf.size())
        std::abort();
    return 0;
}
