// The software remapper's actions: strokes built from key presses, validation with the accepted
// key set and desktop entries, and the stored JSON forms.
#include <linux/input-event-codes.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/inputs/AcceptedKeys.h"
#include "app/inputs/SoftwareAction.h"

namespace cobaltine {
namespace {

// Follows a software action from a key press to its stored form. KeyStroke::make turns a key code,
// the held modifiers and the key's base text into a code, flag bits and a label.
// SoftwareAction::validated then returns a cleaned copy or nothing, using the accepted key codes
// and, for applications, the desktop entry on disk. The JSON functions write and read single
// actions, and encodeAll and decodeAll handle whole maps of them by number. The tests share no
// state, and the one that needs files makes its own temporary folder.
TEST(KeyStroke, StrokesOfKeyPresses) {
    struct Row {
        std::uint16_t code;
        HeldModifiers held;
        std::string baseText;
        KeyStroke stroke;
    };
    // The flag bits are Shift 0x20000, Control 0x40000, Alt 0x80000 and Super 0x100000, so Shift
    // with Super is 0x120000 and Control with Alt is 0xC0000. The label is the modifier marks
    // followed by the upper-cased base text or the key's own mark. Keys with neither, such as
    // Escape, Delete and F13, show # and their decimal key code.
    const Row rows[] = {
        {KEY_A, {.shift = true, .super = true}, "a", {KEY_A, 0x120000, "\u21E7\u2318A"}},
        {KEY_F10, {.control = true, .alt = true}, "", {KEY_F10, 0xC0000, "\u2303\u2325F10"}},
        {KEY_SPACE, {}, " ", {KEY_SPACE, 0, "\u2423"}},
        {KEY_ENTER, {}, "\r", {KEY_ENTER, 0, "\u21A9"}},
        {KEY_ESC, {}, "\x1b", {KEY_ESC, 0, "#1"}},
        {KEY_DELETE, {.control = true}, "\x7f", {KEY_DELETE, 0x40000, "\u2303#111"}},
        {KEY_F13, {}, "", {KEY_F13, 0, "#183"}},
        {KEY_MINUS, {}, "\u00DF", {KEY_MINUS, 0, "SS"}},
        {KEY_SEMICOLON, {}, "\u00F6", {KEY_SEMICOLON, 0, "\u00D6"}},
        {KEY_LEFTBRACE, {.shift = true}, "[", {KEY_LEFTBRACE, 0x20000, "\u21E7["}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KeyStroke::make(row.code, row.held, row.baseText), row.stroke) << row.code;
}

TEST(KeyStroke, LabelsKeepPrintableScalarsUpToEight) {
    // Spaces are dropped along with control characters, in the middle as well as at the ends. The
    // limit of eight counts Unicode scalars rather than bytes, and longer labels are cut, not
    // refused.
    EXPECT_EQ(KeyStroke::cleanedLabel(" \u2318 A\x7f"), "\u2318A");
    EXPECT_EQ(KeyStroke::cleanedLabel("ABCDEFGHIJKL"), "ABCDEFGH");
    EXPECT_EQ(KeyStroke::cleanedLabel("\u00E9\t\u00E8\n"), "\u00E9\u00E8");
    EXPECT_EQ(KeyStroke::cleanedLabel(""), "");
}

TEST(AcceptedKeys, KeyboardKeysWithoutPowerAndSysRq) {
    // This set is wider than what a device capture takes: Escape, F24 and the volume keys are
    // accepted here. Play/pause and brightness are not, so being a media key does not decide it.
    for (int code : {KEY_A, KEY_F13, KEY_F24, KEY_MUTE, KEY_VOLUMEUP, KEY_RIGHTMETA, KEY_KP0,
                     KEY_102ND, KEY_HENKAN, KEY_ESC})
        EXPECT_TRUE(isAcceptedKeyCode(std::uint16_t(code))) << code;
    for (int code : {KEY_POWER, KEY_SYSRQ, KEY_PLAYPAUSE, KEY_BRIGHTNESSUP, KEY_SLEEP, 0, 0x2FF})
        EXPECT_FALSE(isAcceptedKeyCode(std::uint16_t(code))) << code;
}

TEST(SoftwareAction, ShortcutsAndMacrosKeepAcceptedKeysModifierBitsAndCleanLabels) {
    const auto shortcut = [](std::uint16_t code, std::uint64_t flags, std::string label) {
        return SoftwareAction{SoftwareAction::Shortcut{code, flags, std::move(label)}};
    };
    // Only the four modifier bits survive, a mask of 0x1E0000: 0x1F0000 loses 0x10000, and
    // 0x800000 in the next check becomes 0. Stray flags and untidy labels are repaired, whereas a
    // key code outside the accepted set refuses the whole action.
    EXPECT_EQ(shortcut(KEY_F24, 0x1F0000, "F24").validated(), shortcut(KEY_F24, 0x1E0000, "F24"));
    EXPECT_EQ(shortcut(KEY_A, 0x800000, " \u2318 A\x7f").validated(),
              shortcut(KEY_A, 0, "\u2318A"));
    for (int refused : {KEY_POWER, KEY_SYSRQ, KEY_PLAYPAUSE, 0})
        EXPECT_EQ(shortcut(std::uint16_t(refused), 0, "X").validated(), std::nullopt) << refused;

    // Carries one stray flag bit and a ten-letter label, so the comparison below fails unless each
    // stroke of the macro is cleaned.
    const KeyStroke stroke{KEY_B, 0x1F0000, "ABCDEFGHIJ"};
    SoftwareAction::Macro full{std::vector<KeyStroke>(64, stroke)};
    SoftwareAction::Macro cleaned{
        std::vector<KeyStroke>(64, KeyStroke{KEY_B, 0x1E0000, "ABCDEFGH"})};
    EXPECT_EQ(SoftwareAction{full}.validated(), SoftwareAction{cleaned});
    // 64 strokes is the longest macro. One more refuses it instead of cutting it short, which
    // would change what it types.
    SoftwareAction::Macro tooLong{std::vector<KeyStroke>(65, stroke)};
    EXPECT_EQ(SoftwareAction{tooLong}.validated(), std::nullopt);
    for (int refused : {KEY_POWER, KEY_SYSRQ, KEY_PLAYPAUSE}) {
        // The bad key sits in the middle, so checking just the first or last stroke would miss it.
        // The macro is refused whole, not stored without that stroke.
        SoftwareAction::Macro holding{std::vector<KeyStroke>(3, stroke)};
        holding.strokes[1].keyCode = std::uint16_t(refused);
        EXPECT_EQ(SoftwareAction{holding}.validated(), std::nullopt) << refused;
    }
    // A macro needs at least one stroke.
    EXPECT_EQ(SoftwareAction{SoftwareAction::Macro{}}.validated(), std::nullopt);
    EXPECT_EQ(SoftwareAction{SoftwareAction::ShowDesktop{}}.validated(),
              SoftwareAction{SoftwareAction::ShowDesktop{}});
}

TEST(SoftwareAction, ApplicationsAreDesktopEntriesOfApplications) {
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    std::ofstream(root / "editor.desktop") << "[Desktop Entry]\nType=Application\nName=Editor\n"
                                              "Exec=editor\n";
    // Each of the following entries breaks a rule: a type other than Application, a suffix in
    // capitals, the type under another group, a file that no longer exists, and a directory with
    // the right suffix.
    std::ofstream(root / "link.desktop") << "[Desktop Entry]\nType=Link\nURL=https://x.org\n";
    std::ofstream(root / "EDITOR.DESKTOP") << "[Desktop Entry]\nType=Application\n";
    std::ofstream(root / "notes.desktop") << "[Other]\nType=Application\n";
    std::ofstream(root / "gone.desktop") << "[Desktop Entry]\nType=Application\n";
    std::filesystem::remove(root / "gone.desktop");
    std::filesystem::create_directory(root / "folder.desktop");
    const auto application = [](const std::filesystem::path& path) {
        return SoftwareAction{SoftwareAction::Application{path.string()}};
    };
    EXPECT_EQ(application(root / "editor.desktop").validated(),
              application(root / "editor.desktop"));
    // Dropping the leading slash leaves a relative path to the valid entry, which must be refused
    // because paths have to be absolute.
    const std::string relative = (root / "editor.desktop").string().substr(1);
    for (const std::string& refused :
         {relative, (root / "EDITOR.DESKTOP").string(), (root / "gone.desktop").string(),
          (root / "link.desktop").string(), (root / "notes.desktop").string(),
          (root / "folder.desktop").string(), (root / ".desktop").string()})
        EXPECT_EQ(application(refused).validated(), std::nullopt) << refused;
}

TEST(SoftwareAction, JsonFormsByteForByte) {
    struct Row {
        SoftwareAction action;
        std::string json;
    };
    // Member order is part of the stored form: keyCode, flags, label. A plain nlohmann::json
    // object sorts its members and would put flags first, so toJson has to keep the order of
    // insertion. Flags are written in decimal, 0x120000 as 1179648, and a macro's strokes sit in
    // an array under _0.
    const Row rows[] = {
        {{SoftwareAction::MissionControl{}}, R"({"missionControl":{}})"},
        {{SoftwareAction::ShowDesktop{}}, R"({"showDesktop":{}})"},
        {{SoftwareAction::ApplicationWindows{}}, R"({"applicationWindows":{}})"},
        {{SoftwareAction::Application{"/usr/share/applications/x.desktop"}},
         R"({"application":{"path":"/usr/share/applications/x.desktop"}})"},
        {{SoftwareAction::Shortcut{30, 0x120000, "\u21E7\u2318A"}},
         "{\"shortcut\":{\"keyCode\":30,\"flags\":1179648,\"label\":\"\u21E7\u2318A\"}}"},
        {{SoftwareAction::Macro{{{30, 0, "A"}, {48, 0x40000, "\u2303B"}}}},
         "{\"macro\":{\"_0\":[{\"keyCode\":30,\"flags\":0,\"label\":\"A\"},"
         "{\"keyCode\":48,\"flags\":262144,\"label\":\"\u2303B\"}]}}"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.action.toJson().dump(), row.json);
        // Reading the same text back must give an equal action, so both directions are held to one
        // form.
        EXPECT_EQ(SoftwareAction::fromJson(nlohmann::json::parse(row.json)), row.action)
            << row.json;
    }
    // JSON member names are strings, so the map's numbers are written in quotes, in ascending
    // order.
    EXPECT_EQ(SoftwareAction::encodeAll({{3, rows[1].action}, {7, rows[4].action}}),
              "{\"3\":" + rows[1].json + ",\"7\":" + rows[4].json + "}");
}

TEST(SoftwareAction, DecodingNeedsExactlyOneCaseAndWholeMembers) {
    // nlohmann::json::parse throws on malformed text, so the samples in this test are well-formed
    // JSON and the refusals come from fromJson.
    const auto decoded = [](std::string_view text) {
        return SoftwareAction::fromJson(nlohmann::json::parse(text));
    };
    // Returns a fixed word on success, so an unexpected decode shows up as a readable mismatch and
    // error() is not read when there is a value.
    const auto failure = [&decoded](std::string_view text) {
        const auto action = decoded(text);
        return action ? std::string("decoded") : action.error();
    };
    EXPECT_EQ(failure(R"({"showDesktop":{},"shortcut":{"keyCode":1,"flags":0,"label":""}})"),
              "Invalid number of keys found, expected one.");
    // Unknown members are ignored and do not count as cases. On its own, as in the next check, an
    // unknown member leaves zero cases and gives the same error as two.
    EXPECT_EQ(decoded(R"({"showDesktop":{},"note":1})"),
              SoftwareAction{SoftwareAction::ShowDesktop{}});
    EXPECT_EQ(failure(R"({"note":{}})"), "Invalid number of keys found, expected one.");
    // Numbers must fit the key code exactly: 65536 is one past the largest std::uint16_t and would
    // wrap to 0 if merely narrowed. Missing members are errors too and get no default.
    for (std::string_view broken :
         {R"({"showDesktop":1})", R"({"application":{}})", R"({"application":{"path":3}})",
          R"({"shortcut":{"keyCode":65536,"flags":0,"label":""}})",
          R"({"shortcut":{"keyCode":-1,"flags":0,"label":""}})",
          R"({"shortcut":{"keyCode":1.5,"flags":0,"label":""}})",
          R"({"shortcut":{"keyCode":1,"label":""}})", R"({"macro":{"_0":[{}]}})", R"({"macro":{}})",
          R"([])"})
        EXPECT_FALSE(decoded(broken).has_value()) << broken;
}

TEST(SoftwareAction, StoredActionsAreReadWholeOrNotAtAll) {
    const auto all =
        SoftwareAction::decodeAll(R"({"2":{"showDesktop":{}},"7":{"missionControl":{}}})");
    // The message is evaluated only if the assertion fails, which is when error() may be read.
    ASSERT_TRUE(all.has_value()) << all.error();
    EXPECT_EQ(*all, (std::map<int, SoftwareAction>{{2, {SoftwareAction::ShowDesktop{}}},
                                                   {7, {SoftwareAction::MissionControl{}}}}));
    // One bad entry discards the good one beside it: a name that is not a whole number, or an
    // unknown case. Text that is not JSON, such as a lone brace, must come back as an error and
    // not as an exception.
    for (std::string_view broken : {R"({"2":{"showDesktop":{}},"x":{"missionControl":{}}})",
                                    R"({"2":{"showDesktop":{}},"3":{"nothing":{}}})",
                                    R"({"2.5":{"showDesktop":{}}})", R"([1])", "{", ""})
        EXPECT_FALSE(SoftwareAction::decodeAll(broken).has_value()) << broken;
}

}  // namespace
}  // namespace cobaltine
