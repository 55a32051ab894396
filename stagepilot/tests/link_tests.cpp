// The serial link, handshake and controller logic end to end over a real
// pseudo-terminal against the simulated microscope.
#include "link/stage_session.h"
#include "protocol/movement.h"
#include "sim/microscope_sim.h"
#include "test_window.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace stagepilot;
using namespace stagepilot::sim;
using stagepilot::test::TestWindow;

namespace {

// Dereferenced unchecked, so the value has to be one that actionCommand() accepts.
Command act(Operation op, int v) { return *actionCommand(op, v); }

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { start(SimConfig{}); }
    void start(SimConfig config)
    {
        sim_ = std::make_unique<MicroscopeSim>(config);
        ASSERT_TRUE(sim_->start()) << sim_->error();
        window_ = std::make_unique<TestWindow>();
        session_ = std::make_unique<StageSession>(*window_);
        // Asked at each open, so after unplug() and plug() the same port number leads to the new
        // pty. Other numbers get a path that does not exist: port 2 becomes /dev/null-com2.
        session_->link().setDeviceResolver([this](int n) { return n == 1 ? sim_->path() : "/dev/null-com" + std::to_string(n); });
    }
    void TearDown() override
    {
        if (session_)
            window_->run([&] { session_.reset(); });
    }
    // Opens COM1 and waits for the handshake to finish.
    void connect()
    {
        // open() takes an index from zero, so 0 is port 1.
        window_->run([&] { session_->open(0); });
        ASSERT_TRUE(TestWindow::eventually([&] { return session_->connected() != nullptr; }))
            << "handshake did not finish";
        // Expects the first ready message of the test, so this helper works once per test;
        // reopening is written out where it is needed.
        ASSERT_TRUE(TestWindow::eventually([&] { return window_->count(Message::Ready) == 1; }));
    }
    // Commands the microscope received after the first `skip`.
    std::vector<Command> commandsAfter(size_t skip)
    {
        auto all = sim_->commands();
        // Limits skip to the list's length, so asking beyond the end gives an empty list.
        return std::vector<Command>(all.begin() + static_cast<long>(std::min(skip, all.size())), all.end());
    }

    std::unique_ptr<MicroscopeSim> sim_;
    std::unique_ptr<TestWindow> window_;
    std::unique_ptr<StageSession> session_;
};

} // namespace

TEST_F(LinkTest, HandshakeAsksInOrderThenFillsTheDisplays)
{
    connect();
    const std::vector<Command> want = {queryCommand(Query::Contact), queryCommand(Query::Ranges),
                                       queryCommand(Query::Speeds), queryCommand(Query::State),
                                       queryCommand(Query::Initial)};
    // An exact match: nothing is asked twice and nothing else is sent during the handshake.
    EXPECT_EQ(sim_->commands(), want);
    const StageState s = session_->controller().snapshot();
    EXPECT_EQ(s.xRange, 200000);
    EXPECT_EQ(s.zRange, 400000);
    // Speeds travel packed with an axis number; the 68096 sent for X has to come out as 10.
    EXPECT_EQ(s.xSpeed, 10);
    EXPECT_EQ(s.zSpeed, 20);
    EXPECT_EQ(s.x, 1000);
    EXPECT_EQ(s.objective, 1);
    EXPECT_EQ(window_->display(Display::X), formatXY(1000));
    EXPECT_EQ(window_->display(Display::Y), formatXY(2000));
    EXPECT_EQ(window_->display(Display::Z), formatZ(100000));
    // These texts are padded to five characters, so the blanks count.
    EXPECT_EQ(window_->display(Display::Objective), "    5");
    EXPECT_EQ(window_->display(Display::Light), "   40");
    EXPECT_EQ(window_->count(Message::CantGetDevice), 0u);
    EXPECT_FALSE(session_->handshakeRunning());
}

