/*
 * Builds the default device list in two steps: gather candidates in order of preference, then keep
 * the first name of each real device until count is reached. Stable by-id links come first, so
 * they win over the ttyUSB or ttyACM node they point to. A missing directory simply adds no
 * candidates.
 */
#include "platform/serial/port_names.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::serial {

namespace {

// ttyUSB10 after ttyUSB2.
bool numericLess(const std::string &a, const std::string &b, size_t prefix)
{
    const auto num = [prefix](const std::string &s) {
        try {
            return std::stoll(s.substr(prefix));
        } catch (...) {
            // A suffix that is no number, or is too large for one, sorts ahead of the numbered
            // names.
            return -1LL;
        }
    };
    // Comparing as text would put "ttyUSB10" before "ttyUSB2"; here 2 < 10 decides, and text only
    // breaks ties.
    const long long na = num(a), nb = num(b);
    return na != nb ? na < nb : a < b;
}

std::vector<fs::path> withPrefix(const fs::path &dir, const std::string &prefix)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // The bare prefix without a suffix is no port name.
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        return numericLess(a, b, prefix.size());
    });
    std::vector<fs::path> out;
    for (const auto &n : names)
        out.push_back(dir / n);
    return out;
}

} // namespace

std::vector<std::string> defaultDevices(const fs::path &devRoot, size_t count)
{
    std::vector<fs::path> candidates;
    std::error_code ec;
    std::vector<fs::path> byId;
    for (const auto &e : fs::directory_iterator(devRoot / "serial" / "by-id", ec))
        byId.push_back(e.path());
    std::sort(byId.begin(), byId.end());
    candidates = byId;
    for (const char *prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        auto more = withPrefix(devRoot, prefix);
        candidates.insert(candidates.end(), more.begin(), more.end());
    }

    std::vector<std::string> out;
    std::set<fs::path> seen;
    for (const auto &c : candidates) {
        if (out.size() >= count)
            break;
        std::error_code cec;
        const fs::path real = fs::weakly_canonical(c, cec);
        // insert() reports false for a target already listed. If the path cannot be resolved, the
        // name itself serves as the key.
        if (!seen.insert(cec ? c : real).second)
            continue;
        out.push_back(c.string());
    }
    return out;
}

} // namespace platform::serial
