// stagepilot-sim: a simulated microscope on a pseudo-terminal.
//
//   stagepilot-sim [--link PATH] [--speed COUNTS_PER_S] [--silent]
//
// Prints the device path to open on the first line of standard output, then
// answers until interrupted. Lines on standard input steer it: "silent",
// "talk", "unplug", "plug", "state", "quit".
#include "sim/microscope_sim.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>

using stagepilot::sim::MicroscopeSim;
using stagepilot::sim::SimConfig;

namespace {

// Set by the signal handler and polled by the main loop, which is how a signal ends the program.
std::atomic<bool> g_quit{false};

// Does nothing but store the flag, since little else is allowed in a signal handler; the shutdown
// itself runs in main().
void onSignal(int) { g_quit = true; }

void usage()
{
    std::fprintf(stderr,
                 "usage: stagepilot-sim [--link PATH] [--speed COUNTS_PER_S] [--silent]\n"
                 "  --link PATH   keep a symlink PATH pointing at the pseudo-terminal\n"
                 "  --speed N     stage and focus travel in counts per second (default 50000)\n"
                 "  --silent      start without answering\n"
                 "Standard input: silent | talk | unplug | plug | state | quit\n");
}

// Goes to standard error so that standard output carries nothing but device paths for a reading
// script.
void printState(const MicroscopeSim &sim)
{
    const auto s = sim.state();
    std::fprintf(stderr, "x=%d y=%d z=%d objective=%d light=%d tracking=%s%s commands=%zu\n", s.x, s.y,
                 s.z, s.objective, s.light, s.focusTracking ? "on" : "off", s.moving ? " moving" : "",
                 sim.commands().size());
}

} // namespace

int main(int argc, char **argv)
{
    SimConfig config;
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails this test and falls through to the usage
        // text with exit code 2.
        if (arg == "--link" && i + 1 < argc) {
            config.linkPath = argv[++i];
        } else if (arg == "--speed" && i + 1 < argc) {
            char *end = nullptr;
            config.countsPerSecond = std::strtod(argv[++i], &end);
            // *end rejects trailing characters, as in "500x". Text that is no number yields 0 and
            // fails the last test.
            if (!end || *end || config.countsPerSecond <= 0) {
                usage();
                return 2;
            }
        } else if (arg == "--silent") {
            silent = true;
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    MicroscopeSim sim(config);
    if (!sim.start()) {
        std::fprintf(stderr, "stagepilot-sim: %s\n", sim.error().c_str());
        return 1;
    }
    // start() can succeed and still leave an error text; it is shown as a warning and the run goes
    // on.
    if (!sim.error().empty())
        std::fprintf(stderr, "stagepilot-sim: %s\n", sim.error().c_str());
    // Applied before the path is printed, so a program that waits for the path finds the simulator
    // already silent.
    sim.setSilent(silent);
    std::printf("%s\n", sim.path().c_str());
    // Standard output is block-buffered when it is a pipe; without the flush a waiting parent
    // would not see the path.
    std::fflush(stdout);
    std::fprintf(stderr, "stagepilot-sim: microscope on %s%s%s\n", sim.path().c_str(),
                 config.linkPath.empty() ? "" : ", also as ", config.linkPath.c_str());

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    bool stdinOpen = true;
    std::string line;
    while (!g_quit) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The 200 ms timeout lets the loop look at g_quit again when no input comes. A signal
        // makes poll() return -1, which also leads back to the loop test.
        if (!stdinOpen || ::poll(&p, 1, 200) <= 0) {
            // Once input has ended, poll() is skipped, so this sleep keeps the loop from spinning.
            if (!stdinOpen)
                ::usleep(200000);
            continue;
        }
        // At end of input the simulator keeps running; from then on only a signal stops it, as
        // "quit" can no longer be read.
        if (!std::getline(std::cin, line)) {
            stdinOpen = false; // run on in the background
            continue;
        }
        if (line == "quit") {
            break;
        } else if (line == "silent") {
            sim.setSilent(true);
        } else if (line == "talk") {
            sim.setSilent(false);
        } else if (line == "unplug") {
            sim.unplug();
        } else if (line == "plug") {
            // The path is printed again after a successful replug, so the reader can reopen the
            // device.
            if (sim.plug())
                std::printf("%s\n", sim.path().c_str());
            std::fflush(stdout);
        } else if (line == "state") {
            printState(sim);
            // The state line is itself the answer, so the "ok" below is skipped.
            continue;
        } else if (!line.empty()) {
            std::fprintf(stderr, "unknown command '%s' (silent, talk, unplug, plug, state, quit)\n",
                         line.c_str());
            continue;
        }
        if (!line.empty())
            std::fprintf(stderr, "ok\n");
    }
    // Reached both by "quit" and by a signal, so both ways out stop the simulator before the
    // program exits.
    sim.stop();
    return 0;
}