TEST_F(LinkTest, MoveToATargetIsSplitIntoChunksAndArrives)
{
    connect();
    const size_t before = sim_->commands().size();
    // X 1000 -> 1900, speed 10, chunk 70: one move of 60, then twelve of 70.
    window_->run([&] { session_->moveToTarget(Axis::X, 1900); });
    std::vector<Command> want{act(Operation::XTowardsRange, 60)};
    // 900 counts are 12 x 70 plus 60. The remainder goes first and full chunks follow, 13 commands
    // in all.
    want.insert(want.end(), 12, act(Operation::XTowardsRange, 70));
    ASSERT_TRUE(sim_->waitForCommands(before + 13, 10000));
    EXPECT_EQ(commandsAfter(before), want);
    ASSERT_TRUE(sim_->waitUntilIdle(10000));
    EXPECT_EQ(sim_->state().x, 1900);
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().position(Axis::X) == 1900; }));
    EXPECT_TRUE(TestWindow::eventually([&] { return window_->display(Display::X) == formatXY(1900); }));

    // Z down uses chunks of 10 x 20; a target equal to the position sends nothing.
    const size_t mid = sim_->commands().size();
    // Z has 500 counts to go, sent as 100 and then twice 200. The three Y targets are the present
    // position, one past the range of 200000 and one below zero; if any of them sent a command,
    // the exact comparison below would fail.
    window_->run([&] {
        session_->moveToTarget(Axis::Z, 99500);
        session_->moveToTarget(Axis::Y, 2000);
        session_->moveToTarget(Axis::Y, 200001);
        session_->moveToTarget(Axis::Y, -5);
    });
    ASSERT_TRUE(sim_->waitForCommands(mid + 3, 10000));
    EXPECT_EQ(commandsAfter(mid), (std::vector<Command>{act(Operation::ZTowardsZero, 100),
                                                        act(Operation::ZTowardsZero, 200),
                                                        act(Operation::ZTowardsZero, 200)}));
    ASSERT_TRUE(sim_->waitUntilIdle(10000));
    EXPECT_EQ(sim_->state().z, 99500);
}

TEST_F(LinkTest, JogTicksRampObjectiveLightAndFocus)
{
    connect();
    size_t before = sim_->commands().size();
    // Objective 1, X speed 10 (cap 70): 1, 36, then the cap.
    window_->run([&] {
        for (int h = 0; h < 3; ++h)
            session_->jogTick(JogDirection::XTowardsRange, h);
        session_->jogTick(JogDirection::YTowardsZero, 0);
        session_->jogTick(JogDirection::ZTowardsRange, 1);
        session_->jogTick(JogDirection::ZTowardsZero, 0);
    });
    ASSERT_TRUE(sim_->waitForCommands(before + 6, 10000));
    EXPECT_EQ(commandsAfter(before),
              (std::vector<Command>{act(Operation::XTowardsRange, 1), act(Operation::XTowardsRange, 36),
                                    act(Operation::XTowardsRange, 70), act(Operation::YTowardsZero, 1),
                                    act(Operation::ZTowardsRange, 36), act(Operation::ZTowardsZero, 1)}));
    ASSERT_TRUE(sim_->waitUntilIdle(10000));
    // 1000 + 1 + 36 + 70.
    EXPECT_EQ(sim_->state().x, 1107);

    before = sim_->commands().size();
    window_->run([&] {
        session_->changeObjective(3); // waits two positions' turning
        session_->stepLight(+1);
        session_->findFocus();
        session_->focusTracking();
    });
    // All four must arrive in the order of the calls, although the first one waits for a turn.
    ASSERT_TRUE(sim_->waitForCommands(before + 4, 10000));
    EXPECT_EQ(commandsAfter(before),
              (std::vector<Command>{act(Operation::ObjectiveHigher, 3), act(Operation::SetLight, 41),
                                    act(Operation::FindFocus, 0), act(Operation::FocusTracking, 0)}));
    // The repeated request below means something only once the controller has learned of the turn
    // from the reply.
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().snapshot().objective == 3; }));
    const size_t turned = sim_->commands().size();
    window_->run([&] { session_->changeObjective(3); });
    EXPECT_EQ(sim_->commands().size(), turned) << "already at objective 3: nothing sent";
    EXPECT_EQ(window_->display(Display::Objective), "20");
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().snapshot().light == 41; }));
    EXPECT_TRUE(sim_->waitUntilIdle(10000));
    // The search runs from 100035, after the two Z ticks, to 123456. That takes about half a
    // second, and only the replies sent at its end tell the controller the new Z.
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().position(Axis::Z) == 123456; }));
    // The command toggles, and it was sent once from the off state.
    EXPECT_TRUE(sim_->state().focusTracking);
}

