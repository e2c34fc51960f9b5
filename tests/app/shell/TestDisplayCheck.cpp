#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DisplayCheck.h"

namespace cobaltine {
namespace {

TEST(DisplayCheck, OpensOnlyAPlatformWhoseDisplayIsThere) {
    struct Case {
        std::map<std::string, std::string, std::less<>> environment;
        std::vector<std::string> arguments;
        bool canOpen;
    };
    const Case cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, false},
        // A list is tried in turn.
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}, {}, false},
        // Qt's own arguments come before the environment.
        {{{"QT_QPA_PLATFORM", "xcb"}}, {"-platform", "offscreen"}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform", "xcb"}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {"-display", ":1"}, true},
        // An option's name as the last argument names nothing.
        {{{"QT_QPA_PLATFORM", "xcb"}}, {"--demo", "-display"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"cobaltine"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string trace;
        for (const auto& [name, value] : c.environment)
            trace += name + "=" + value + " ";
        for (const std::string& argument : arguments)
            trace += argument + " ";
        SCOPED_TRACE(trace);
        const auto environment = [&c](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end() || found->second.empty()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(DisplayCheck::canOpen(environment, arguments), c.canOpen);
    }
}

// The hint runs the command under a virtual display with the session bus disabled: under a bare
// xvfb-run the D-Bus library would otherwise start a bus of its own through that display.
TEST(DisplayCheck, TheMessageRunsTheCommandUnderAVirtualDisplayWithoutASessionBus) {
    EXPECT_EQ(DisplayCheck::message("/opt/cobaltine --demo=all"),
              "No display: Cobaltine needs a graphical session (DISPLAY or WAYLAND_DISPLAY).\n"
              "Without one, run it under a virtual display, without a session bus:\n"
              "  DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -s '-screen 0 1280x800x24' "
              "/opt/cobaltine --demo=all\n");
}

}  // namespace
}  // namespace cobaltine
