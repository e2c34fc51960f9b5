/*
 * Tests how preferences are loaded, stored and announced, and how the open-at-login switch follows
 * a desktop autostart file. The preference tests share a fixture that keeps settings and autostart
 * entry in a temporary folder, and making a second Preferences from it stands for a restart. The
 * remaining tests check the autostart entry by itself: quoting, hidden entries and the folder it
 * lives in. One of them changes the process environment and puts it back at its end.
 */
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/Preferences.h"
#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

// The order of the members matters: root is taken from folder, and the defaults and login item
// from root. Destruction runs backwards, so the folder is removed last.
struct PreferencesFixture {
    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    Defaults defaults{root / "config"};
    AutostartEntry loginItem{root / "autostart", "/usr/bin/cobaltine"};
    std::vector<Preferences::Appearance> applied;

    // The callback captures this fixture to record each applied appearance, so the returned object
    // must not outlive it.
    Preferences make() {
        return Preferences(defaults, loginItem, [this](auto a) { applied.push_back(a); });
    }
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Preferences, NothingStoredGivesTheDefaultsAndWritesNothing) {
    PreferencesFixture f;
    Preferences preferences = f.make();
    EXPECT_EQ(preferences.appearance(), Preferences::Appearance::system);
    EXPECT_TRUE(preferences.showsPercent());
    EXPECT_EQ(preferences.lowBatteryThreshold(), 20);
    EXPECT_FALSE(preferences.opensAtLogin());
    // The appearance is applied exactly once on loading, even when nothing is stored.
    EXPECT_EQ(f.applied, std::vector{Preferences::Appearance::system});
    // Reading defaults must not save them: the file does not exist until something is assigned.
    EXPECT_FALSE(std::filesystem::exists(f.root / "config" / "defaults.json"));
}

