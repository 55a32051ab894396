/*
 * Pins down the microscope's wire protocol and the arithmetic built on it. Commands are encoded to
 * four bytes and decoded again. Replies are built with encodeReply, fed to a ReplyParser, and the
 * resulting frames are applied to a StageController whose snapshot is compared. The movement tests
 * then take a StageState by hand and check how a target becomes a series of bounded commands, and
 * how holding a jog key sets the step. The parser keeps unfinished bytes and counters between
 * feeds, so tests that need counts from zero create a new one.
 */
#include "protocol/commands.h"
#include "protocol/movement.h"
#include "protocol/reply_parser.h"
#include "protocol/stage_controller.h"

#include <gtest/gtest.h>

using namespace stagepilot;

namespace {

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, which a
// plain string literal would end at.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// The caller owns the parser, so bytes of an unfinished frame and the statistics carry over from
// one call to the next.
std::vector<ReplyFrame> parseAll(const std::string &stream, ReplyParser &parser)
{
    std::vector<ReplyFrame> out;
    parser.feed(stream, out);
    return out;
}

} // namespace

// ---- commands -------------------------------------------------------------

struct QueryCase {
    Query query;
    uint8_t code;
    const char *reply;
};

// A query is the fixed prefix C8 47 CC followed by one code byte; the same four bytes must decode
// back to the same query.
TEST(Commands, EveryQueryEncodesAndNamesItsReply)
{
    const QueryCase cases[] = {
        {Query::Contact, 0xA0, "RQST"}, {Query::Ranges, 0xC0, "RANG"},
        {Query::Speeds, 0xC2, "SPED"},  {Query::State, 0xC1, "STAT"},
        {Query::Initial, 0xC9, "INIT"}, {Query::Release, 0xAA, "RETN"},
    };
    for (const auto &c : cases) {
        const Command cmd = queryCommand(c.query);
        EXPECT_EQ(cmd, (Command{0xC8, 0x47, 0xCC, c.code})) << c.reply;
        EXPECT_EQ(expectedReply(c.query), c.reply);
        auto decoded = decodeCommand(cmd);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded->isQuery);
        EXPECT_EQ(decoded->query, c.query);
    }
}

// An action is C8, the operation code, then the value with its high byte first. For example 1785
// is 6 * 256 + 249, so it travels as 06 F9. 0x8000 and 0xFFFF show that the value is unsigned:
// decoding must not turn them negative.
TEST(Commands, EveryOperationEncodesItsValueBigEndianOverTheWholeRange)
{
    const std::pair<Operation, uint8_t> ops[] = {
        {Operation::XTowardsZero, 0x82},   {Operation::XTowardsRange, 0x83},
        {Operation::YTowardsZero, 0x84},   {Operation::YTowardsRange, 0x44},
        {Operation::ZTowardsZero, 0x12},   {Operation::ZTowardsRange, 0x22},
        {Operation::ObjectiveLower, 0x14}, {Operation::ObjectiveHigher, 0x24},
        {Operation::SetLight, 0x31},       {Operation::FindFocus, 0x13},
        {Operation::FocusTracking, 0x23},
    };
    const std::pair<int64_t, std::pair<uint8_t, uint8_t>> values[] = {
        {0, {0, 0}},       {1, {0, 1}},       {0xFF, {0, 0xFF}},
        {0x100, {1, 0}},   {1785, {0x06, 0xF9}}, {0x7FFF, {0x7F, 0xFF}},
        {0x8000, {0x80, 0}}, {0xFFFF, {0xFF, 0xFF}},
    };
    for (const auto &[op, code] : ops) {
        for (const auto &[value, be] : values) {
            auto cmd = actionCommand(op, value);
            ASSERT_TRUE(cmd) << int(code) << " " << value;
            EXPECT_EQ(*cmd, (Command{0xC8, code, be.first, be.second}));
            auto decoded = decodeCommand(*cmd);
            ASSERT_TRUE(decoded);
            EXPECT_FALSE(decoded->isQuery);
            EXPECT_EQ(decoded->operation, op);
            EXPECT_EQ(decoded->value, value);
        }
        // Cut to sixteen bits, -1 would become 65535 and the other three would become 0, so a
        // wrong value would look like a valid command. They have to be refused before encoding.
        for (int64_t bad : {int64_t{-1}, int64_t{0x10000}, int64_t{-65536}, int64_t{1} << 40})
            EXPECT_FALSE(actionCommand(op, bad)) << "value " << bad << " must not wrap";
    }
}

