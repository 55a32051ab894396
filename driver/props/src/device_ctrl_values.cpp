/*
 * Keeps the driver's control values in one mutex-guarded map whose keys are fixed at construction.
 * Set takes outside changes, SetInternal also reaches the two keys Set refuses, and LoadFrom
 * copies in configured values.
 */
#include "nivcam/props/device_ctrl_values.h"

namespace nivcam {

DeviceCtrlValues::DeviceCtrlValues()
    : values_{{kCtrlExposureLevel, 0}, {kCtrlReadOnly800, 2},  {kCtrlHalves, 0},         {kCtrlExposureMode, 1},
              {kCtrlMirror, 0},        {kCtrlFlip, 0},         {kCtrlAutoWhiteBalance, 1}, {kCtrlRedGain, 64},
              {kCtrlBlueGain, 64},     {kCtrlGreenGain, 64},   {kCtrlScratch, 0}}
{
}

uint32_t DeviceCtrlValues::Get(uint32_t key) const
{
    std::lock_guard l(mutex_);
    auto it = values_.find(key);
    // An unknown key reads as 0, just like a stored 0.
    return it == values_.end() ? 0 : it->second;
}

bool DeviceCtrlValues::Set(uint32_t key, uint32_t value)
{
    if (key == kCtrlReadOnly800 || key == kCtrlHalves)
        return false;
    std::lock_guard l(mutex_);
    auto it = values_.find(key);
    // Unknown keys are refused, so Set never grows the map.
    if (it == values_.end())
        return false;
    it->second = value;
    return true;
}

void DeviceCtrlValues::SetInternal(uint32_t key, uint32_t value)
{
    std::lock_guard l(mutex_);
    if (auto it = values_.find(key); it != values_.end())
        it->second = value;
}

void DeviceCtrlValues::LoadFrom(const DeviceConfiguration &c)
{
    // One lock spans all six writes, so no Get runs between them.
    std::lock_guard l(mutex_);
    values_[kCtrlMirror] = c.mirrorH;
    values_[kCtrlFlip] = c.mirrorV;
    values_[kCtrlAutoWhiteBalance] = c.autoWhiteBalance ? 1 : 0;
    values_[kCtrlRedGain] = c.redGain;
    values_[kCtrlGreenGain] = c.greenGain;
    values_[kCtrlBlueGain] = c.blueGain;
}

} // namespace nivcam
