// nivcam-install: writes camera model descriptions into their hives, the way
// an installation package writes a driver key.
//
//   nivcam-install [--config-dir DIR] [--hive FILE] [--clean] [--check] MODEL...
//   nivcam-install [--config-dir DIR] [--hive FILE] --show VID:PID

#include "nivcam/config/hive_location.h"
#include "nivcam/config/model_description.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong.
void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: nivcam-install [--config-dir DIR] [--hive FILE] [--clean] [--check] MODEL...\n"
                 "Writes each camera model description into the hive the driver reads for\n"
                 "that model: DIR/devices/VVVV_PPPP.hive (DIR: $NIVCAM_CONFIG_DIR, else\n"
                 "~/.config/nivcam). --hive writes one model to FILE instead. --clean\n"
                 "removes values the description no longer has. --check only parses.\n"
                 "--show VID:PID prints what the driver reads for that camera (with what\n"
                 "it stored since), in the description format.\n");
}

} // namespace

// Returns 0 on success, 1 when a hive or at least one model failed, and 2 for a wrong command
// line. --show is handled first and returns, so models, --clean and --check have no effect beside
// it.
int main(int argc, char **argv)
{
    std::string configDir, hiveFile, show;
    bool clean = false, check = false;
    std::vector<std::string> models;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but comes last does not match here; it falls through to the
        // unknown option branch and ends with 2.
        if ((a == "--config-dir" || a == "--hive") && i + 1 < argc) {
            (a == "--hive" ? hiveFile : configDir) = argv[++i];
        } else if (a == "--show" && i + 1 < argc) {
            show = argv[++i];
        } else if (a == "--clean") {
            clean = true;
        } else if (a == "--check") {
            check = true;
        } else if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "nivcam-install: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        } else {
            models.push_back(a);
        }
    }
    // Passed on through the environment, so it has to be set before DeviceHivePath is called. The
    // 1 replaces a value inherited from the shell.
    if (!configDir.empty())
        setenv(nivcam::kConfigDirEnv, configDir.c_str(), 1);
    if (!show.empty()) {
        unsigned vid = 0, pid = 0;
        char tail = 0;
        // The extra %c catches trailing text: 2f5a:0301 converts two fields and passes, 2f5a:0301x
        // converts three and is refused. The range check must precede the casts to uint16_t below,
        // which would silently cut off higher bits.
        if (std::sscanf(show.c_str(), "%x:%x%c", &vid, &pid, &tail) != 2 || vid > 0xFFFF || pid > 0xFFFF) {
            std::fprintf(stderr, "nivcam-install: --show takes VID:PID in hex, e.g. 2f5a:0301\n");
            return 2;
        }
        // Without --hive the variable is removed, so that one inherited from the shell cannot
        // redirect the path.
        if (!hiveFile.empty())
            setenv(nivcam::kHiveEnv, hiveFile.c_str(), 1);
        else
            unsetenv(nivcam::kHiveEnv);
        platform::registry::Hive hive(nivcam::DeviceHivePath(uint16_t(vid), uint16_t(pid)));
        switch (hive.load()) {
        case platform::registry::LoadStatus::Loaded: break;
        case platform::registry::LoadStatus::NoFile:
            std::fprintf(stderr, "nivcam-install: nothing installed for %04x:%04x (%s)\n", vid, pid, hive.file().c_str());
            return 1;
        default:
            std::fprintf(stderr, "nivcam-install: %s cannot be read\n", hive.file().c_str());
            return 1;
        }
        // Both ids are at most 0xFFFF here, so the text takes nine characters and the terminator.
        char name[16];
        std::snprintf(name, sizeof name, "%04x:%04x", vid, pid);
        std::fputs(nivcam::DescribeHive(hive, name, uint16_t(vid), uint16_t(pid)).c_str(), stdout);
        return 0;
    }
    // With --hive, several models would all go to the same file, so exactly one is accepted.
    if (models.empty() || (!hiveFile.empty() && models.size() != 1)) {
        usage(stderr);
        return 2;
    }
    // Done once before the loop, as each model's path is worked out inside it.
    if (!hiveFile.empty())
        setenv(nivcam::kHiveEnv, hiveFile.c_str(), 1);
    else
        unsetenv(nivcam::kHiveEnv);

    // A model that fails is counted and the loop goes on, so one bad file does not keep the others
    // from being installed.
    int failures = 0;
    for (const std::string &file : models) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "nivcam-install: cannot read %s: %s\n", file.c_str(), std::strerror(errno));
            ++failures;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        nivcam::ModelDescription model;
        std::string error;
        if (!nivcam::ParseModelDescription(text.str(), model, error)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
            ++failures;
            continue;
        }
        auto path = nivcam::DeviceHivePath(model.vid, model.pid);
        // Leaves before the hive is opened: the path is only printed, and nothing is read from it
        // or written to it.
        if (check) {
            std::printf("%s: %s (%04x:%04x), %zu values, would go to %s\n", file.c_str(), model.name.c_str(),
                        model.vid, model.pid, model.values.size(), path.c_str());
            continue;
        }
        platform::registry::Hive hive(path);
        auto loaded = hive.load();
        // Only an unreadable hive stops the model, because saving would replace contents that
        // could not be loaded. A missing file is accepted, as on a first installation.
        if (loaded == platform::registry::LoadStatus::Unreadable) {
            std::fprintf(stderr, "nivcam-install: %s cannot be read; not overwriting it\n", path.c_str());
            ++failures;
            continue;
        }
        // Works on the hive as loaded above, so the description meets the values already there
        // instead of starting from an empty hive.
        nivcam::InstallModel(model, hive, clean);
        // The success line is printed only after the save has worked; a failed save counts like a
        // failed parse.
        if (!hive.save()) {
            std::fprintf(stderr, "nivcam-install: %s\n", hive.errorString().c_str());
            ++failures;
            continue;
        }
        std::printf("installed %s (%04x:%04x): %zu values into %s\n", model.name.c_str(), model.vid, model.pid,
                    model.values.size(), path.c_str());
    }
    return failures ? 1 : 0;
}