TEST_F(LinkTest, AnObjectiveTurnGoesOutWhileTheWindowWaitsForTheNosepiece)
{
    connect();
    const size_t before = sim_->commands().size();
    // The window's wait for the turn ends once the microscope has the command
    // (or gives up), so the test sees whether it went out during that wait.
    bool sentDuringTheWait = false;
    // Called when the window starts to wait. It holds that wait until the command arrives, so the
    // flag is true only if the command did not need the wait to end first.
    window_->onBlock([&](int) { sentDuringTheWait = sim_->waitForCommands(before + 1, 10000); });
    window_->run([&] {
        // A reply arrives while the window is busy and waits to be handled:
        // the link is in the middle of handing it over when the user clicks.
        sim_->inject(encodeReply(ReplyTag::LUM, {55}));
        // This function occupies the window's thread, so the reply stays queued, which is the
        // state the test needs before the objective is changed.
        ASSERT_TRUE(TestWindow::eventually([&] { return window_->queued() > 0; }));
        session_->changeObjective(3);
    });
    EXPECT_TRUE(sentDuringTheWait) << "the turn was held back until the window's wait was over";
    EXPECT_EQ(commandsAfter(before), std::vector<Command>{act(Operation::ObjectiveHigher, 3)});
    // The waiting reply is handled afterwards, and the microscope's answer too.
    EXPECT_TRUE(TestWindow::eventually([&] { return window_->display(Display::Light) == formatLight(55); }));
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().snapshot().objective == 3; }));
}

TEST_F(LinkTest, NoiseAndDamagedRepliesAreCountedAndMoveNothing)
{
    connect();
    const StageState before = session_->controller().snapshot();
    sim_->inject("\x01\x02garbage");
    // The length is given because the text holds zero bytes: 4 for the tag, 4 for one value, 4 for
    // the end mark. The literal is split because "E" is a hex digit and would be read as part of
    // \x09. STAT carries five values, so one is too few.
    sim_->inject(std::string("STAT\0\0\0\x09" "END!", 12));          // too few values
    sim_->inject(std::string("XQa:\0\0\0\x09" "END!", 12));          // no such tag
    // A valid reply sent last marks the end: bytes are read in order, so once the light is 55 the
    // damaged ones before it have been dealt with.
    sim_->inject(encodeReply(ReplyTag::LUM, {55}));
    EXPECT_TRUE(TestWindow::eventually([&] { return session_->controller().snapshot().light == 55; }));
    const StageState after = session_->controller().snapshot();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_EQ(session_->link().parserStats().badFrames, 2u);
    // The first injection is nine bytes of noise. The bound is a minimum because bytes of the
    // damaged frames may be counted too.
    EXPECT_GE(session_->link().parserStats().discardedBytes, 9u);
}

