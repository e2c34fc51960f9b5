/*
 * Sorts the program's arguments into help, version or a run, and holds the texts printed for the
 * first two. parse() goes through the arguments once, stepping over Qt's options by name and
 * stopping at the first one it does not know. Only when neither help nor version was asked for
 * does it let DemoSources read the demo's set.
 */
#include "app/shell/CommandLine.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace cobaltine {

namespace {

using std::string_view_literals::operator""sv;

// Qt's own options (QGuiApplication's, the X11 platform's, QApplication's), which Qt takes with one
// dash or two; those of the first list take a value, as the next argument or after "=".
constexpr std::array commandLineQtValued = {
    "platform"sv,    "platformpluginpath"sv, "platformtheme"sv, "plugin"sv,  "qwindowgeometry"sv,
    "qwindowicon"sv, "qwindowtitle"sv,       "session"sv,       "display"sv, "geometry"sv,
    "style"sv,       "stylesheet"sv,         "qmljsdebugger"sv,
};
constexpr std::array commandLineQtFlags = {"reverse"sv, "widgetcount"sv, "nograb"sv, "dograb"sv,
                                           "sync"sv};

// Compares whole names, case included: "-Platform" or "-plat" matches nothing and is refused.
bool isOneOf(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::expected<CommandLine, std::string> CommandLine::parse(
    const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false;
    bool version = false;
    // The program's own path is not an argument.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Only noted here, since the remaining arguments are still checked: "--help --bogus" is
        // refused rather than answered with the usage.
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        // The set's name is not judged here; DemoSources::requested does that after the loop, and
        // only for a run.
        if (argument == "--demo" || argument.starts_with("--demo=")) continue;
        // A lone "-" counts as an argument, not an option, and so does an empty string.
        if (!argument.starts_with('-') || argument == "-")
            return std::unexpected("cobaltine: unexpected argument \"" + std::string(argument) +
                                   "\"\n" + usage());
        std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool hasValue = equals != std::string_view::npos;
        // Without "=" the count is npos and the name stays whole. "--style=Fusion" gives "style"
        // with a value, "-platform" gives "platform" without one.
        name = name.substr(0, equals);
        if (isOneOf(name, commandLineQtValued)) {
            // In "-platform xcb --demo" this skips "xcb", which would otherwise be refused as an
            // unexpected argument. When the option comes last, the index merely passes the end and
            // the loop stops.
            if (!hasValue) ++i;  // its value, when there is one, is Qt's too
            continue;
        }
        // A flag with a value, such as "-sync=1", falls through to the refusal below.
        if (!hasValue && isOneOf(name, commandLineQtFlags)) continue;
        return std::unexpected("cobaltine: unknown option \"" + std::string(argument) + "\"\n" +
                               usage());
    }
    if (help) {
        line.request = Request::help;
    } else if (version) {
        line.request = Request::version;
    } else {
        auto demo = DemoSources::requested(arguments);
        if (!demo) return std::unexpected(demo.error() + "\n");
        line.demo = *demo;
    }
    return line;
}

// Nothing ties this text to parse(): an option added there has to be described here as well.
// parse() also appends it to its own refusals, after their line feed.
std::string CommandLine::usage() {
    return "Usage: cobaltine [--demo[=SET]]\n"
           "       cobaltine --help | -h | --version\n"
           "\n"
           "Settings and batteries of gaming mice, keyboards, receivers and headsets, from the\n"
           "desktop's tray. Only one runs per session: starting it again opens the running one's\n"
           "window.\n"
           "\n"
           "Options:\n"
           "  --demo[=SET]  simulated devices instead of this computer's: SET is default (also\n"
           "                plain --demo: two emulated Razer Naga V3 Pro mice) or all (every\n"
           "                emulated device)\n"
           "  --help, -h    print this usage and exit\n"
           "  --version     print the version and build number and exit\n"
           "\n"
           "Qt's own options (such as -platform NAME or -display NAME) are passed to Qt.\n";
}

std::string CommandLine::versionLine(const RunningVersion& running) {
    return "Cobaltine " + running.version + " (" + running.build.value_or("") + ")\n";
}

}  // namespace cobaltine
