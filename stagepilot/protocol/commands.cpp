/*
 * Converts between typed queries or actions and the four bytes sent to the microscope. Two
 * builders encode, and decodeCommand goes the other way by searching the tables of known codes. A
 * query's reply tag comes from a plain switch. The functions keep no state between calls.
 */
#include "protocol/commands.h"

namespace stagepilot {

namespace {

constexpr uint8_t kQueryByte1 = 0x47;
constexpr uint8_t kQueryByte2 = 0xCC;

// decodeCommand accepts just the codes in these two tables, so a new enumerator must be added here
// too or its commands decode to nullopt.
constexpr Query kQueries[] = {Query::Contact, Query::Ranges, Query::Speeds,
                              Query::State, Query::Initial, Query::Release};
constexpr Operation kOperations[] = {
    Operation::XTowardsZero, Operation::XTowardsRange, Operation::YTowardsZero,
    Operation::YTowardsRange, Operation::ZTowardsZero, Operation::ZTowardsRange,
    Operation::ObjectiveLower, Operation::ObjectiveHigher, Operation::SetLight,
    Operation::FindFocus, Operation::FocusTracking,
};

} // namespace

Command queryCommand(Query query)
{
    return {kCommandLead, kQueryByte1, kQueryByte2, static_cast<uint8_t>(query)};
}

std::optional<Command> actionCommand(Operation operation, int64_t value)
{
    // Checked before the narrowing casts, which would turn 65536 into 0. A SetLight of 300 becomes
    // C8 31 01 2C.
    if (value < 0 || value > 0xFFFF)
        return std::nullopt;
    return Command{kCommandLead, static_cast<uint8_t>(operation),
                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

std::optional<DecodedCommand> decodeCommand(const Command &bytes)
{
    if (bytes[0] != kCommandLead)
        return std::nullopt;
    DecodedCommand out;
    if (bytes[1] == kQueryByte1 && bytes[2] == kQueryByte2) {
        for (Query q : kQueries) {
            if (static_cast<uint8_t>(q) == bytes[3]) {
                out.isQuery = true;
                out.query = q;
                return out;
            }
        }
        // 0x47 is no operation code, so an unknown query code cannot be an action either.
        return std::nullopt;
    }
    for (Operation op : kOperations) {
        if (static_cast<uint8_t>(op) == bytes[1]) {
            out.operation = op;
            out.value = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
            return out;
        }
    }
    return std::nullopt;
}

std::string_view expectedReply(Query query)
{
    switch (query) {
    case Query::Contact: return "RQST";
    case Query::Ranges: return "RANG";
    case Query::Speeds: return "SPED";
    case Query::State: return "STAT";
    case Query::Initial: return "INIT";
    case Query::Release: return "RETN";
    }
    return {};
}

} // namespace stagepilot
