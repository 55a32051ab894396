#pragma once
// A device as the property code sees it: chip model, hive, identified
// sensor, control values, sensor object and the filter's property sets.

#include "../../config/tests/fixture.h"
#include "chip_model.h"
#include "scene_model.h"

#include "nivcam/props/filter_properties.h"

#include <atomic>
#include <memory>

namespace nivcam::testing {

// The objects device start makes for the property code, over any chip.
struct PropsStack {
    DeviceCtrlValues values;
    std::unique_ptr<SensorConfig> config;
    std::unique_ptr<SensorObject> sensor;
    std::unique_ptr<PropertyContext> ctx;
    std::unique_ptr<PropertyDispatcher> dispatcher;
    std::vector<uint32_t> sleeps;
    std::atomic<int> stills{0};

    void build(ChipAccess &chip, RegistryAccessor &registry, uint32_t workMode, uint32_t chipId, bool highSpeed)
    {
        config = std::make_unique<SensorConfig>(registry, chip, workMode);
        config->IdentifySensor();
        config->LoadFrameEntries();
        sensor = CreateSensorObject(workMode, chipId, chip, config.get());
        ctx = std::make_unique<PropertyContext>(
            PropertyContext{chip, registry, values, *sensor, config.get(), workMode, chipId, highSpeed, 2, {}});
        ctx->hooks.sleep = [this](uint32_t ms) { sleeps.push_back(ms); };
        ctx->hooks.requestStill = [this] { ++stills; };
        dispatcher = BuildPropertyDispatcher(*ctx);
    }
};

struct PropsDevice : PropsStack {
    TempHive hive;
    ChipModel chip;

    explicit PropsDevice(uint32_t workMode = 1) : workMode_(workMode) { addMi1320(chip); }

    // Builds the objects as device start does; the hive can be filled first.
    void start(uint32_t chipId = 38, bool highSpeed = true) { build(chip, *hive.registry, workMode_, chipId, highSpeed); }

    std::string sensorKey() const { return "ChipConfig\\Sensor\\MI1320"; }

    // A request over a buffer whose first 24 bytes copy the header.
    NTSTATUS request(const Guid &set, uint32_t id, uint32_t flags, std::vector<uint8_t> &buf)
    {
        PropertyRequest r{{set, id, flags}, buf.empty() ? nullptr : buf.data(), uint32_t(buf.size()), 0};
        if (buf.size() >= 24) {
            auto g = set.bytes();
            std::copy(g.begin(), g.end(), buf.begin());
            storeLe32(buf.data() + 16, id);
            storeLe32(buf.data() + 20, flags);
        }
        NTSTATUS s = dispatcher->Dispatch(r);
        lastReturned = r.returned;
        return s;
    }
    std::atomic<uint32_t> lastReturned{0};

    // Private set item 1.
    NTSTATUS privateSet(uint32_t subId, uint32_t value, uint32_t operation = 0)
    {
        std::vector<uint8_t> b(40, 0);
        storeLe32(b.data() + 24, value);
        storeLe32(b.data() + 28, operation);
        storeLe32(b.data() + 32, subId);
        return request(PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_SET, b);
    }
    NTSTATUS privateGet(uint32_t subId, uint32_t &value)
    {
        std::vector<uint8_t> b(40, 0);
        storeLe32(b.data() + 32, subId);
        NTSTATUS s = request(PROPSETID_NIVCAM_PRIVATE, 1, KSPROPERTY_TYPE_GET, b);
        value = loadLe32(b.data() + 24);
        return s;
    }

private:
    uint32_t workMode_;
};

} // namespace nivcam::testing
