/*
 * Runs MicroscopeSim behind its pseudo-terminal and talks to it as a program would, through a
 * serial port and a ReplyParser. A test starts the simulator, opens a Client on its path, sends
 * four-byte commands and compares both the reply frames and the simulator's own state. Positions
 * carry over between commands within a test, so the expected numbers depend on the order of the
 * sends. The client must be opened after start, and again after unplug and plug.
 */
#include "platform/serial/port.h"
#include "protocol/commands.h"
#include "protocol/reply_parser.h"
#include "protocol/stage_controller.h"
#include "sim/microscope_sim.h"

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace stagepilot;
using namespace stagepilot::sim;
using platform::serial::Port;

namespace {

// The program's side of the line, kept simple: a port and a parser.
struct Client {
    Port port;
    ReplyParser parser;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    explicit Client(const std::string &path)
    {
        EXPECT_TRUE(port.open(path)) << port.error();
        EXPECT_TRUE(port.configure({}));
    }
    // A failed ASSERT leaves send but not the test that called it, so the caller goes on to wait
    // for a reply.
    void send(const Command &c) { ASSERT_TRUE(port.write(c.data(), c.size(), 1000)); }
    // Frames until `count` arrived or timeoutMs passed.
    std::vector<ReplyFrame> frames(size_t count, int timeoutMs = 5000)
    {
        std::vector<ReplyFrame> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Waiting in slices of 20 ms lets the deadline be checked even when nothing arrives. One
        // read can complete several frames, so more than count may come back.
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            unsigned comm = 0;
            if (port.waitForComm({}, 0, platform::serial::kRxChar, 20, comm) != 0)
                continue;
            // After a hangup no more data can come, so the frames gathered so far are returned at
            // once.
            if (comm & platform::serial::kHangup)
                break;
            uint8_t buf[256];
            const ssize_t n = port.read(buf, sizeof buf);
            if (n > 0)
                parser.feed(buf, static_cast<size_t>(n), out);
        }
        return out;
    }
    ReplyFrame one(const Command &c)
    {
        send(c);
        auto f = frames(1);
        EXPECT_EQ(f.size(), 1u);
        // An empty frame lets the caller's comparisons go on after a missing reply, where f[0]
        // would read outside the vector.
        return f.empty() ? ReplyFrame{} : f[0];
    }
};

// The result is dereferenced unchecked, so v must lie in 0 to 65535.
Command act(Operation op, int v) { return *actionCommand(op, v); }

} // namespace

TEST(MicroscopeSim, AnswersEveryHandshakeQuery)
{
    SimConfig config;
    config.xSpeed = 12;
    config.ySpeed = 13;
    config.zSpeed = 14;
    MicroscopeSim sim(config);
    ASSERT_TRUE(sim.start()) << sim.error();
    Client c(sim.path());
    EXPECT_EQ(c.one(queryCommand(Query::Contact)).tag, ReplyTag::RQST);
    ReplyFrame rang = c.one(queryCommand(Query::Ranges));
    EXPECT_EQ(rang.tag, ReplyTag::RANG);
    EXPECT_EQ(rang.values, (std::vector<int32_t>{200000, 200000, 400000, 0, 0}));
    ReplyFrame sped = c.one(queryCommand(Query::Speeds));
    ASSERT_EQ(sped.tag, ReplyTag::SPED);
    StageController stage;
    // The speeds sit in single bytes of the SPED values, so the controller is used to unpack them.
    stage.apply(sped);
    EXPECT_EQ(stage.snapshot().xSpeed, 12);
    EXPECT_EQ(stage.snapshot().ySpeed, 13);
    EXPECT_EQ(stage.snapshot().zSpeed, 14);
    ReplyFrame stat = c.one(queryCommand(Query::State));
    EXPECT_EQ(stat.values, (std::vector<int32_t>{1000, 2000, 100000, 1, 40}));
    EXPECT_EQ(c.one(queryCommand(Query::Initial)).tag, ReplyTag::INIT);
    EXPECT_EQ(c.one(queryCommand(Query::Release)).tag, ReplyTag::RETN);
    EXPECT_EQ(sim.commands().size(), 6u);
    // Six commands of four bytes each.
    EXPECT_EQ(sim.received().size(), 24u);
}

TEST(MicroscopeSim, StageMovesAtAFiniteSpeedAndStaysInItsRange)
{
    SimConfig config;
    config.countsPerSecond = 2000;
    MicroscopeSim sim(config);
    ASSERT_TRUE(sim.start());
    Client c(sim.path());
    // X starts at 1000, so 3000 counts lead to 4000, which takes 1.5 s at 2000 counts per second.
    // The reply comes before the travel is over.
    ReplyFrame r = c.one(act(Operation::XTowardsRange, 3000));
    EXPECT_EQ(r.tag, ReplyTag::XVa);
    EXPECT_EQ(r.values, std::vector<int32_t>{4000}) << "the reply names where X is going";
    EXPECT_TRUE(sim.state().moving) << "1.5 s of travel is not over at once";
    EXPECT_LT(sim.state().x, 4000);
    ASSERT_TRUE(sim.waitUntilIdle(20000));
    EXPECT_EQ(sim.state().x, 4000);

    // Y starts at 2000 and stops at 0. Z goes from 100000 to 165535. The test does not wait
    // between these moves, and the last reply is 535 below the previous Z goal.
    EXPECT_EQ(c.one(act(Operation::YTowardsZero, 60000)).values, std::vector<int32_t>{0}) << "not below 0";
    EXPECT_EQ(c.one(act(Operation::ZTowardsRange, 65535)).values, std::vector<int32_t>{165535});
    EXPECT_EQ(c.one(act(Operation::YTowardsRange, 100)).tag, ReplyTag::YVa);
    EXPECT_EQ(c.one(act(Operation::ZTowardsZero, 535)).values, std::vector<int32_t>{165000});
}

