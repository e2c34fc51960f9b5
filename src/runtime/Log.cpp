#include "runtime/Log.h"

#include <syslog.h>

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

}  // namespace

void Log::write(Level level, std::string_view message) const {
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
