#include "app/shell/DisplayCheck.h"

#include <fmt/format.h>
#include <cstdlib>

#include "app/localization/Tr.h"
#include "app/shell/ShellQuoting.h"

namespace cobaltine {

namespace {

// The value following `option` (Qt also takes it with two dashes), none when absent.
std::optional<std::string> option(const std::vector<std::string>& arguments,
                                  std::string_view option) {
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument == option) return arguments[i + 1];
    }
    return std::nullopt;
}

}  // namespace

DisplayCheck::Environment DisplayCheck::processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value || !*value) return std::nullopt;
        return value;
    };
}

bool DisplayCheck::canOpen(const Environment& environment,
                           const std::vector<std::string>& arguments) {
    const bool hasX = environment("DISPLAY") || option(arguments, "-display");
    const bool hasWayland = environment("WAYLAND_DISPLAY").has_value();
    std::optional<std::string> platforms = option(arguments, "-platform");
    if (!platforms) platforms = environment("QT_QPA_PLATFORM");
    if (!platforms || platforms->empty()) return hasX || hasWayland;
    std::string_view rest = *platforms;
    while (true) {
        const std::size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (hasX) return true;
        } else if (name.starts_with("wayland")) {
            if (hasWayland) return true;
        } else if (!name.empty()) {
            return true;
        }
        if (end == std::string_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

std::string DisplayCheck::message(const std::vector<std::string>& command) {
    // Quoted, so that a folder name with a space or a quote survives pasting the line.
    std::string quoted;
    for (const std::string& word : command) {
        if (!quoted.empty()) quoted += ' ';
        quoted += shellQuoted(word);
    }
    // The address "disabled:" names no bus: left unset, the D-Bus library would start a bus of its
    // own through the virtual display (dbus-launch), which leaves its files in the home folder.
    return fmt::format(
        "{}\n{}\n  DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -s '-screen 0 1280x800x24' {}\n",
        cobaltine::tr("display.missing").toStdString(),
        cobaltine::tr("display.virtual").toStdString(), quoted);
}

}  // namespace cobaltine