TEST(Commands, UnknownBytesDecodeToNothing)
{
    // In turn: a wrong lead byte, an unknown query code, an unknown operation code, and a query
    // whose third byte is not 0xCC.
    for (const Command &c : {Command{0x00, 0x47, 0xCC, 0xA0}, Command{0xC8, 0x47, 0xCC, 0x00},
                             Command{0xC8, 0x99, 0, 1}, Command{0xC8, 0x47, 0x00, 0xA0}})
        EXPECT_FALSE(decodeCommand(c));
}

// ---- reply frames ---------------------------------------------------------

TEST(ReplyParser, StatUpdatesXYZObjectiveAndLightInOrder)
{
    ReplyParser parser;
    StageController stage;
    const std::string frame = encodeReply(ReplyTag::STAT, {1000, -2000, 300000, 3, 42});
    // 1000 is 0x3E8, so after the four tag characters the first value takes four bytes, high byte
    // first.
    EXPECT_EQ(frame.substr(0, 8), bytes({'S', 'T', 'A', 'T', 0, 0, 0x03, 0xE8}));
    auto frames = parseAll(frame, parser);
    ASSERT_EQ(frames.size(), 1u);
    stage.apply(frames[0]);
    const StageState s = stage.snapshot();
    EXPECT_EQ(s.x, 1000);
    EXPECT_EQ(s.y, -2000);
    EXPECT_EQ(s.z, 300000);
    EXPECT_EQ(s.objective, 3);
    EXPECT_EQ(s.light, 42);
}

// One tag with as many values as its frame carries; the parser refuses a known tag with the wrong
// number of them.
struct TagCase {
    ReplyTag tag;
    std::vector<int32_t> values;
};

TEST(ReplyParser, EveryTagRoundTripsWithItsValues)
{
    const TagCase cases[] = {
        {ReplyTag::RQST, {}}, {ReplyTag::RETN, {}},
        {ReplyTag::RANG, {1, 2, 3, 4, 5}}, {ReplyTag::STAT, {6, 7, 8, 2, 9}},
        {ReplyTag::SPED, {0x00010A00, 0x00020B00, 0x00030C00, 0x00040506, 77}},
        {ReplyTag::INIT, {-1, -2, -3, -4}}, {ReplyTag::AFXX, {1, 1, 2, 3, 5}},
        {ReplyTag::ZDEP, {8, 13, 21, 34, 55}}, {ReplyTag::XYV, {123, 456}},
        {ReplyTag::XVa, {INT32_MIN}}, {ReplyTag::YVa, {INT32_MAX}}, {ReplyTag::ZVa, {0}},
        {ReplyTag::ZAF, {99}}, {ReplyTag::LUM, {12}}, {ReplyTag::Obj, {5}}, {ReplyTag::ROF, {-7}},
    };
    for (const auto &c : cases) {
        // A new parser for each case, so pending bytes and bad frames of one tag cannot be blamed
        // on the next.
        ReplyParser parser;
        auto frames = parseAll(encodeReply(c.tag, c.values), parser);
        ASSERT_EQ(frames.size(), 1u) << tagText(c.tag);
        EXPECT_EQ(frames[0].tag, c.tag);
        EXPECT_EQ(frames[0].values, c.values) << tagText(c.tag);
        EXPECT_EQ(parser.pending(), 0u);
        EXPECT_EQ(parser.stats().badFrames, 0u);
    }
}

