/*
 * Feeds a luminance register from the chip model's own shutter and gain registers, so exposure
 * code sees the effect of its writes only after the next frame() call.
 */
#include "scene_model.h"

#include "nivcam/props/auto_exposure.h"

#include <algorithm>
#include <cmath>

namespace nivcam::testing {

SceneModel::SceneModel(ChipModel &chip, double radiance, uint16_t lumRegister) : chip_(chip), radiance_(radiance)
{
    // The hook captures this, so the scene must stay in place while the register is read.
    chip_.setReadHook(lumRegister, [this] { return shown_; });
    frame();
}

double SceneModel::exact() const
{
    // With radiance 40, shutter 313 and a decoded gain of 16: 40 * 3.13 * 1 = 125.2, shown as 125.
    double exposure = chip_.sensorRegister(0xC8, kSensorShutterRegister);
    double gain = DecodeGain16(chip_.registerValue(0xB830), chip_.registerValue(0xB831)) / 16.0;
    return radiance_ * exposure / 100.0 * gain;
}

void SceneModel::frame()
{
    shown_ = static_cast<uint8_t>(std::clamp(std::lround(exact()), 0L, 255L));
}

void addMi1320(ChipModel &chip) { chip.addSensor(0xC8, SimSensor{true, {{0, 0x148C}}}); }

} // namespace nivcam::testing
