#pragma once
// The rules that turn a wanted position, objective or light level into
// commands. Pure functions: the caller sends the commands and keeps the state.

#include "protocol/commands.h"
#include "protocol/stage_controller.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stagepilot {

// A move of one axis split into chunks: first a move of `remainder` counts
// (none when 0), then `repeats` moves of `chunk` counts each.
struct MovePlan {
    Operation operation{};
    int sign = 0; // -1 towards 0, +1 towards the range, 0: nothing to do
    uint16_t remainder = 0;
    uint16_t chunk = 0;
    int64_t repeats = 0;

    bool empty() const { return sign == 0; }
    int64_t commandCount() const { return empty() ? 0 : (remainder ? 1 : 0) + repeats; }
    // The counts of every command in order (only for short plans).
    std::vector<uint16_t> counts() const;
};

// Chunk size: 7 x speed for X and Y, 10 x speed for Z.
int32_t chunkSize(Axis axis, uint8_t speed);
// Nothing for a target outside 0..range, at the position, or a speed of 0.
MovePlan planMove(Axis axis, int64_t target, const StageState &state);

// Jog ramp: counts moved by tick h (0 for the first tick) of a held button.
int32_t jogStep(int64_t tick, int32_t objectiveIndex, uint8_t speed);
// The jog target one step from the position, kept inside 0..range.
int64_t jogTarget(Axis axis, bool towardsRange, int32_t step, const StageState &state);

// Objective change to index k (1..5); nullopt for k out of range or equal.
std::optional<Command> objectiveCommand(int32_t k, int32_t current);
// The nosepiece turns the short way round, 1500 ms per position.
int objectiveWaitMs(int32_t k, int32_t current);

// Light level v; nullopt when v does not fit the command.
std::optional<Command> lightCommand(int64_t level);

// Display texts of the controller window.
std::string formatXY(int32_t counts);           // "%5.4f" um
std::string formatZ(int32_t counts);            // "%5.5f" um
std::string formatMagnification(int32_t index); // "%5.0f"
std::string formatLight(int32_t level);         // "%5.0f"

} // namespace stagepilot
