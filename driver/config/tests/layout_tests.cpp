/*
 * Pins down the byte layouts kept in the driver key: frame entries, register tables and the fixed
 * blocks. Most tests build bytes by hand or with an encoder, parse them, and compare the fields,
 * so a change to an offset, a limit or a status shows up here. Refused input is expected to leave
 * the caller's output as it was, which several tests check with a marker value set beforehand. The
 * frame rate tests join two steps: an interval becomes an index, and the index then picks a group
 * of records from a table.
 */
#include "nivcam/config/blocks.h"
#include "nivcam/config/frame_entry.h"

#include <gtest/gtest.h>

using namespace nivcam;

namespace {
// Builds a frame entry: one code byte, width and height as little-endian words, then the register
// table. The default table is one chip record, address 0xB3CC with value 0x20, followed by five
// zero bytes that form the end record.
Bytes entry(uint8_t code, uint16_t w, uint16_t h, Bytes table = {0xCC, 0xB3, 0x20, 0x00, 0xCC, 0, 0, 0, 0, 0})
{
    Bytes b = {code};
    appendLe16(b, w);
    appendLe16(b, h);
    b.insert(b.end(), table.begin(), table.end());
    return b;
}
} // namespace

// The fourcc and highSpeed fields are compared only when the expected parse succeeds; refused
// cases fill them with 0 and false.
struct EntryCase {
    const char *name;
    Bytes data;
    NTSTATUS status;
    uint32_t fourcc;
    bool highSpeed;
};

class FrameEntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FrameEntryTable, Parses)
{
    FrameEntry e;
    // A marker that no case in the table uses as its width, so a refused entry that still wrote to
    // the output is noticed.
    e.width = 1234;
    NTSTATUS s = ParseFrameEntry(GetParam().data, e);
    EXPECT_EQ(s, GetParam().status) << statusName(s);
    if (NT_SUCCESS(s)) {
        EXPECT_EQ(e.fourcc, GetParam().fourcc);
        EXPECT_EQ(e.highSpeed, GetParam().highSpeed);
    } else {
        EXPECT_EQ(e.width, 1234) << "a refused entry changed the output";
    }
}

