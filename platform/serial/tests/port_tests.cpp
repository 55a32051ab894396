/*
 * Exercises Port and Event without hardware: a pseudo-terminal takes the place of the serial line,
 * with the test holding the master end and Port opening the slave by name. Bytes cross in both
 * directions, and closing the master plays the part of an unplugged adapter. The event tests check
 * manual reset and the priority given by order.
 */
#include "platform/serial/event.h"
#include "platform/serial/port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace platform::serial;

namespace {

// The other end of a pseudo-terminal, standing where the device would be.
struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Access has to be granted and the pair unlocked before the slave can be opened.
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        // Keeps the destructor from closing the descriptor again after a test has closed it.
        master = -1;
    }
    std::string readSome()
    {
        char buf[256];
        // The master is in blocking mode, so this waits until the port has written something.
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
};

} // namespace

TEST(Port, OpensExclusivelyAt19200EightNoneOneWithoutFlowControl)
{
    Pty pty;
    Port port;
    ASSERT_TRUE(port.open(pty.slave)) << port.error();
    ASSERT_TRUE(port.configure({19200, 'N', 8, 1})) << port.error();
    EXPECT_TRUE(port.setRts(true)) << "a pty has no RTS; that is no failure";

    // Read back from the driver, to check what took effect and not merely what was requested.
    termios tio{};
    ASSERT_EQ(tcgetattr(port.fd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(cfgetispeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(fcntl(port.fd(), F_GETFL) & O_NONBLOCK);

    Port second;
    // The lock belongs to the open file and not to the process, so a second open in the same
    // process is refused too. Whether TIOCEXCL or the lock stops it, the code is EBUSY and the
    // text is the same.
    EXPECT_FALSE(second.open(pty.slave)) << "a second opener must be refused";
    EXPECT_NE(second.error().find("Another program"), std::string::npos) << second.error();

    port.close();
    EXPECT_TRUE(second.open(pty.slave)) << "free again after close: " << second.error();
}

TEST(Port, RefusesBadLineSettingsAndNonTerminals)
{
    Pty pty;
    Port port;
    ASSERT_TRUE(port.open(pty.slave));
    // Each entry breaks one field: an unlisted speed, an unknown parity, 9 data bits, 3 stop bits.
    for (LineSettings bad : {LineSettings{12345, 'N', 8, 1}, LineSettings{19200, 'X', 8, 1},
                             LineSettings{19200, 'N', 9, 1}, LineSettings{19200, 'N', 8, 3}})
        EXPECT_FALSE(port.configure(bad));
    EXPECT_TRUE(port.configure({9600, 'E', 7, 2}));

    Port file;
    // Opens as a file but is no terminal, whereas the next path fails in open() itself.
    EXPECT_FALSE(file.open("/dev/null"));
    EXPECT_FALSE(file.open("/dev/does-not-exist-serial"));
    EXPECT_NE(file.error().find("/dev/does-not-exist-serial"), std::string::npos);
}

TEST(Port, PermissionErrorsNameTheDialoutGroup)
{
    // Root opens anything, so the message is checked on its own.
    EXPECT_NE(describeOpenError("/dev/ttyUSB0", EACCES).find("dialout"), std::string::npos);
    EXPECT_NE(describeOpenError("/dev/ttyUSB0", EPERM).find("dialout"), std::string::npos);
    EXPECT_NE(describeOpenError("/dev/ttyUSB0", EACCES).find("/dev/ttyUSB0"), std::string::npos);
    // The group hint belongs to permission errors only.
    EXPECT_EQ(describeOpenError("/dev/ttyUSB0", EBUSY).find("dialout"), std::string::npos);
}

TEST(Port, ReadsAndWritesWithoutBlocking)
{
    Pty pty;
    Port port;
    ASSERT_TRUE(port.open(pty.slave));
    ASSERT_TRUE(port.configure({}));
    uint8_t buf[16];
    EXPECT_EQ(port.read(buf, sizeof buf), 0) << "nothing waiting reads 0 at once";
    const uint8_t cmd[] = {0xC8, 0x47, 0xCC, 0xA0};
    ASSERT_TRUE(port.write(cmd, 4, 1000));
    // Raw mode passes the bytes through unchanged. The explicit length 4 compares exactly the
    // bytes sent.
    EXPECT_EQ(pty.readSome(), std::string("\xC8\x47\xCC\xA0", 4));
    ASSERT_EQ(::write(pty.master, "RQSTEND!", 8), 8);
    unsigned comm = 0;
    // With no events the port is the only slot, so it returns 0.
    ASSERT_EQ(port.waitForComm({}, 0, kRxChar, 5000, comm), 0);
    EXPECT_TRUE(comm & kRxChar);
    // Waiting reports the bytes but leaves them in the queue for read().
    EXPECT_EQ(port.bytesWaiting(), 8u);
    EXPECT_EQ(port.read(buf, sizeof buf), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 8), "RQSTEND!");
}

TEST(Port, WaitWakesForEachEventInItsOrderAndForHangup)
{
    Pty pty;
    Port port;
    ASSERT_TRUE(port.open(pty.slave));
    ASSERT_TRUE(port.configure({}));
    Event shutdown, text, command;
    // With the port in slot 1, the results are shutdown 0, port 1, text 2 and command 3.
    const Event *events[] = {&shutdown, &text, &command};
    unsigned comm = 0;
    // A timeout of 0 polls once. Asking for CTS does no harm on a pseudo-terminal, which has no
    // modem lines to compare.
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar | kCtsChange, 0, comm), -1) << "nothing set";

    command.set();
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar, 1000, comm), 3);
    // The events set so far are left set, so each step has to win over all the lower priorities.
    text.set();
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar, 1000, comm), 2) << "text before command";
    ASSERT_EQ(::write(pty.master, "x", 1), 1);
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar, 1000, comm), 1) << "port before text";
    shutdown.set();
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar, 1000, comm), 0) << "shutdown first";
    shutdown.reset();
    text.reset();
    command.reset();
    uint8_t b;
    // Takes the "x" out of the queue; left there, it would wake the next wait through the port
    // slot.
    ASSERT_EQ(port.read(&b, 1), 1);

    // Another thread's set() wakes a waiter with no time limit.
    std::thread setter([&] { command.set(); });
    // It does not matter whether set() runs before or during the wait, because the event stays
    // readable until reset.
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar | kCtsChange, -1, comm), 3);
    setter.join();
    command.reset();

    pty.closeMaster();
    // The hangup arrives in the port's own slot, although the mask asks only for received bytes.
    EXPECT_EQ(port.waitForComm(events, 1, kRxChar, 5000, comm), 1);
    EXPECT_TRUE(comm & kHangup);
    // After the hangup, reading fails instead of returning 0 for an idle line.
    EXPECT_EQ(port.read(&b, 1), -1);
    EXPECT_TRUE(port.hungUp());
    EXPECT_FALSE(port.write(&b, 1, 100));
}

TEST(Event, ManualResetStaysSetForEveryWaiter)
{
    Event e;
    ASSERT_TRUE(e.valid());
    EXPECT_FALSE(e.isSet());
    e.set();
    // Set twice on purpose: the single reset() below must clear both.
    e.set();
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.isSet()) << "waiting does not reset it";
    e.reset();
    EXPECT_FALSE(e.wait(10));
    Event a, b;
    const Event *both[] = {&a, &b};
    b.set();
    EXPECT_EQ(waitAny(both, 100), 1);
    a.set();
    // Both are set now, so the lower index is returned.
    EXPECT_EQ(waitAny(both, 100), 0);
}
