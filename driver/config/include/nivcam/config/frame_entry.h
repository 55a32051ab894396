#pragma once
// Frame entries and register tables: the binary values of a sensor's
// subtree that say how to program the chip and sensor for one frame size.
//
// Frame entry (little-endian):
//   0  1  format code: bits 7..5 transfer format (0 YUY2, 1 MJPG, 2 V000,
//         3 V001, 7 any; 4..6 invalid); bit 4: entry is for a high-speed link
//   1  2  width
//   3  2  height
//   5  .. register table
// Register table: 5-byte records {address u16, value u16, kind u8}, ended by
// a record of kind 0 (or by the end of the data, which reads as zeros).

#include "nivcam/common/bytes.h"
#include "nivcam/common/status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nivcam {

enum RegisterKind : uint8_t {
    kRegisterEnd = 0x00,
    kRegisterSensor = 0xAA, // 16-bit sensor register write
    kRegisterChip = 0xCC,   // chip register write (low byte)
    kRegisterDelay = 0xDD,  // address = milliseconds
    kRegisterGroup = 0xEE,  // frame-rate group header: address = index, value 0
};

struct RegisterRecord {
    uint16_t address = 0;
    uint16_t value = 0;
    uint8_t kind = 0;
    friend bool operator==(const RegisterRecord &, const RegisterRecord &) = default;
};
using RegisterTable = std::vector<RegisterRecord>; // without the end record

inline constexpr size_t kRegisterRecordSize = 5;
inline constexpr size_t kFrameEntryHeaderSize = 5;
inline constexpr size_t kFrameEntryMinSize = 10; // smaller binary values are not entries
inline constexpr uint16_t kFrameEntryMaxWidth = 3000;

// Reads records up to the end record. A trailing partial record is
// zero-padded, which makes it an end record, so the walk never passes the
// data.
RegisterTable ParseRegisterTable(std::span<const uint8_t> data);
Bytes EncodeRegisterTable(const RegisterTable &table); // with the end record

struct FrameEntry {
    std::string name; // registry value name
    bool highSpeed = false;
    uint32_t fourcc = 0; // FOURCC_ANY for "any"
    uint16_t width = 0;
    uint16_t height = 0;
    RegisterTable registers;
};

// STATUS_INFO_LENGTH_MISMATCH for data shorter than an entry header;
// STATUS_INVALID_PARAMETER for a format code of 4..6 or a size outside
// height < width <= 3000.
NTSTATUS ParseFrameEntry(std::span<const uint8_t> data, FrameEntry &out);
Bytes EncodeFrameEntry(const FrameEntry &entry);
// The format bits for a transfer FOURCC; -1 when none.
int FrameFormatCode(uint32_t fourcc);

// Frame-rate index of an average time per frame (100-ns units), 0..8.
int FrameRateIndex(uint64_t averageTimePerFrame);
// The records of the group whose header index is nearest to `rateIndex`
// (the first on ties), up to the next header. STATUS_INVALID_PARAMETER when
// the table has no group header.
NTSTATUS SelectRateGroup(const RegisterTable &table, int rateIndex, RegisterTable &group);

} // namespace nivcam
