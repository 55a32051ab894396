#pragma once
// The microscope's 4-byte commands. Every command starts with 0xC8; a query
// carries 0x47 0xCC and a query code, an action an operation code and a
// 16-bit big-endian value.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace stagepilot {

using Command = std::array<uint8_t, 4>;

inline constexpr uint8_t kCommandLead = 0xC8;

enum class Query : uint8_t {
    Contact = 0xA0,  // answered by "RQST"
    Ranges = 0xC0,   // "RANG"
    Speeds = 0xC2,   // "SPED"
    State = 0xC1,    // "STAT"
    Initial = 0xC9,  // "INIT"
    Release = 0xAA,  // "RETN", sent before closing
};

enum class Operation : uint8_t {
    XTowardsZero = 0x82,
    XTowardsRange = 0x83,
    YTowardsZero = 0x84,
    YTowardsRange = 0x44,
    ZTowardsZero = 0x12,
    ZTowardsRange = 0x22,
    ObjectiveLower = 0x14,
    ObjectiveHigher = 0x24,
    SetLight = 0x31,
    FindFocus = 0x13,
    FocusTracking = 0x23,
};

Command queryCommand(Query query);
// nullopt when the value does not fit the command's 16 bits.
std::optional<Command> actionCommand(Operation operation, int64_t value);

// What a byte sequence is, for the simulated microscope and for logs.
struct DecodedCommand {
    bool isQuery = false;
    Query query{};
    Operation operation{};
    uint16_t value = 0;
};
// nullopt for bytes that are no known command.
std::optional<DecodedCommand> decodeCommand(const Command &bytes);

// The reply tag a query waits for ("RQST" for Contact, ...).
std::string_view expectedReply(Query query);

} // namespace stagepilot