TEST(Preferences, StoredValuesLoadOrFallBackWithoutBeingRewritten) {
    struct Case {
        nlohmann::json stored;
        Preferences::Appearance appearance;
        bool showsPercent;
        int threshold;
        // The line a value that falls back logs, with the value found.
        std::optional<std::string> logged;
    };
    using A = Preferences::Appearance;
    // Builds the expected log line for a value of the wrong type, for instance that "appearance"
    // holds number where a string was expected.
    const auto otherType = [](const char* key, const char* found, const char* expected) {
        return fmt::format(R"("{}" holds {} where {} was expected; read as absent)", key, found,
                           expected);
    };
    // The cases cover two kinds of bad value: the wrong type, such as 20.5 or "30" for an integer,
    // and the right type with a value not offered, such as 25 or "Dark" with a capital. Valid
    // values, including a threshold of 0, must log nothing.
    const std::vector<Case> cases{
        {{{"lowBatteryThreshold", 25}},
         A::system,
         true,
         20,
         R"("lowBatteryThreshold" holds 25, which is no offered threshold; 20 is used)"},
        {{{"lowBatteryThreshold", 33}},
         A::system,
         true,
         20,
         R"("lowBatteryThreshold" holds 33, which is no offered threshold; 20 is used)"},
        {{{"lowBatteryThreshold", 0}}, A::system, true, 0, {}},
        {{{"lowBatteryThreshold", 50}}, A::system, true, 50, {}},
        {{{"lowBatteryThreshold", 20.5}},
         A::system,
         true,
         20,
         otherType("lowBatteryThreshold", "number", "an integer")},
        {{{"lowBatteryThreshold", "30"}},
         A::system,
         true,
         20,
         otherType("lowBatteryThreshold", "string", "an integer")},
        {{{"appearance", "Dark"}},
         A::system,
         true,
         20,
         R"("appearance" holds "Dark", which is no appearance; "system" is used)"},
        {{{"appearance", "dark"}}, A::dark, true, 20, {}},
        {{{"appearance", "light"}}, A::light, true, 20, {}},
        {{{"appearance", 1}}, A::system, true, 20, otherType("appearance", "number", "a string")},
        {{{"showsPercent", "false"}},
         A::system,
         true,
         20,
         otherType("showsPercent", "string", "a boolean")},
        {{{"showsPercent", false}}, A::system, false, 20, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps stored values and applied appearances from leaking
        // into the next one.
        PreferencesFixture f;
        for (const auto& [key, value] : c.stored.items())
            f.defaults.setData(key, value);
        // Starts after the values are stored and before the preferences are made, so it covers the
        // loading.
        const LogCapture log;
        Preferences preferences = f.make();
        SCOPED_TRACE(c.stored.dump());
        EXPECT_EQ(preferences.appearance(), c.appearance);
        EXPECT_EQ(preferences.showsPercent(), c.showsPercent);
        EXPECT_EQ(preferences.lowBatteryThreshold(), c.threshold);
        // The whole list is compared, so an extra line fails the case just as a missing one does.
        EXPECT_EQ(log.messages("defaults"),
                  c.logged ? std::vector{*c.logged} : std::vector<std::string>{});
        // The appearance is applied while loading, so the first window is drawn in it.
        EXPECT_EQ(f.applied, std::vector{c.appearance});
        // The stored value must survive a fallback: 25 stays in the defaults although 20 is used.
        for (const auto& [key, value] : c.stored.items())
            EXPECT_EQ(f.defaults.data(key), value);
    }
}

TEST(Preferences, EveryAssignmentWritesButOnlyAChangeNotifies) {
    PreferencesFixture f;
    Preferences preferences = f.make();
    int changes = 0;
    auto watch = [&] {
        // The first function reads the three preferences to be watched; the second counts the
        // notifications.
        return track(
            [&] {
                (void)preferences.appearance();
                (void)preferences.showsPercent();
                (void)preferences.lowBatteryThreshold();
            },
            [&] { ++changes; });
    };
    auto tracking = watch();
    // These three assign the values already in use. They must reach the defaults, which were empty
    // until now, without a notification.
    preferences.setAppearance(Preferences::Appearance::system);
    preferences.setShowsPercent(true);
    preferences.setLowBatteryThreshold(20);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.defaults.string("appearance"), "system");
    EXPECT_EQ(f.defaults.boolean("showsPercent"), true);
    EXPECT_EQ(f.defaults.integer("lowBatteryThreshold"), 20);
    // Assigning the current appearance again applies it again.
    EXPECT_EQ(f.applied.size(), 2U);

    preferences.setAppearance(Preferences::Appearance::dark);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.applied.back(), Preferences::Appearance::dark);
    // Watching is set up again after the first change, so that the next one is counted as well.
    tracking = watch();
    preferences.setLowBatteryThreshold(50);
    EXPECT_EQ(changes, 2);

    // A second object on the same defaults shows that the values were really stored, not just held
    // in memory.
    Preferences reloaded = f.make();
    EXPECT_EQ(reloaded.appearance(), Preferences::Appearance::dark);
    EXPECT_EQ(reloaded.lowBatteryThreshold(), 50);
}

TEST(Preferences, LoginItemMirrorsTheAutostartEntry) {
    PreferencesFixture f;
    Preferences preferences = f.make();
    const auto file = f.root / "autostart" / AutostartEntry::fileName();
    preferences.setOpensAtLogin(true);
    EXPECT_TRUE(preferences.opensAtLogin());
    // The executable is written in quotes even though this path has no character that calls for
    // them.
    EXPECT_NE(readFile(file).find("Exec=\"/usr/bin/cobaltine\"\n"), std::string::npos);

    // Switched off by the desktop: the entry stays but is hidden.
    std::ofstream(file, std::ios::app) << "Hidden=true\n";
    // The file was changed from outside, so the preference has to read it again. The temporary
    // stream above is closed at the end of its statement, which puts the added line on disk before
    // this call.
    preferences.refreshOpensAtLogin();
    EXPECT_FALSE(preferences.opensAtLogin());
    preferences.setOpensAtLogin(true);  // replaced by a visible entry
    EXPECT_TRUE(preferences.opensAtLogin());

    preferences.setOpensAtLogin(false);
    EXPECT_FALSE(preferences.opensAtLogin());
    // Switching off removes the file; it does not leave a hidden entry behind.
    EXPECT_FALSE(std::filesystem::exists(file));
    // A newly made object must reach the same answer from the disk alone.
    EXPECT_FALSE(f.make().opensAtLogin());
}

