#include "runtime/Log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "peripherals/BundleIdentifier.h"
#include "runtime/LogCapture.h"

namespace cobaltine {

namespace {

std::mutex& captureLock() {
    static std::mutex lock;
    return lock;
}

LogCapture*& activeCapture() {
    static LogCapture* capture = nullptr;
    return capture;
}

int priority(Log::Level level) {
    switch (level) {
        case Log::Level::debug:
            return LOG_DEBUG;
        case Log::Level::info:
            return LOG_INFO;
        case Log::Level::default_:
            return LOG_NOTICE;
        case Log::Level::error:
            return LOG_ERR;
    }
    return LOG_NOTICE;
}

std::string_view levelName(Log::Level level) {
    switch (level) {
        case Log::Level::debug:
            return "debug";
        case Log::Level::info:
            return "info";
        case Log::Level::default_:
            return "notice";
        case Log::Level::error:
            return "error";
    }
    return "notice";
}

// Someone runs the program from a terminal, or asked for the lines: the system log alone is not
// seen there, and a machine may have no syslog socket at all. Asked at each line, as a test may
// redirect standard error or set the variable.
bool echoesToStandardError() {
    if (::isatty(STDERR_FILENO) == 1) return true;
    const char* choice = std::getenv("COBALTINE_LOG");
    return choice && std::strcmp(choice, "stderr") == 0;
}

// The line as a terminal shows it: control characters (from a device's texts, say) are written
// as \xNN escapes, so a line can neither steer the terminal nor split into two.
std::string terminalLine(Log::Level level, std::string_view category, std::string_view message) {
    std::string line = fmt::format("{} {}: ", levelName(level), category);
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            line += fmt::format("\\x{:02x}", byte);
        else
            line += c;
    }
    line += '\n';
    return line;
}

}  // namespace

void Log::write(Level level, std::string_view message) const {
    if (echoesToStandardError()) {
        // One write per line, so lines of several threads do not mix.
        const std::string line = terminalLine(level, category_, message);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    {
        std::lock_guard guard(captureLock());
        if (LogCapture* capture = activeCapture()) {
            capture->add({level, category_, std::string(message)});
            return;
        }
    }
    // The identifier is a literal, so the pointer openlog keeps stays valid.
    static const bool opened = [] {
        openlog(bundleIdentifier.data(), LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    syslog(priority(level), "%s: %.*s", category_.c_str(), static_cast<int>(message.size()),
           message.data());
}

LogCapture::LogCapture() {
    std::lock_guard guard(captureLock());
    previous_ = std::exchange(activeCapture(), this);
}

LogCapture::~LogCapture() {
    std::lock_guard guard(captureLock());
    if (activeCapture() == this) activeCapture() = previous_;
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

std::vector<std::string> LogCapture::messages(std::string_view category) const {
    std::lock_guard guard(lock_);
    std::vector<std::string> found;
    for (const auto& line : lines_)
        if (line.category == category) found.push_back(line.message);
    return found;
}

void LogCapture::add(Line line) {
    std::lock_guard guard(lock_);
    lines_.push_back(std::move(line));
}

}  // namespace cobaltine
