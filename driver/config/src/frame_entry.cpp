/*
 * Reads and writes sensor frame entries and their register tables, and picks the part of a table
 * that suits a frame rate. An entry is one code byte, a 16-bit width and height, and then a table
 * of fixed-size records closed by an end record. Inside a table, header records split the
 * registers into groups, and SelectRateGroup copies out the group whose index lies nearest to the
 * wanted one.
 */
#include "nivcam/config/frame_entry.h"

#include <cstdlib>

namespace nivcam {

RegisterTable ParseRegisterTable(std::span<const uint8_t> data)
{
    RegisterTable table;
    // A partial record at the end of the data is ignored, and a missing end record is no error.
    for (size_t off = 0; off + kRegisterRecordSize <= data.size(); off += kRegisterRecordSize) {
        const uint8_t *p = data.data() + off;
        RegisterRecord r{loadLe16(p), loadLe16(p + 2), p[4]};
        if (r.kind == kRegisterEnd)
            break;
        table.push_back(r);
    }
    return table;
}

Bytes EncodeRegisterTable(const RegisterTable &table)
{
    Bytes out;
    for (const RegisterRecord &r : table) {
        appendLe16(out, r.address);
        appendLe16(out, r.value);
        out.push_back(r.kind);
    }
    out.insert(out.end(), kRegisterRecordSize, 0);
    return out;
}

namespace {
constexpr uint32_t kFormatByCode[8] = {FOURCC_YUY2, FOURCC_MJPG, FOURCC_V000, FOURCC_V001, 0, 0, 0, FOURCC_ANY};
}

int FrameFormatCode(uint32_t fourcc)
{
    for (int i = 0; i < 8; ++i)
        if (kFormatByCode[i] != 0 && kFormatByCode[i] == fourcc)
            return i;
    return -1;
}

NTSTATUS ParseFrameEntry(std::span<const uint8_t> data, FrameEntry &out)
{
    if (data.size() < kFrameEntryHeaderSize)
        return STATUS_INFO_LENGTH_MISMATCH;
    uint8_t code = data[0];
    // The top three bits of the code select the format and bit 4 is the speed flag: 0x30 gives
    // index 1, MJPG, with highSpeed set. Indexes 4 to 6 have no format and are refused.
    uint32_t fourcc = kFormatByCode[code >> 5];
    if (fourcc == 0)
        return STATUS_INVALID_PARAMETER;
    uint16_t width = loadLe16(data.data() + 1);
    uint16_t height = loadLe16(data.data() + 3);
    if (!(height < width && width <= kFrameEntryMaxWidth))
        return STATUS_INVALID_PARAMETER;
    out.highSpeed = (code & 0x10) != 0;
    out.fourcc = fourcc;
    out.width = width;
    out.height = height;
    out.registers = ParseRegisterTable(data.subspan(kFrameEntryHeaderSize));
    return STATUS_SUCCESS;
}

Bytes EncodeFrameEntry(const FrameEntry &e)
{
    int code = FrameFormatCode(e.fourcc);
    Bytes out;
    // A format without a code of its own is written as 7, the index of FOURCC_ANY.
    out.push_back(static_cast<uint8_t>((code < 0 ? 7 : code) << 5 | (e.highSpeed ? 0x10 : 0)));
    appendLe16(out, e.width);
    appendLe16(out, e.height);
    Bytes table = EncodeRegisterTable(e.registers);
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

int FrameRateIndex(uint64_t t)
{
    static constexpr uint64_t kLimits[] = {333'333, 400'000, 500'000, 666'667,
                                           800'000, 1'000'000, 1'333'333, 2'000'000};
    // The first limit not below t decides: 333333 gives 8, 450000 gives 6 (third limit), and
    // anything above 2000000 gives 0.
    for (int i = 0; i < 8; ++i)
        if (t <= kLimits[i])
            return 8 - i;
    return 0;
}

namespace {
bool isHeader(const RegisterRecord &r) { return r.kind == kRegisterGroup && r.value == 0; }
} // namespace

NTSTATUS SelectRateGroup(const RegisterTable &table, int rateIndex, RegisterTable &group)
{
    size_t best = table.size();
    int bestDistance = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!isHeader(table[i]))
            continue;
        int d = std::abs(int(table[i].address) - rateIndex);
        // The strict comparison keeps the earlier header on a tie: with headers 8 and 4 in that
        // order, rate index 6 selects 8.
        if (best == table.size() || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best == table.size())
        return STATUS_INVALID_PARAMETER;
    // The group must not be the same object as the table, because it is emptied before the records
    // are copied. Records ahead of the first header belong to no group and are never returned.
    group.clear();
    for (size_t i = best + 1; i < table.size() && !isHeader(table[i]); ++i)
        group.push_back(table[i]);
    return STATUS_SUCCESS;
}

} // namespace nivcam