// The top three bits of the code byte choose the format, the next bit means high speed, and the
// low four bits are ignored. So 0x30 is format 1 (MJPG) at high speed, 0x2F is the same format
// without it, and 0xE0 is format 7, any. Formats 4 to 6 are refused. Width may reach 3000 and
// height must be strictly smaller than width. The header is five bytes: four are a length error,
// while five with no table are a valid entry with no registers.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FrameEntryTable,
    ::testing::Values(EntryCase{"Yuy2Full", entry(0x00, 640, 480), STATUS_SUCCESS, FOURCC_YUY2, false},
                      EntryCase{"MjpgHigh", entry(0x30, 640, 480), STATUS_SUCCESS, FOURCC_MJPG, true},
                      EntryCase{"V000", entry(0x40, 640, 480), STATUS_SUCCESS, FOURCC_V000, false},
                      EntryCase{"V001", entry(0x70, 640, 480), STATUS_SUCCESS, FOURCC_V001, true},
                      EntryCase{"AnyFormat", entry(0xE0, 640, 480), STATUS_SUCCESS, FOURCC_ANY, false},
                      EntryCase{"LowBitsIgnored", entry(0x2F, 640, 480), STATUS_SUCCESS, FOURCC_MJPG, false},
                      EntryCase{"Format4Invalid", entry(0x80, 640, 480), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"Format5Invalid", entry(0xA0, 640, 480), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"Format6Invalid", entry(0xC0, 640, 480), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"Width3000", entry(0x00, 3000, 2000), STATUS_SUCCESS, FOURCC_YUY2, false},
                      EntryCase{"Width3001", entry(0x00, 3001, 2000), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"HeightEqualsWidth", entry(0x00, 480, 480), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"HeightAboveWidth", entry(0x00, 480, 640), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"ZeroSize", entry(0x00, 0, 0), STATUS_INVALID_PARAMETER, 0, false},
                      EntryCase{"HeaderOnly", entry(0x00, 640, 480, {}), STATUS_SUCCESS, FOURCC_YUY2, false},
                      EntryCase{"ShortHeader", Bytes{0x00, 0x80, 0x02, 0xE0}, STATUS_INFO_LENGTH_MISMATCH, 0, false},
                      EntryCase{"Empty", Bytes{}, STATUS_INFO_LENGTH_MISMATCH, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RegisterTable, StopsAtEndRecordAndAtDataEnd)
{
    // Two records, an end record, then garbage that must not be read.
    Bytes data = {0x00, 0xB3, 0x20, 0x00, 0xCC, 0x0D, 0x00, 0x01, 0x00, 0xAA, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0xCC};
    // Each record is five bytes: address and value as little-endian words, then the kind. 0D 00 01
    // 00 AA is therefore sensor register 0x000D set to 1. The third record has kind 0 and ends the
    // table.
    RegisterTable t = ParseRegisterTable(data);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], (RegisterRecord{0xB300, 0x20, kRegisterChip}));
    EXPECT_EQ(t[1], (RegisterRecord{0x000D, 0x0001, kRegisterSensor}));

    // No end record, and a partial one at the end: it reads as zeros.
    Bytes open = {0x10, 0x00, 0x00, 0x00, 0xDD, 0x01, 0x02, 0x03};
    // Eight bytes hold one whole record and three bytes of a second. The missing kind byte counts
    // as 0, the end marker, so only the delay of 16 is returned.
    t = ParseRegisterTable(open);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (RegisterRecord{16, 0, kRegisterDelay}));
    EXPECT_TRUE(ParseRegisterTable({}).empty());
}

TEST(RegisterTable, EncodeRoundTrips)
{
    // The last record has kind 0x77, which has no named constant here; unknown kinds must survive
    // encoding and parsing unchanged.
    RegisterTable t = {{0xB300, 0x20, kRegisterChip}, {5, 0, kRegisterDelay}, {3, 0, kRegisterGroup}, {1, 2, 0x77}};
    EXPECT_EQ(ParseRegisterTable(EncodeRegisterTable(t)), t);
    FrameEntry e{"x", true, FOURCC_MJPG, 800, 600, t};
    FrameEntry back;
    ASSERT_EQ(ParseFrameEntry(EncodeFrameEntry(e), back), STATUS_SUCCESS);
    EXPECT_EQ(back.fourcc, FOURCC_MJPG);
    EXPECT_TRUE(back.highSpeed);
    EXPECT_EQ(back.registers, t);
}

