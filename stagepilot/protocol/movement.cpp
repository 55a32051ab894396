/*
 * Works out the commands for a wanted position, objective or light level, and the texts that show
 * them. A held jog button goes through three steps: jogStep gives the distance for the tick,
 * jogTarget turns it into a position inside the range, and planMove splits the way there into
 * commands. Positions are handled in 64 bits so that sums and differences of 32-bit counts cannot
 * overflow.
 */
#include "protocol/movement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace stagepilot {

namespace {

Operation moveOperation(Axis axis, bool towardsRange)
{
    switch (axis) {
    case Axis::X: return towardsRange ? Operation::XTowardsRange : Operation::XTowardsZero;
    case Axis::Y: return towardsRange ? Operation::YTowardsRange : Operation::YTowardsZero;
    case Axis::Z: return towardsRange ? Operation::ZTowardsRange : Operation::ZTowardsZero;
    }
    return Operation::XTowardsZero;
}

std::string format(const char *fmt, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

} // namespace

std::vector<uint16_t> MovePlan::counts() const
{
    std::vector<uint16_t> out;
    if (empty())
        return out;
    if (remainder)
        out.push_back(remainder);
    // One element per command, so the vector grows with the distance.
    out.insert(out.end(), static_cast<size_t>(repeats), chunk);
    return out;
}

int32_t chunkSize(Axis axis, uint8_t speed)
{
    return (axis == Axis::Z ? 10 : 7) * static_cast<int32_t>(speed);
}

MovePlan planMove(Axis axis, int64_t target, const StageState &state)
{
    MovePlan plan;
    const int64_t position = state.position(axis);
    const int64_t c = chunkSize(axis, state.speed(axis));
    // A chunk of 0 means the speed is 0, as it is before a SPED reply; it must be caught here
    // because d is divided by c below.
    if (target > state.range(axis) || target < 0 || c == 0)
        return plan;
    const int64_t d = std::llabs(target - position);
    if (d == 0)
        return plan;
    const bool towardsRange = target > position;
    plan.operation = moveOperation(axis, towardsRange);
    plan.sign = towardsRange ? 1 : -1;
    // With X at 100, speed 10 and target 250, c is 70 and d is 150: one move of 10, then two of
    // 70. The largest chunk, 10 x 255, fits 16 bits.
    plan.remainder = static_cast<uint16_t>(d % c);
    plan.chunk = static_cast<uint16_t>(c);
    plan.repeats = d / c;
    return plan;
}

int32_t jogStep(int64_t tick, int32_t objectiveIndex, uint8_t speed)
{
    // An index the microscope has not reported sensibly ramps as the
    // lowest objective rather than turning the ramp negative.
    const int64_t index = std::clamp<int64_t>(objectiveIndex, 1, 5);
    // Higher objectives ramp more slowly. Tick 3 at index 2 gives 5 * 3 * 6 + 1 = 91, which speed
    // 10 caps at 70; tick 0 gives 1. The cap never exceeds an axis's chunk, so a step fits in one
    // command.
    const int64_t ramp = 5 * std::max<int64_t>(tick, 0) * (8 - index) + 1;
    const int64_t cap = 7 * static_cast<int64_t>(speed);
    return static_cast<int32_t>(std::min(cap, ramp));
}

int64_t jogTarget(Axis axis, bool towardsRange, int32_t step, const StageState &state)
{
    const int64_t position = state.position(axis);
    if (towardsRange)
        return std::min<int64_t>(position + step, state.range(axis));
    return std::max<int64_t>(position - step, 0);
}

std::optional<Command> objectiveCommand(int32_t k, int32_t current)
{
    if (k < 1 || k > 5 || k == current)
        return std::nullopt;
    return actionCommand(k < current ? Operation::ObjectiveLower : Operation::ObjectiveHigher, k);
}

int objectiveWaitMs(int32_t k, int32_t current)
{
    if (k < 1 || k > 5 || k == current)
        return 0;
    const int64_t steps = std::llabs(static_cast<int64_t>(k) - current);
    // From 1 to 5 is four steps one way but one the other, so the wait is 1500 ms. The clamp turns
    // a negative count, from a current index far out of range, into no wait.
    return static_cast<int>(1500 * std::clamp<int64_t>(std::min<int64_t>(steps, 5 - steps), 0, 4));
}

std::optional<Command> lightCommand(int64_t level)
{
    return actionCommand(Operation::SetLight, level);
}

// The decimals are just enough to show a single count exactly: 0.3125 here, 0.03125 for Z.
std::string formatXY(int32_t counts) { return format("%5.4f", counts * kXYMicronsPerCount); }
std::string formatZ(int32_t counts) { return format("%5.5f", counts * kZMicronsPerCount); }
std::string formatMagnification(int32_t index) { return format("%5.0f", magnification(index)); }
std::string formatLight(int32_t level) { return format("%5.0f", static_cast<double>(level)); }

} // namespace stagepilot
