#pragma once
// The microscope state as the replies report it, in motor counts. Written by
// the serial monitor thread while it parses a reply, read by the window and
// by the movement code; every access takes the controller's own lock.

#include "protocol/reply_parser.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace stagepilot {

enum class Axis { X, Y, Z };

struct StageState {
    int32_t xRange = 0, yRange = 0, zRange = 0;
    std::array<int32_t, 2> extraRanges{};
    int32_t x = 0, y = 0, z = 0;
    int32_t objective = 0;
    int32_t light = 0;
    uint8_t xSpeed = 0, ySpeed = 0, zSpeed = 0;
    std::array<uint8_t, 5> extraSpeeds{}; // second bytes of values 1-3, 2nd and 3rd of value 4
    int32_t focusOffset = 0;
    std::array<int32_t, 4> initial{};
    std::array<int32_t, 5> focusResults{};
    std::array<int32_t, 5> depths{};

    int32_t position(Axis axis) const;
    int32_t range(Axis axis) const;
    uint8_t speed(Axis axis) const;
};

class StageController {
public:
    // Copies a parsed reply into the state (the monitor thread).
    void apply(const ReplyFrame &frame);

    StageState snapshot() const;
    int32_t position(Axis axis) const;
    void setPosition(Axis axis, int32_t value);
    // Adds delta to the axis position and returns the new one.
    int32_t addToPosition(Axis axis, int32_t delta);
    // Replaces the whole state (tests, the simulated microscope's checks).
    void reset(const StageState &state);

private:
    mutable std::mutex mutex_;
    StageState state_;
};

// Objective index 1..5 -> magnification 5, 10, 20, 50, 100; else 0.
int magnification(int32_t objectiveIndex);

// One X or Y count is 0.3125 um, one Z count 0.03125 um.
inline constexpr double kXYMicronsPerCount = 0.3125;
inline constexpr double kZMicronsPerCount = 0.03125;

} // namespace stagepilot