TEST(FrameRate, IndexBoundaries)
{
    // Intervals are in units of 100 ns, so 333'333 is 30 fps and 400'000 is 25 fps. The pairs one
    // unit apart fix the edges: 333'333 still gives index 8 and 333'334 gives 7. Anything longer
    // than 2'000'000, slower than 5 fps, falls to index 0.
    const std::pair<uint64_t, int> cases[] = {
        {166'666, 8}, {333'333, 8}, {333'334, 7}, {400'000, 7}, {500'000, 6}, {666'667, 5}, {666'668, 4},
        {800'000, 4}, {1'000'000, 3}, {1'333'333, 2}, {2'000'000, 1}, {2'000'001, 0}, {10'000'000, 0}};
    for (auto [t, index] : cases)
        EXPECT_EQ(FrameRateIndex(t), index) << t;
}

TEST(FrameRate, NearestGroupFirstOnTies)
{
    // A group header is a group record whose address is a rate index and whose value is 0. The
    // records after it, up to the next header, belong to that group.
    RegisterTable t = {{2, 0, kRegisterGroup}, {0xB105, 4, kRegisterChip},
                       {5, 0, kRegisterGroup}, {0xB105, 2, kRegisterChip}, {10, 0, kRegisterDelay},
                       {8, 0, kRegisterGroup}, {0xB105, 1, kRegisterChip}};
    RegisterTable g;
    // 12.5 fps is index 4: header 5 is nearer than 2.
    ASSERT_EQ(SelectRateGroup(t, FrameRateIndex(800'000), g), STATUS_SUCCESS);
    // Index 4 is 1 away from header 5 and 2 away from header 2. The result leaves out the header
    // itself but keeps the delay, in table order.
    EXPECT_EQ(g, (RegisterTable{{0xB105, 2, kRegisterChip}, {10, 0, kRegisterDelay}}));
    // Index 5 is 3 from both headers 2 and 8: the first wins.
    RegisterTable tie = {{2, 0, kRegisterGroup}, {1, 1, kRegisterChip}, {8, 0, kRegisterGroup}, {2, 2, kRegisterChip}};
    ASSERT_EQ(SelectRateGroup(tie, 5, g), STATUS_SUCCESS);
    EXPECT_EQ(g, (RegisterTable{{1, 1, kRegisterChip}}));
    // A 0xEE record with a non-zero value is not a header.
    RegisterTable notHeader = {{3, 1, kRegisterGroup}, {1, 1, kRegisterChip}};
    // With no valid header there is no group to choose, so the call fails, just as it does for an
    // empty table.
    EXPECT_EQ(SelectRateGroup(notHeader, 3, g), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(SelectRateGroup({}, 3, g), STATUS_INVALID_PARAMETER);
}

TEST(Blocks, GpioAndFifoNeedTheirWholeLayout)
{
    GpioBlock g;
    // A marker that differs from the encoded interval of 50, used below to show that a short block
    // changes nothing.
    g.pollInterval = 500;
    Bytes b = EncodeGpioBlock({2, 50, 1, 0});
    ASSERT_EQ(b.size(), GpioBlock::kSize);
    GpioBlock out;
    ASSERT_EQ(ParseGpioBlock(b, out), STATUS_SUCCESS);
    EXPECT_TRUE(out.enabled());
    EXPECT_EQ(out.pollInterval, 50u);
    // Tries each shorter length from empty to one byte below the full size, because a block must
    // not be accepted in part.
    for (size_t n = 0; n < GpioBlock::kSize; ++n) {
        GpioBlock keep = g;
        EXPECT_EQ(ParseGpioBlock(std::span(b).first(n), keep), STATUS_INFO_LENGTH_MISMATCH) << n;
        EXPECT_EQ(keep.pollInterval, 500u);
    }

    FifoBlock f;
    f.raiseStep = 8;
    f.lowerStep = 4;
    f.dropStep = 1;
    Bytes fb = EncodeFifoBlock(f);
    ASSERT_EQ(fb.size(), FifoBlock::kSize);
    EXPECT_EQ(loadLe16(fb.data() + 12), 8); // raise step at offset 12
    EXPECT_EQ(loadLe16(fb.data() + 14), 4); // lower at 14
    EXPECT_EQ(loadLe16(fb.data() + 16), 1); // drop at 16
    FifoBlock fo;
    // The drop step fills bytes 16 and 17, so a cut at 17 bytes splits it in half.
    EXPECT_EQ(ParseFifoBlock(std::span(fb).first(17), fo), STATUS_INFO_LENGTH_MISMATCH);
    ASSERT_EQ(ParseFifoBlock(fb, fo), STATUS_SUCCESS);
    EXPECT_EQ(fo.raiseStep, 8);
}

TEST(Blocks, PropertyRecord)
{
    // In order: step, current, minimum, maximum, default and flags. Six 32-bit fields give the 24
    // bytes expected below.
    PropertyRecord r{1, 0, -64, 64, 0, 2};
    Bytes b = EncodePropertyRecord(r);
    ASSERT_EQ(b.size(), 24u);
    PropertyRecord back;
    ASSERT_EQ(ParsePropertyRecord(b, back), STATUS_SUCCESS);
    EXPECT_EQ(back, r);
    EXPECT_EQ(ParsePropertyRecord(std::span(b).first(23), back), STATUS_INFO_LENGTH_MISMATCH);
    PropertyRecord upside{1, 0, 10, 5, 7, 0};
    EXPECT_EQ(ParsePropertyRecord(EncodePropertyRecord(upside), back), STATUS_INVALID_PARAMETER);
}

TEST(Blocks, AeParametersTakeWhatIsThere)
{
    AeParameters p;
    EXPECT_EQ(ParseAeParameters(Bytes{100}, p), STATUS_INFO_LENGTH_MISMATCH);
    // Target and tolerance are the least a block may hold. Fields beyond the data keep their
    // defaults, so older or shorter blocks stay usable.
    ASSERT_EQ(ParseAeParameters(Bytes{90, 5}, p), STATUS_SUCCESS);
    EXPECT_EQ(p.target, 90);
    EXPECT_EQ(p.tolerance, 5);
    EXPECT_EQ(p.maxGainIndex, AeParameters{}.maxGainIndex);
    Bytes full = EncodeAeParameters({120, 8, 1, 9, 2, 800, 3, 10});
    full.resize(40, 0xFF); // longer than the layout: cut at 32
    ASSERT_EQ(ParseAeParameters(full, p), STATUS_SUCCESS);
    EXPECT_EQ(p.maxExposure, 800);
    // Minimum gain index 9 with maximum 1 is refused even though the length is right.
    EXPECT_EQ(ParseAeParameters(EncodeAeParameters({120, 8, 9, 1, 2, 800, 3, 10}), p), STATUS_INVALID_PARAMETER);
}

TEST(Blocks, GainTableBoundsAndOrder)
{
    SensorGainTable t;
    EXPECT_EQ(ParseSensorGainTable(Bytes{}, t), STATUS_INFO_LENGTH_MISMATCH);
    // The first byte counts the gains and each gain is a little-endian word. A count of 3 needs
    // seven bytes, but only five are here.
    EXPECT_EQ(ParseSensorGainTable(Bytes{3, 16, 0, 20, 0}, t), STATUS_INFO_LENGTH_MISMATCH); // count says 3
    // A count above the limit of 18 is refused as invalid before the length is looked at;
    // otherwise this single byte would give a length mismatch.
    EXPECT_EQ(ParseSensorGainTable(Bytes{19}, t), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ParseSensorGainTable(Bytes{2, 20, 0, 16, 0}, t), STATUS_INVALID_PARAMETER); // descending
    ASSERT_EQ(ParseSensorGainTable(Bytes{2, 16, 0, 32, 0}, t), STATUS_SUCCESS);
    EXPECT_EQ(t.gains, (std::vector<uint16_t>{16, 32}));
}

TEST(Blocks, SharpnessDefaults)
{
    EXPECT_EQ(DefaultSharpnessCurve(0), (SharpnessCurve{32, 25, 19, 12, 6, 6, 11, 17, 22, 27}));
    EXPECT_EQ(DefaultSharpnessCurve(1), (SharpnessCurve{38, 29, 21, 13, 6, 6, 12, 17, 22, 26}));
    EXPECT_EQ(DefaultSharpnessCurve(2), (SharpnessCurve{33, 25, 18, 11, 5, 5, 9, 13, 16, 20}));
    SharpnessCurve c = DefaultSharpnessCurve(0);
    // A curve has ten points, so nine bytes are refused and the default curve already in c stays.
    EXPECT_EQ(ParseSharpnessCurve(Bytes(9, 1), c), STATUS_INFO_LENGTH_MISMATCH);
    EXPECT_EQ(c[0], 32);
}
