#pragma once
// A simulated microscope on a pseudo-terminal. It speaks the microscope's
// side of the serial protocol: answers the handshake queries, moves the
// stage, focus drive and nosepiece at a finite speed, sets the light and
// runs a focus search. Tests and the stagepilot-sim program drive it; it can
// fall silent or be unplugged on command to show how the link copes.

#include "protocol/commands.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace stagepilot::sim {

struct SimConfig {
    std::array<int32_t, 5> ranges{200000, 200000, 400000, 0, 0}; // X, Y, Z, two more
    uint8_t xSpeed = 10, ySpeed = 10, zSpeed = 20;                // speed bytes reported
    int32_t x = 1000, y = 2000, z = 100000;
    int32_t objective = 1;
    int32_t light = 40;
    int32_t focusOffset = 0;
    int32_t focusZ = 123456;      // where a focus search ends
    double countsPerSecond = 50000; // stage and focus travel speed
    int turnMsPerPosition = 200;  // nosepiece
    std::string linkPath;         // optional symlink kept pointing at the pty
};

// The microscope as it really is (positions where the motors are now).
struct SimState {
    int32_t x = 0, y = 0, z = 0;
    int32_t targetX = 0, targetY = 0, targetZ = 0;
    int32_t objective = 0;
    int32_t light = 0;
    bool focusTracking = false;
    bool moving = false;
};

class MicroscopeSim {
public:
    explicit MicroscopeSim(SimConfig config = {});
    ~MicroscopeSim();
    MicroscopeSim(const MicroscopeSim &) = delete;
    MicroscopeSim &operator=(const MicroscopeSim &) = delete;

    // Opens the pseudo-terminal and starts answering. False with error().
    bool start();
    void stop();
    // The device path a serial port opens (the pty's slave side).
    std::string path() const;
    const std::string &error() const { return error_; }

    // Silent: keeps reading and recording, answers nothing.
    void setSilent(bool silent);
    // Closes the pty as a pulled cable would; plug() makes a new one (the
    // path changes, the symlink follows).
    void unplug();
    bool plug();
    // Sends raw bytes as if the microscope had (noise, damaged frames).
    void inject(const std::string &bytes);

    // Everything received so far, and the whole 4-byte commands in it.
    std::string received() const;
    std::vector<Command> commands() const;
    size_t unknownCommands() const;
    // Waits until at least n commands arrived; false after timeoutMs.
    bool waitForCommands(size_t n, int timeoutMs) const;
    // Waits until the motors stand still; false after timeoutMs.
    bool waitUntilIdle(int timeoutMs) const;
    SimState state() const;
    void clearReceived();

private:
    struct Pending {
        int64_t dueMs;
        std::string bytes;
    };
    void run();
    void handle(const Command &cmd, int64_t nowMs);
    void advance(int64_t nowMs);
    void send(const std::string &bytes);
    bool openPty();
    void closePty();
    int64_t nowMs() const;

    SimConfig config_;
    std::string error_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::thread thread_;
    bool running_ = false;
    bool silent_ = false;
    bool unplugRequested_ = false;
    int master_ = -1;
    std::string path_;
    std::string received_;
    std::string partial_;
    std::vector<Command> commands_;
    size_t unknown_ = 0;
    // Motor positions in fractional counts while moving.
    double pos_[3]{};
    int32_t target_[3]{};
    int32_t objective_ = 0, light_ = 0;
    bool tracking_ = false;
    bool focusing_ = false;
    int64_t lastAdvanceMs_ = 0;
    std::vector<Pending> pending_;
};

} // namespace stagepilot::sim
