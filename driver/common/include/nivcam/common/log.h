#pragma once
// Diagnostic lines of the driver, on standard error with a "nivcam: "
// prefix. Tests can catch them with setLogSink.

#include <functional>
#include <string>

namespace nivcam {

void logLine(const std::string &line);
// printf-style; the line is cut at 1 KiB.
void logf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the output (nullptr restores standard error). Thread-safe.
void setLogSink(std::function<void(const std::string &)> sink);

} // namespace nivcam
