#pragma once
// Log: the program's system log, one logger per category, with the bundle identifier as the
// subsystem. Lines go to syslog(3), which journald keeps, as "category: message", and also to
// standard error, as "level category: message", when that is a terminal or COBALTINE_LOG=stderr.
//
// Messages are fmt format strings. Values are shown as they are unless the caller marks them
// private (device names, serials): Log::privately(value) shows "<private>" in their place.
//
//   Log trace("deteccion");
//   trace.notice("abierto {} en {}", Log::privately(name), sourceID);
//
// Levels: debug, info, default (notice()) and error. Tests read the lines through a LogCapture.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace cobaltine {

class Log {
  public:
    enum class Level { debug, info, default_, error };

    // A value that the log shows as "<private>".
    template <class T>
    struct Private {
        const T& value;
    };
    template <class T>
    [[nodiscard]] static Private<T> privately(const T& value) {
        return Private<T>{value};
    }

    explicit Log(std::string category) : category_(std::move(category)) {}

    [[nodiscard]] const std::string& category() const { return category_; }

    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::debug, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::info, fmt::format(format, std::forward<Args>(args)...));
    }
    // The default level.
    template <class... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::default_, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        write(Level::error, fmt::format(format, std::forward<Args>(args)...));
    }

    // A line already formatted. Any thread.
    void write(Level level, std::string_view message) const;

  private:
    std::string category_;
};

}  // namespace cobaltine

template <class T>
struct fmt::formatter<cobaltine::Log::Private<T>> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const cobaltine::Log::Private<T>&, Context& context) const {
        return fmt::formatter<std::string_view>::format("<private>", context);
    }
};
