/*
 * Keeps the last known microscope state and updates it from parsed replies. apply() picks the
 * fields to overwrite by the frame's tag, while the movement side adjusts positions through
 * setPosition and addToPosition; whichever writes last wins. StageController's methods take the
 * mutex, but StageState's own accessors do not, so they are meant for a snapshot or for use under
 * the lock.
 */
#include "protocol/stage_controller.h"

namespace stagepilot {

int32_t StageState::position(Axis axis) const
{
    return axis == Axis::X ? x : axis == Axis::Y ? y : z;
}

int32_t StageState::range(Axis axis) const
{
    return axis == Axis::X ? xRange : axis == Axis::Y ? yRange : zRange;
}

uint8_t StageState::speed(Axis axis) const
{
    return axis == Axis::X ? xSpeed : axis == Axis::Y ? ySpeed : zSpeed;
}

namespace {

// The reference points into the shared state, so use it only while the lock is held.
int32_t &positionRef(StageState &s, Axis axis)
{
    return axis == Axis::X ? s.x : axis == Axis::Y ? s.y : s.z;
}

// Stops at the shorter of the two: surplus values are ignored, and missing ones leave the old
// elements in place.
template <size_t N>
void copyValues(std::array<int32_t, N> &to, const std::vector<int32_t> &from, size_t first = 0)
{
    for (size_t i = 0; i < N && first + i < from.size(); ++i)
        to[i] = from[first + i];
}

} // namespace

void StageController::apply(const ReplyFrame &frame)
{
    const auto &v = frame.values;
    // Held for the whole frame, so a snapshot never sees a STAT reply half applied.
    std::lock_guard lock(mutex_);
    StageState &s = state_;
    // The parser only hands out frames with the values each tag needs.
    switch (frame.tag) {
    // These two carry no state; their arrival is the whole message.
    case ReplyTag::RQST:
    case ReplyTag::RETN:
        break;
    case ReplyTag::RANG:
        s.xRange = v[0];
        s.yRange = v[1];
        s.zRange = v[2];
        s.extraRanges = {v[3], v[4]};
        break;
    case ReplyTag::STAT:
        s.x = v[0];
        s.y = v[1];
        s.z = v[2];
        s.objective = v[3];
        s.light = v[4];
        break;
    case ReplyTag::SPED: {
        // Single bytes of the frame: the tag is at 0, value k at 4k.
        const auto byte = [&frame](size_t offset) {
            return static_cast<uint8_t>(frame.bytes[offset]);
        };
        // Offset 6 is the third byte of the first value, so a first value of 0x00010A00 gives an X
        // speed of 10 and a first extra speed of 1. The parser's minimum of five values for SPED
        // makes the frame 24 bytes long, which keeps these offsets in bounds.
        s.xSpeed = byte(6);
        s.ySpeed = byte(10);
        s.zSpeed = byte(14);
        s.extraSpeeds = {byte(5), byte(9), byte(13), byte(17), byte(18)};
        s.focusOffset = v[4];
        break;
    }
    case ReplyTag::INIT:
        copyValues(s.initial, v);
        break;
    case ReplyTag::AFXX:
        copyValues(s.focusResults, v);
        break;
    case ReplyTag::ZDEP:
        copyValues(s.depths, v);
        break;
    case ReplyTag::XYV:
        s.x = v[0];
        s.y = v[1];
        break;
    case ReplyTag::XVa:
        s.x = v[0];
        break;
    case ReplyTag::YVa:
        s.y = v[0];
        break;
    case ReplyTag::ZVa:
    case ReplyTag::ZAF:
        s.z = v[0];
        break;
    case ReplyTag::LUM:
        s.light = v[0];
        break;
    case ReplyTag::Obj:
        s.objective = v[0];
        break;
    case ReplyTag::ROF:
        s.focusOffset = v[0];
        break;
    }
}

// Take one snapshot when several fields must belong together; separate position() calls can
// straddle a reply.
StageState StageController::snapshot() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

int32_t StageController::position(Axis axis) const
{
    std::lock_guard lock(mutex_);
    return state_.position(axis);
}

void StageController::setPosition(Axis axis, int32_t value)
{
    std::lock_guard lock(mutex_);
    positionRef(state_, axis) = value;
}

// Reads and writes under one lock. Calling position() and then setPosition() instead could
// overwrite a reply that arrives in between.
int32_t StageController::addToPosition(Axis axis, int32_t delta)
{
    std::lock_guard lock(mutex_);
    int32_t &p = positionRef(state_, axis);
    // Summed in 64 bits because signed 32-bit overflow is undefined.
    p = static_cast<int32_t>(static_cast<int64_t>(p) + delta);
    return p;
}

void StageController::reset(const StageState &state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
}

int magnification(int32_t objectiveIndex)
{
    static constexpr int kMagnification[] = {5, 10, 20, 50, 100};
    // Also covers the initial objective of 0, before a reply has set it.
    if (objectiveIndex < 1 || objectiveIndex > 5)
        return 0;
    return kMagnification[objectiveIndex - 1];
}

} // namespace stagepilot