TEST(MicroscopeSim, NosepieceLightFocusAndTracking)
{
    SimConfig config;
    config.turnMsPerPosition = 50;
    config.focusZ = 100500;
    MicroscopeSim sim(config);
    ASSERT_TRUE(sim.start());
    Client c(sim.path());
    ReplyFrame obj = c.one(act(Operation::ObjectiveHigher, 3));
    EXPECT_EQ(obj.tag, ReplyTag::Obj);
    EXPECT_EQ(obj.values, std::vector<int32_t>{3});
    EXPECT_EQ(c.one(act(Operation::SetLight, 77)).values, std::vector<int32_t>{77});
    EXPECT_EQ(sim.state().light, 77);

    c.send(act(Operation::FindFocus, 0));
    // FindFocus is answered by two frames, so one() would not do here: the position comes first,
    // then the focus results.
    auto focus = c.frames(2);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].tag, ReplyTag::ZAF);
    EXPECT_EQ(focus[0].values, std::vector<int32_t>{100500});
    EXPECT_EQ(focus[1].tag, ReplyTag::AFXX);
    EXPECT_EQ(sim.state().z, 100500);

    EXPECT_EQ(c.one(act(Operation::FocusTracking, 0)).tag, ReplyTag::ROF);
    EXPECT_TRUE(sim.state().focusTracking);
    // The same command with the same value switches tracking off again, so it is a toggle. Waiting
    // for the reply makes sure it was handled before the state is read.
    c.one(act(Operation::FocusTracking, 0));
    EXPECT_FALSE(sim.state().focusTracking);
}

TEST(MicroscopeSim, SkipsNoiseAndCountsUnknownCommands)
{
    MicroscopeSim sim;
    ASSERT_TRUE(sim.start());
    Client c(sim.path());
    // Two stray bytes, then a complete four-byte command whose code 0x99 is unknown. The query
    // behind them must still be found at its right start.
    const uint8_t noise[] = {0x00, 0x13, 0xC8, 0x99, 0x00, 0x01};
    ASSERT_TRUE(c.port.write(noise, sizeof noise, 1000));
    EXPECT_EQ(c.one(queryCommand(Query::Contact)).tag, ReplyTag::RQST);
    // One of the two is the query, so a well-framed command with an unknown code is recorded as
    // well.
    EXPECT_EQ(sim.commands().size(), 2u);
    EXPECT_GE(sim.unknownCommands(), 3u);
}

TEST(MicroscopeSim, FallsSilentAndUnplugsOnCommand)
{
    MicroscopeSim sim;
    ASSERT_TRUE(sim.start());
    {
        Client c(sim.path());
        sim.setSilent(true);
        c.send(queryCommand(Query::Contact));
        // The query must have reached the simulator before silence ends, or it could be answered
        // late and upset the next check.
        ASSERT_TRUE(sim.waitForCommands(1, 5000));
        EXPECT_TRUE(c.frames(1, 300).empty()) << "a silent microscope answers nothing";
        sim.setSilent(false);
        EXPECT_EQ(c.one(queryCommand(Query::Contact)).tag, ReplyTag::RQST);

        const std::string before = sim.path();
        sim.unplug();
        unsigned comm = 0;
        // The wait asks for received characters, yet an unplugged line must end it successfully
        // with the hangup flag, well before the 5 s are over.
        EXPECT_EQ(c.port.waitForComm({}, 0, platform::serial::kRxChar, 5000, comm), 0);
        EXPECT_TRUE(comm & platform::serial::kHangup);
        ASSERT_TRUE(sim.plug());
        EXPECT_FALSE(sim.path().empty());
    }
    // The path is asked for again, since plugging in may create a terminal with another name.
    Client again(sim.path());
    EXPECT_EQ(again.one(queryCommand(Query::Contact)).tag, ReplyTag::RQST);
}

TEST(MicroscopeSim, KeepsASymlinkOnTheCurrentPty)
{
    SimConfig config;
    // The process id keeps test runs at the same time from sharing one link.
    config.linkPath = (std::filesystem::temp_directory_path() /
                       ("stagepilot-sim-link-" + std::to_string(getpid()))).string();
    MicroscopeSim sim(config);
    ASSERT_TRUE(sim.start());
    EXPECT_EQ(std::filesystem::read_symlink(config.linkPath).string(), sim.path());
    {
        Client c(config.linkPath);
        EXPECT_EQ(c.one(queryCommand(Query::Contact)).tag, ReplyTag::RQST);
    }
    sim.unplug();
    ASSERT_TRUE(sim.plug());
    // A client that knows just the link must find the new terminal, so plug has to point it there
    // again.
    EXPECT_EQ(std::filesystem::read_symlink(config.linkPath).string(), sim.path());
    sim.stop();
    EXPECT_FALSE(std::filesystem::exists(config.linkPath));
}