TEST_F(LinkTest, SilenceMidMoveIsReportedAndTheLinkWorksAfterReopen)
{
    connect();
    // Shortened so that the silence is noticed while the move is still going.
    session_->link().setReplyTimeout(std::chrono::milliseconds(300));
    sim_->setSilent(true);
    // 2000 counts: one move of 40, then 28 of 70.
    window_->run([&] { session_->moveToTarget(Axis::X, 3000); });
    EXPECT_TRUE(TestWindow::eventually([&] { return window_->count(Message::NoReply) == 1; }))
        << "the silent microscope is reported";
    EXPECT_EQ(window_->count(Message::NoReply), 1u) << "once per silence";

    // Every chunk still went out, in order, to the silent microscope.
    ASSERT_TRUE(sim_->waitUntilIdle(10000));
    // A silent simulator still obeys, so the stage arrives although no reply said so.
    EXPECT_EQ(sim_->state().x, 3000);

    sim_->setSilent(false);
    const size_t before = sim_->commands().size();
    window_->run([&] { session_->open(0); });
    // The first ready message came from connect(), so the reopened link brings the second.
    ASSERT_TRUE(TestWindow::eventually([&] { return window_->count(Message::Ready) == 2; }));
    EXPECT_EQ(commandsAfter(before).front(), queryCommand(Query::Contact));
    // The microscope's STAT is the truth after reopening.
    const int32_t x = session_->controller().position(Axis::X);
    EXPECT_EQ(x, 3000);
    const size_t mid = sim_->commands().size();
    // Ten counts are less than a chunk, so a single command is expected.
    window_->run([&] { session_->moveToTarget(Axis::X, x + 10); });
    ASSERT_TRUE(sim_->waitForCommands(mid + 1, 5000));
    EXPECT_EQ(commandsAfter(mid), std::vector<Command>{act(Operation::XTowardsRange, 10)});
}

TEST_F(LinkTest, UnplugMidMoveIsReportedAndTheLinkWorksAfterReopen)
{
    connect();
    const size_t before = sim_->commands().size();
    // A long move (many 92 ms pauses) running on the window thread.
    std::atomic<bool> moveDone{false};
    // Posted, not run, so the test thread is free to pull the plug during the move. 200 chunks
    // with 92 ms pauses would take over 18 seconds.
    window_->post([&] {
        session_->moveToTarget(Axis::X, 1000 + 70 * 200);
        moveDone = true;
    });
    // Makes sure the move is under way before the line goes.
    ASSERT_TRUE(sim_->waitForCommands(before + 3, 10000));
    sim_->unplug();
    EXPECT_TRUE(TestWindow::eventually([&] { return window_->count(Message::PortLost) == 1; }));
    EXPECT_TRUE(session_->link().portLost());
    EXPECT_EQ(session_->connected(), nullptr) << "jogging needs a new Open now";
    // The posted function uses local variables of this test, so it has to finish before the test
    // goes on.
    ASSERT_TRUE(TestWindow::eventually([&] { return moveDone.load(); })) << "the move gives up";
    // Fewer than the 200 commands of the full move arrived, so it was really cut short.
    EXPECT_LT(sim_->commands().size(), before + 200u);

    ASSERT_TRUE(sim_->plug());
    window_->run([&] { session_->open(0); });
    ASSERT_TRUE(TestWindow::eventually([&] { return window_->count(Message::Ready) == 2; }));
    EXPECT_FALSE(session_->link().portLost());
    // Read and not assumed, since it is not known how many steps got through before the unplug.
    const int32_t x = session_->controller().position(Axis::X);
    const size_t mid = sim_->commands().size();
    window_->run([&] { session_->moveToTarget(Axis::X, x - 5); });
    ASSERT_TRUE(sim_->waitForCommands(mid + 1, 5000));
    EXPECT_EQ(commandsAfter(mid), std::vector<Command>{act(Operation::XTowardsZero, 5)});
}

TEST_F(LinkTest, ClosingReleasesTheMicroscopeOnce)
{
    connect();
    const size_t before = sim_->commands().size();
    window_->run([&] { session_->close(); });
    // The simulator answers Release, so one is enough and closing ends there.
    EXPECT_EQ(commandsAfter(before), std::vector<Command>{queryCommand(Query::Release)});
    EXPECT_EQ(window_->count(Message::ClosingConfirm), 1u);
    EXPECT_FALSE(session_->link().threadAlive());
}

TEST_F(LinkTest, ClosingASilentMicroscopeGivesUpAfterThreeReleases)
{
    connect();
    // Release now gets no answer, so closing has to stop after a fixed number of attempts instead
    // of waiting forever.
    sim_->setSilent(true);
    const size_t before = sim_->commands().size();
    window_->run([&] { session_->close(); });
    ASSERT_TRUE(sim_->waitForCommands(before + 3, 5000));
    // Round brackets: three copies of the same command.
    EXPECT_EQ(commandsAfter(before), std::vector<Command>(3, queryCommand(Query::Release)));
    EXPECT_EQ(window_->count(Message::ClosingConfirm), 2u);
}

