#include <QProcess>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DisplayCheck.h"
#include "app/shell/ShellQuoting.h"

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
// xvfb-run the D-Bus library would otherwise start a bus of its own through that display. The
// words of the command are quoted for the shell.
TEST(DisplayCheck, TheMessageRunsTheCommandUnderAVirtualDisplayWithoutASessionBus) {
    EXPECT_EQ(DisplayCheck::message({"/opt/my bin/cobaltine", "--demo=all"}),
              "No display: Cobaltine needs a graphical session (DISPLAY or WAYLAND_DISPLAY).\n"
              "Without one, run it under a virtual display, without a session bus:\n"
              "  DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -s '-screen 0 1280x800x24' "
              "/opt/my\\ bin/cobaltine --demo=all\n");
}

// Words quoted as bash's `printf %q` quotes them.
TEST(ShellQuoting, QuotesAsPrintfQDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/cobaltine", "/usr/bin/cobaltine"},
        {"--demo=all", "--demo=all"},
        {"a:b@c%d+e.f_g-h", "a:b@c%d+e.f_g-h"},
        {"", "''"},
        {"my bin/cobaltine", "my\\ bin/cobaltine"},
        {"it's", "it\\'s"},
        {"say \"hi\"", "say\\ \\\"hi\\\""},
        {"a\\b", "a\\\\b"},
        {"$HOME`x`;|&()<>!{}*[?]^,",
         "\\$HOME\\`x\\`\\;\\|\\&\\(\\)\\<\\>\\!\\{\\}\\*\\[\\?\\]\\^\\,"},
        // A tilde expands at the start and after = or :; a hash begins a comment at the start.
        {"~x", "\\~x"},
        {"x~y", "x~y"},
        {"a=~b:~c", "a=\\~b:\\~c"},
        {"#a", "\\#a"},
        {"a#", "a#"},
        {"é ü", "é\\ ü"},
        // A control character takes the $'...' form for the whole word.
        {"a\nb", "$'a\\nb'"},
        {"it's\t x", "$'it\\'s\\t x'"},
        {"\x01\x1b\x7f\\", "$'\\001\\E\\177\\\\'"},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(shellQuoted(word), quoted) << word;
}

// Each quoted word, given to a shell, comes back as it was: to a POSIX sh every word without a
// control character, to bash every word.
TEST(ShellQuoting, AShellReadsEachWordBackWhole) {
    const std::vector<std::string> words{
        "my bin's/cobaltine", "", "--demo=all", "a\"b\\c$d`e`", "~/x #y", "é", "{a,b}*?"};
    const auto echoed = [](const char* shell, const std::vector<std::string>& given) {
        QString line = "printf '<%s>\\n'";
        QString expected;
        for (const std::string& word : given) {
            line += " " + QString::fromStdString(shellQuoted(word));
            expected += "<" + QString::fromStdString(word) + ">\n";
        }
        QProcess process;
        process.start(shell, {"-c", line});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), expected)
            << line.toStdString();
    };
    echoed("sh", words);
    std::vector<std::string> controls = words;
    controls.push_back("a\nb");
    controls.push_back("tab\there 'quoted'");
    echoed("bash", controls);
}

}  // namespace
}  // namespace cobaltine