TEST(ReplyParser, SpeedsComeFromSingleBytesOfTheFrame)
{
    ReplyParser parser;
    StageController stage;
    // value k = bytes 4k..4k+3; the speed is the third byte of values 1-3.
    auto frames = parseAll(encodeReply(ReplyTag::SPED, {0x00110A00, 0x00220B00, 0x00330C00,
                                                        0x00445566, 1234}), parser);
    ASSERT_EQ(frames.size(), 1u);
    stage.apply(frames[0]);
    const StageState s = stage.snapshot();
    // 0x00110A00 is the bytes 00 11 0A 00: the third one, 0x0A, is the X speed, and the second,
    // 0x11, goes to extraSpeeds.
    EXPECT_EQ(s.xSpeed, 0x0A);
    EXPECT_EQ(s.ySpeed, 0x0B);
    EXPECT_EQ(s.zSpeed, 0x0C);
    // The fourth value, 0x00445566, gives two entries, 0x44 and 0x55; its last byte is not kept
    // here. The fifth value is used whole, as the focus offset.
    EXPECT_EQ(s.extraSpeeds, (std::array<uint8_t, 5>{0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(s.focusOffset, 1234);
}

TEST(ReplyParser, EveryStateTagLandsInItsField)
{
    StageController stage;
    ReplyParser parser;
    // Several frames in one string also show that a single feed hands out each of them in order.
    // Every field gets its own number, so a value landing in the wrong field shows up.
    std::string stream = encodeReply(ReplyTag::RANG, {10000, 20000, 30000, 7, 8}) +
                         encodeReply(ReplyTag::XYV, {11, 12}) + encodeReply(ReplyTag::ZAF, {13}) +
                         encodeReply(ReplyTag::LUM, {14}) + encodeReply(ReplyTag::Obj, {4}) +
                         encodeReply(ReplyTag::ROF, {15}) + encodeReply(ReplyTag::INIT, {1, 2, 3, 4}) +
                         encodeReply(ReplyTag::AFXX, {5, 6, 7, 8, 9}) +
                         encodeReply(ReplyTag::ZDEP, {9, 8, 7, 6, 5});
    for (const auto &f : parseAll(stream, parser))
        stage.apply(f);
    StageState s = stage.snapshot();
    EXPECT_EQ(s.xRange, 10000);
    EXPECT_EQ(s.yRange, 20000);
    EXPECT_EQ(s.zRange, 30000);
    EXPECT_EQ(s.extraRanges, (std::array<int32_t, 2>{7, 8}));
    EXPECT_EQ(s.x, 11);
    EXPECT_EQ(s.y, 12);
    EXPECT_EQ(s.z, 13);
    EXPECT_EQ(s.light, 14);
    EXPECT_EQ(s.objective, 4);
    EXPECT_EQ(s.focusOffset, 15);
    EXPECT_EQ(s.initial, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.focusResults, (std::array<int32_t, 5>{5, 6, 7, 8, 9}));
    EXPECT_EQ(s.depths, (std::array<int32_t, 5>{9, 8, 7, 6, 5}));
    // The single-axis tags write the same x, y and z that XYV and ZAF set above, so the later
    // frame wins.
    for (const auto &f : parseAll(encodeReply(ReplyTag::XVa, {21}) + encodeReply(ReplyTag::YVa, {22}) +
                                      encodeReply(ReplyTag::ZVa, {23}), parser))
        stage.apply(f);
    s = stage.snapshot();
    EXPECT_EQ(s.x, 21);
    EXPECT_EQ(s.y, 22);
    EXPECT_EQ(s.z, 23);
}

// The terminator is the four bytes END! taken together. A parser that stopped at the first '!'
// would cut this frame inside its first value; 0x45215221 even mixes '!' with a leading 'E'.
TEST(ReplyParser, BangInsideValuesIsDataUnlessAfterEnd)
{
    ReplyParser parser;
    // 0x21 is '!'; 0x454E4421 would be "END!" and is tested below.
    auto frames = parseAll(encodeReply(ReplyTag::STAT, {0x21212121, 0x00002100, 0x21, 0x45215221, 2}), parser);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].values, (std::vector<int32_t>{0x21212121, 0x2100, 0x21, 0x45215221, 2}));
}

// A stream and what must come out of it: the tags in order, and counts.
struct StreamCase {
    const char *name;
    std::string stream;
    std::vector<ReplyTag> tags;
    // Pieces closed by END! that held no acceptable frame; junk in front of a good frame is not
    // counted.
    uint64_t badFrames;
    size_t pending; // bytes still waiting at the end
};

class ReplyStream : public ::testing::TestWithParam<StreamCase> {};

// Serial reads can break the stream anywhere, so the result must not depend on where the pieces
// end. Each stream is fed whole, cut in two at each position, and one byte at a time, with a new
// parser each time.
TEST_P(ReplyStream, WholeSplitAndByteByByteGiveTheSameFrames)
{
    const StreamCase &c = GetParam();
    auto check = [&](const std::vector<std::string> &pieces, const std::string &how) {
        ReplyParser parser;
        std::vector<ReplyFrame> frames;
        for (const auto &p : pieces)
            parser.feed(p, frames);
        std::vector<ReplyTag> tags;
        for (const auto &f : frames)
            tags.push_back(f.tag);
        EXPECT_EQ(tags, c.tags) << c.name << " " << how;
        EXPECT_EQ(parser.stats().badFrames, c.badFrames) << c.name << " " << how;
        // The parser's own count covers accepted frames; refused ones go to badFrames.
        EXPECT_EQ(parser.stats().frames, c.tags.size()) << c.name << " " << how;
        EXPECT_EQ(parser.pending(), c.pending) << c.name << " " << how;
    };
    check({c.stream}, "whole");
    // The first and last cut leave one piece empty, so feeding nothing is covered too.
    for (size_t at = 0; at <= c.stream.size(); ++at)
        check({c.stream.substr(0, at), c.stream.substr(at)}, "split at " + std::to_string(at));
    std::vector<std::string> single;
    for (char ch : c.stream)
        single.emplace_back(1, ch);
    check(single, "byte by byte");
}

// The lengths matter for the cuts below: kStat has 4 tag bytes, 20 value bytes and 4 for END!, 28
// in all. kLum has 12 and kRqst 8.
const std::string kStat = encodeReply(ReplyTag::STAT, {1, 2, 3, 4, 5});
const std::string kLum = encodeReply(ReplyTag::LUM, {9});
const std::string kRqst = encodeReply(ReplyTag::RQST, {});

// When END! arrives, a good frame directly before it is accepted and whatever lies ahead of that
// frame is dropped without counting. That is why a STAT cut after 13 bytes and followed by a whole
// LUM gives LUM and no bad frame. If no good frame ends there, the piece counts once as bad. In
// the last case the value 0x454E4421 looks like the terminator: the STAT is cut after one value,
// its 16 remaining bytes meet the real END!, and both pieces count, making 2. Bytes with no END!
// yet stay pending.
INSTANTIATE_TEST_SUITE_P(
    Streams, ReplyStream,
    ::testing::Values(
        StreamCase{"single", kStat, {ReplyTag::STAT}, 0, 0},
        StreamCase{"merged", kStat + kLum + kRqst, {ReplyTag::STAT, ReplyTag::LUM, ReplyTag::RQST}, 0, 0},
        StreamCase{"garbage before", "\x01\xffzz" + kLum, {ReplyTag::LUM}, 0, 0},
        StreamCase{"garbage between", kRqst + "noise!!" + kLum + std::string("\0\0\0", 3) + kStat,
                   {ReplyTag::RQST, ReplyTag::LUM, ReplyTag::STAT}, 0, 0},
        StreamCase{"trailing garbage waits", kLum + "xyz", {ReplyTag::LUM}, 0, 3},
        StreamCase{"truncated waits", kStat.substr(0, 10), {}, 0, 10},
        StreamCase{"truncated then whole", kStat.substr(0, 13) + kLum, {ReplyTag::LUM}, 0, 0},
        StreamCase{"missing bang joins next", kStat.substr(0, kStat.size() - 1) + kLum, {ReplyTag::LUM}, 0, 0},
        StreamCase{"missing END joins next", kStat.substr(0, kStat.size() - 4) + "!" + kLum,
                   {ReplyTag::LUM}, 0, 0},
        StreamCase{"unknown tag dropped", "ABCD" + bytes({0, 0, 0, 1}) + "END!" + kLum, {ReplyTag::LUM}, 1, 0},
        StreamCase{"too few values dropped", "STAT" + bytes({0, 0, 0, 1}) + "END!" + kLum,
                   {ReplyTag::LUM}, 1, 0},
        StreamCase{"misaligned values dropped", "LUM:" + bytes({0, 0, 1}) + "END!", {}, 1, 0},
        StreamCase{"bare terminator", "END!" + kRqst, {ReplyTag::RQST}, 1, 0},
        StreamCase{"END! inside a value cuts the frame", "STAT" + bytes({0, 0, 0, 1}) + "END!" +
                   bytes({0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5}) + "END!" + kLum,
                   {ReplyTag::LUM}, 2, 0}));

TEST(ReplyParser, OverlongNoiseStaysBoundedAndTheNextFrameStillParses)
{
    ReplyParser parser;
    std::vector<ReplyFrame> frames;
    // 'E' is the first letter of END!, so each byte could begin a terminator, yet none is ever
    // completed and the buffer would grow without its limit.
    std::string noise(100000, 'E');
    parser.feed(noise, frames);
    EXPECT_LE(parser.pending(), ReplyParser::kBufferLimit);
    EXPECT_GT(parser.stats().overflows, 0u);
    EXPECT_TRUE(frames.empty());
    parser.feed(kStat, frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].values, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // The noise still in the buffer goes away together with the STAT that ended behind it.
    EXPECT_EQ(parser.pending(), 0u);
}

TEST(ReplyParser, OverlongFrameIsDroppedNotGuessed)
{
    ReplyParser parser;
    std::vector<ReplyFrame> frames;
    // A STAT with 40 values is no frame this microscope sends.
    std::vector<int32_t> many(40, 7);
    // The tag is known and the 160 value bytes divide evenly by four, so the wrong number of
    // values is the reason to refuse it.
    parser.feed(encodeReply(ReplyTag::STAT, many), frames);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(parser.stats().badFrames, 1u);
}

// Each damaged copy still ends in END!, so it is judged and cleared at once and cannot spill into
// the next. The first has 19 value bytes, the second an unknown tag, the third 16 bytes, which is
// four values where STAT has five.
TEST(ReplyParser, BadFrameLeavesTheStageWhereItWas)
{
    ReplyParser parser;
    StageController stage;
    for (const auto &f : parseAll(kStat, parser))
        stage.apply(f);
    const StageState before = stage.snapshot();
    // Damaged copies of a STAT: a byte lost, a tag byte flipped, a value short.
    const std::string damaged[] = {
        kStat.substr(0, 5) + kStat.substr(6),
        "SXAT" + kStat.substr(4),
        kStat.substr(0, 20) + "END!",
    };
    for (const auto &d : damaged) {
        for (const auto &f : parseAll(d, parser))
            stage.apply(f);
    }
    const StageState after = stage.snapshot();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(after.objective, before.objective);
    EXPECT_EQ(after.light, before.light);
    EXPECT_EQ(parser.stats().badFrames, 3u);
}

// ---- movement ---------------------------------------------------------------

namespace {
// Puts X, Y and Z at the same position with the same range and speed, so a plan differs between
// axes only through the axis rules.
StageState stage(int32_t x, uint8_t speed, int32_t range = 100000)
{
    StageState s;
    s.x = s.y = s.z = x;
    s.xRange = s.yRange = s.zRange = range;
    s.xSpeed = s.ySpeed = s.zSpeed = speed;
    return s;
}
} // namespace

// One X command moves at most seven times the speed, here 70 counts. The distance is 900 = 12 * 70
// + 60, and the remainder of 60 goes first.
TEST(Movement, XFrom100To1000WithSpeed10IsOneRemainderThenTwelveChunks)
{
    MovePlan plan = planMove(Axis::X, 1000, stage(100, 10));
    EXPECT_EQ(plan.operation, Operation::XTowardsRange);
    std::vector<uint16_t> want{60};
    want.insert(want.end(), 12, 70);
    EXPECT_EQ(plan.counts(), want);
    // The counts carry no sign, so plan.sign is needed to add them up; the sum must hit the target
    // exactly.
    int64_t pos = 100;
    for (auto c : plan.counts())
        pos += plan.sign * c;
    EXPECT_EQ(pos, 1000);
}

struct PlanCase {
    const char *name;
    Axis axis;
    int64_t target;
    StageState state;
    Operation op;
    // The count sent by each command, in sending order, with any remainder in front.
    std::vector<uint16_t> counts;
};

// X and Y are cut at 7 * speed, Z at 10 * speed. Z from 100 to 350 at speed 10 is 250 counts: 50
// first, then two of 100. An exact multiple gets no zero-length command, and a target equal to the
// range is still allowed.
TEST(Movement, PlansTable)
{
    const PlanCase cases[] = {
        {"X down", Axis::X, 0, stage(140, 10), Operation::XTowardsZero, {70, 70}},
        {"Y up exact chunk", Axis::Y, 170, stage(100, 10), Operation::YTowardsRange, {70}},
        {"Y down remainder", Axis::Y, 95, stage(100, 10), Operation::YTowardsZero, {5}},
        {"Z uses ten times speed", Axis::Z, 350, stage(100, 10), Operation::ZTowardsRange, {50, 100, 100}},
        {"Z down", Axis::Z, 0, stage(100, 10), Operation::ZTowardsZero, {100}},
        {"to the range itself", Axis::X, 100000, stage(99990, 10), Operation::XTowardsRange, {10}},
        {"largest chunk", Axis::Z, 2550, stage(0, 255), Operation::ZTowardsRange, {2550}},
    };
    for (const auto &c : cases) {
        MovePlan plan = planMove(c.axis, c.target, c.state);
        EXPECT_EQ(plan.operation, c.op) << c.name;
        EXPECT_EQ(plan.counts(), c.counts) << c.name;
    }
}

// An empty plan means that nothing is sent. With speed 0 the largest chunk would be 0 and no
// number of commands would arrive; with range 0 any target above 0 is out of range.
TEST(Movement, NothingForOutOfRangeEqualOrStoppedAxis)
{
    EXPECT_TRUE(planMove(Axis::X, 100001, stage(100, 10)).empty()) << "above the range";
    EXPECT_TRUE(planMove(Axis::Y, -1, stage(100, 10)).empty()) << "negative";
    EXPECT_TRUE(planMove(Axis::Y, 100, stage(100, 10)).empty()) << "already there";
    EXPECT_TRUE(planMove(Axis::Z, 500, stage(100, 0)).empty()) << "speed 0";
    EXPECT_TRUE(planMove(Axis::X, 5, stage(0, 10, 0)).empty()) << "no range reported yet";
    EXPECT_EQ(planMove(Axis::X, 1, stage(0, 10, 0)).commandCount(), 0);
}

// The arguments are the target, then the current position. The five positions form a ring and each
// step costs 1500 ms, so 4 to 1 is two steps through 5, or 3000 ms.
TEST(Movement, ObjectiveTurnsTheShortWayRound)
{
    EXPECT_EQ(objectiveWaitMs(5, 1), 1500);
    EXPECT_EQ(objectiveWaitMs(3, 1), 3000);
    EXPECT_EQ(objectiveWaitMs(1, 4), 3000) << "4 -> 5 -> 1";
    EXPECT_EQ(objectiveWaitMs(2, 5), 3000) << "5 -> 1 -> 2";
    EXPECT_EQ(objectiveWaitMs(2, 2), 0);
    EXPECT_EQ(*objectiveCommand(3, 1), (Command{0xC8, 0x24, 0, 3}));
    // The operation follows the comparison of the two numbers: 4 to 1 is sent as ObjectiveLower,
    // although the wait is counted through 5.
    EXPECT_EQ(*objectiveCommand(1, 4), (Command{0xC8, 0x14, 0, 1}));
    EXPECT_FALSE(objectiveCommand(2, 2));
    EXPECT_FALSE(objectiveCommand(0, 2));
    EXPECT_FALSE(objectiveCommand(6, 2));
}

// Forced into sixteen bits, -1 would read as 65535, a very large light value in place of a
// refusal.
TEST(Movement, LightNeverWrapsBelowZero)
{
    EXPECT_EQ(*lightCommand(7), (Command{0xC8, 0x31, 0, 7}));
    EXPECT_FALSE(lightCommand(-1));
    EXPECT_FALSE(lightCommand(0x10000));
}

// The arguments are the hold count, the objective and the speed. The step starts at 1 and grows
// with each hold count by 35 for objective 1, 25 for objective 3 and 15 for objective 5, up to a
// cap of 7 * speed. At speed 2 the cap is 14, which cuts the 36 of objective 1.
TEST(Movement, JogRampGrowsWithHoldingTimeUpToTheCap)
{
    // Objective 3, X speed 10 (cap 70): 1, 26, 51, then the cap.
    EXPECT_EQ(jogStep(0, 3, 10), 1);
    EXPECT_EQ(jogStep(1, 3, 10), 26);
    EXPECT_EQ(jogStep(2, 3, 10), 51);
    EXPECT_EQ(jogStep(3, 3, 10), 70);
    EXPECT_EQ(jogStep(1, 1, 10), 36);
    EXPECT_EQ(jogStep(1, 5, 10), 16);
    EXPECT_EQ(jogStep(1, 1, 2), 14);
    EXPECT_EQ(jogStep(1, 99, 10), 16) << "odd objective index ramps like the highest";
    EXPECT_GE(jogStep(1, -5, 10), 1);
    EXPECT_EQ(jogStep(5, 1, 0), 0) << "a stopped axis does not jog";

    // 30 - 51 would be -21 and 990 + 51 would be 1041; both stop at the edge, because planMove
    // returns an empty plan for a target outside the range.
    StageState s = stage(30, 10, 1000);
    EXPECT_EQ(jogTarget(Axis::X, false, 51, s), 0) << "not below 0";
    EXPECT_EQ(jogTarget(Axis::X, true, 51, s), 81);
    s.x = 990;
    EXPECT_EQ(jogTarget(Axis::X, true, 51, s), 1000) << "not above the range";
    // A jog tick never needs more than one command.
    for (int h = 0; h < 10; ++h) {
        s.x = 500;
        // The cap of 70 equals the largest X chunk at speed 10 and is below the Z chunk of 100, so
        // one command is enough at any hold count.
        const int32_t step = jogStep(h, 1, 10);
        EXPECT_EQ(planMove(Axis::X, jogTarget(Axis::X, true, step, s), s).commandCount(), 1) << h;
        s.z = 500;
        EXPECT_EQ(planMove(Axis::Z, jogTarget(Axis::Z, false, jogStep(h, 1, 10), s), s).commandCount(), 1);
    }
}

// One X or Y count is shown as 0.3125 and one Z count as 0.03125, so 1000 gives 312.5 and -320
// gives -10. Magnification and light are padded on the left to five characters.
TEST(Display, FormatsAndMagnification)
{
    EXPECT_EQ(formatXY(1000), "312.5000");
    EXPECT_EQ(formatXY(1), "0.3125");
    EXPECT_EQ(formatZ(1), "0.03125");
    EXPECT_EQ(formatZ(-320), "-10.00000");
    EXPECT_EQ(formatMagnification(1), "    5");
    EXPECT_EQ(formatMagnification(4), "   50");
    EXPECT_EQ(formatMagnification(9), "    0");
    EXPECT_EQ(formatLight(12), "   12");
    // Indexes 0 and 6 lie just outside the five objectives and give 0.
    const int want[] = {0, 5, 10, 20, 50, 100, 0};
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(magnification(i), want[i]);
}