TEST_F(LinkTest, ClosingWithoutAPortClosesAtOnceWithoutMessages)
{
    // Without an open port there is nobody to release and nothing to confirm.
    window_->run([&] { session_->close(); });
    EXPECT_TRUE(window_->messages().empty());
    EXPECT_TRUE(sim_->commands().empty());
}

TEST_F(LinkTest, PortThatCannotBeOpenedSaysWhyAndNothingIsSent)
{
    window_->run([&] { session_->open(1); }); // COM2 maps to a missing device
    // Zero stands for no open port.
    EXPECT_EQ(session_->portNumber(), 0);
    const auto messages = window_->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].first, Message::CantOpenPort);
    // The message has to name the device that failed, not just the port number.
    EXPECT_NE(messages[0].second.find("/dev/null-com2"), std::string::npos) << messages[0].second;
    EXPECT_TRUE(session_->handshakeRunning()) << "the handshake keeps asking, as before";
    // Ends the handshake that is still running; the pty was never opened, so the simulator has
    // seen nothing.
    window_->run([&] { session_->close(); });
    EXPECT_TRUE(sim_->commands().empty());
}

TEST_F(LinkTest, ASecondProgramCannotShareThePort)
{
    connect();
    TestWindow otherWindow;
    auto other = std::make_unique<StageSession>(otherWindow);
    // Both sessions resolve to the same pty, and the first one already holds it.
    other->link().setDeviceResolver([&](int) { return sim_->path(); });
    otherWindow.run([&] { other->open(0); });
    const auto messages = otherWindow.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].first, Message::CantOpenPort);
    EXPECT_NE(messages[0].second.find("Another program"), std::string::npos) << messages[0].second;
    // Destroyed on its own window's thread, before that window goes out of scope.
    otherWindow.run([&] { other.reset(); });
}

TEST_F(LinkTest, HandshakeKeepsAskingASilentMicroscopeAndConnectsOnceItAnswers)
{
    sim_->setSilent(true);
    window_->run([&] { session_->open(0); });
    // No answer to two waits of 3 s: the message, and the contact query again.
    ASSERT_TRUE(TestWindow::eventually([&] { return window_->count(Message::CantGetDevice) >= 1; }, 15000));
    EXPECT_EQ(session_->connected(), nullptr);
    EXPECT_TRUE(session_->handshakeRunning());
    // A silent simulator still records what it reads, so the unanswered queries can be checked.
    for (const Command &c : sim_->commands())
        EXPECT_EQ(c, queryCommand(Query::Contact)) << "nothing but contact before the microscope answers";
    sim_->setSilent(false);
    // No new open() is needed: the next contact query gets its answer and the handshake goes on
    // from there.
    ASSERT_TRUE(TestWindow::eventually([&] { return window_->count(Message::Ready) == 1; }, 15000));
    EXPECT_NE(session_->connected(), nullptr);
    // The silence was already reported as a device that cannot be reached, so the missing-reply
    // message must not appear as well.
    EXPECT_EQ(window_->count(Message::NoReply), 0u) << "one message for one silence";
}

TEST_F(LinkTest, TextWritesReachTheLineAndPortErrorsReadAsBefore)
{
    connect();
    ASSERT_TRUE(session_->link().writeText("hello"));
    // The text has no command lead byte, so it shows up in received() but not in commands().
    EXPECT_TRUE(TestWindow::eventually([&] { return sim_->received().find("hello") != std::string::npos; }));
    EXPECT_EQ(portErrorText("WriteFile()", "Input/output error", 3),
              "WARNING:  WriteFile() Failed with the following error: \nInput/output error\nPort: 3\n");
    EXPECT_TRUE(window_->portErrors().empty());
}
