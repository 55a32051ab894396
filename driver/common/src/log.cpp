/*
 * Sends log lines to one process-wide sink, or to stderr while none is set; a mutex serialises
 * output and sink changes.
 */
#include "nivcam/common/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace nivcam {
namespace {
std::mutex sinkMutex;
std::function<void(const std::string &)> &sink()
{
    static std::function<void(const std::string &)> s;
    return s;
}
} // namespace

void logLine(const std::string &line)
{
    // Held while the sink runs, so a sink must not call logLine, logf or setLogSink: the mutex is
    // not recursive.
    std::lock_guard lock(sinkMutex);
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "nivcam: %s\n", line.c_str());
}

void logf(const char *format, ...)
{
    // Longer messages are cut to 1023 characters.
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    logLine(buf);
}

void setLogSink(std::function<void(const std::string &)> s)
{
    std::lock_guard lock(sinkMutex);
    // An empty function brings back the stderr output.
    sink() = std::move(s);
}

} // namespace nivcam