TEST(Preferences, AFailedLoginItemWriteLeavesTheSwitchOff) {
    PreferencesFixture f;
    // The autostart folder's place is taken by a file: nothing can be written there.
    std::ofstream(f.root / "autostart") << "x";
    Preferences preferences = f.make();
    // The failure is seen only through the switch: it must show what is on disk, not what was
    // asked for.
    preferences.setOpensAtLogin(true);
    EXPECT_FALSE(preferences.opensAtLogin());
}

// Two layers of escaping meet here. A quote, dollar sign or backtick gets a backslash, which is
// itself doubled in the file, so two appear; a backslash in the path becomes four. A percent sign
// is doubled. Spaces and single quotes stay as they are inside the quotes, and a path with a line
// break has no valid form.
TEST(AutostartEntry, ExecQuotesTheExecutableByTheDesktopEntryRules) {
    struct Case {
        std::string path;
        std::optional<std::string> exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/cobaltine", R"("/usr/bin/cobaltine")"},
        {"/home/a b/My Apps/cobaltine", R"("/home/a b/My Apps/cobaltine")"},
        {R"(/opt/"quoted" it's/cobaltine)", R"("/opt/\\"quoted\\" it's/cobaltine")"},
        {R"(/opt/$HOME`x`/c)", R"("/opt/\\$HOME\\`x\\`/c")"},
        {R"(/opt/back\slash/c)", R"("/opt/back\\\\slash/c")"},
        {"/opt/100%/c", R"("/opt/100%%/c")"},
        {"/opt/new\nline/c", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::execArgument(c.path), c.exec) << c.path;
}

// Spaces around the equals sign and a carriage return at the line end are tolerated. A commented
// line, a longer key that merely ends in Hidden, and the same key in another group must not count.
TEST(AutostartEntry, HiddenOnlyInTheDesktopEntryGroup) {
    struct Case {
        std::string text;
        bool isHidden;
    };
    const std::vector<Case> cases{
        {"[Desktop Entry]\nExec=x\nHidden=true\n", true},
        {"[Desktop Entry]\nHidden = true\r\n", true},
        {"[Desktop Entry]\nHidden=false\n", false},
        {"[Desktop Entry]\n# Hidden=true\n", false},
        {"[Desktop Action x]\nHidden=true\n", false},
        {"[Desktop Entry]\nX-Hidden=true\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::isHidden(c.text), c.isHidden) << c.text;
}

TEST(AutostartEntry, LivesInTheAutostartFolderOfTheConfigurationHome) {
    QTemporaryDir folder;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    // The subfolder does not exist yet, so enabling the entry has to create the path, including a
    // name with a space.
    setenv("XDG_CONFIG_HOME", (folder.path() + "/with space").toUtf8().constData(), 1);
    // Made after the variable is set, as its folder is expected to come from it.
    AutostartEntry entry("/usr/bin/cobaltine");
    EXPECT_EQ(entry.folder(),
              std::filesystem::path(folder.path().toStdString()) / "with space" / "autostart");
    EXPECT_TRUE(entry.setEnabled(true));
    EXPECT_TRUE(
        std::filesystem::is_regular_file(entry.folder() / "org.cobaltine.Cobaltine.desktop"));
    EXPECT_TRUE(entry.isEnabled());
    // An unset variable is unset again, not left empty. The checks above are EXPECT, not ASSERT,
    // so a failed one still lets the test reach this cleanup.
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace cobaltine
