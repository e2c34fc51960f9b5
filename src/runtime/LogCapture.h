#pragma once
// LogCapture: while it lives, every Log's lines go to it instead of the system log (standard error
// still gets its copy), so a test can read them. Lines from any thread; a capture made while
// another lives takes the lines until it ends, then the earlier one takes them again.
#include <mutex>
#include <string>
#include <vector>

#include "runtime/Log.h"

namespace cobaltine {

class LogCapture {
  public:
    struct Line {
        Log::Level level;
        std::string category;
        std::string message;
        bool operator==(const Line&) const = default;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines logged so far, oldest first.
    [[nodiscard]] std::vector<Line> lines() const;
    // The messages of one category, oldest first.
    [[nodiscard]] std::vector<std::string> messages(std::string_view category) const;

  private:
    friend class Log;
    void add(Line line);

    LogCapture* previous_ = nullptr;
    mutable std::mutex lock_;
    std::vector<Line> lines_;
};

}  // namespace cobaltine
