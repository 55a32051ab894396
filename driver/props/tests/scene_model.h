#pragma once
// A sensor looking at a scene, on top of the chip model: the luminance
// register answers what the current exposure and gain would give, one
// frame late like a real sensor, clipped at 255.

#include "chip_model.h"

#include "nivcam/config/sensor_config.h"
#include "nivcam/props/sensor_object.h"

#include <memory>

namespace nivcam::testing {

class SceneModel {
public:
    // `radiance`: luminance per 100 exposure lines at unity gain.
    SceneModel(ChipModel &chip, double radiance, uint16_t lumRegister = 0xB91B);

    void setRadiance(double r) { radiance_ = r; }
    // Ends a frame: what was programmed during it shows in the next one.
    void frame();
    uint8_t luminance() const { return shown_; }
    double exact() const; // what the settings would give without clipping

private:
    ChipModel &chip_;
    double radiance_;
    uint8_t shown_ = 0;
};

// A chip with an MI1320 on its serial bus, identified, with its hive.
void addMi1320(ChipModel &chip);

} // namespace nivcam::testing
