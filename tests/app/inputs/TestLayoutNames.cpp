// The names a keyboard layout prints on its letter, digit and punctuation keys, from keymaps
// built from names, and how the run's keymap is read once.
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/inputs/KeyNames.h"
#include "app/inputs/RunKeymap.h"
#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

LayoutNames compiledLayoutNames(const std::string& layout) {
    const auto keymap = Keymap::compile(KeymapNames{"pc105", layout, "", ""});
    EXPECT_TRUE(keymap.has_value()) << layout;
    return RunKeymap::namesOf(keymap ? &*keymap : nullptr);
}

// What keyName gives without a layout, for every key the layout names.
LayoutNames usFixedNames() {
    LayoutNames names;
    for (const auto& [usage, code] : layoutKeys())
        names.emplace(usage, keyName(usage));
    return names;
}

TEST(LayoutNames, USLayoutGivesTheUSNames) {
    LayoutNames expected = usFixedNames();
    expected[0x32] = "\\";  // the non-US "#" position is the backslash key
    expected[0x64] = "<";   // the ISO key beside the left Shift
    EXPECT_EQ(compiledLayoutNames("us"), expected);
}

TEST(LayoutNames, LayoutsPrintTheirOwnLettersDeadKeysAndUpperCasedText) {
    struct Row {
        std::string layout;
        std::uint8_t usage;
        std::string name;
    };
    const Row rows[] = {
        {"de", 0x1C, "Z"},                          // Y and Z change places
        {"de", 0x1D, "Y"},      {"de", 0x35, "^"},  // a dead circumflex prints its spacing mark
        {"de", 0x2E, "\u00B4"},                     // dead acute
        {"de", 0x2D, "SS"},                         // ß upper-cased by full case mapping
        {"de", 0x33, "\u00D6"}, {"de", 0x64, "<"}, {"fr", 0x04, "Q"},  // A and Q change places
        {"fr", 0x14, "A"},      {"fr", 0x1E, "&"}, {"fr", 0x35, "\u00B2"},
    };
    for (const auto& row : rows) {
        const LayoutNames names = compiledLayoutNames(row.layout);
        const auto found = names.find(row.usage);
        ASSERT_NE(found, names.end()) << row.layout << " " << int(row.usage);
        EXPECT_EQ(found->second, row.name) << row.layout << " " << int(row.usage);
    }
}

TEST(LayoutNames, NoKeymapOrOneThatDoesNotCompileGivesNoNames) {
    EXPECT_FALSE(Keymap::compile(KeymapNames{"", "no-such-layout", "", ""}).has_value());
    EXPECT_TRUE(RunKeymap::namesOf(nullptr).empty());
    // The shared keymap of the tests has no source: keys keep their US names.
    EXPECT_TRUE(RunKeymap::shared().layoutNames().empty());
    EXPECT_EQ(keyName(0x04), "A");
}

TEST(LayoutNames, SystemSourceReadsTheKeyboardSettingsAndLogsOneFailure) {
    QTemporaryDir folder;
    const std::string good = folder.filePath("keyboard").toStdString();
    std::ofstream(good)
        << "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de,us\"\n"
           "XKBVARIANT=\"nodeadkeys,\"\nXKBOPTIONS=\"\"\nBACKSPACE=\"guess\"\n";
    EXPECT_EQ(KeymapNames::read(good), (KeymapNames{"pc105", "de", "nodeadkeys", ""}));
    const RunKeymap german(RunKeymap::systemSource(nullptr, good));
    EXPECT_EQ(german.layoutNames().at(0x1C), "Z");
    EXPECT_EQ(german.layoutNames().at(0x35), "^");  // no dead keys in this variant

    const std::string bad = folder.filePath("bad").toStdString();
    std::ofstream(bad) << "XKBLAYOUT=no-such-layout\n";
    LogCapture capture;
    const RunKeymap broken(RunKeymap::systemSource(nullptr, bad));
    EXPECT_EQ(broken.keymap(), nullptr);
    EXPECT_TRUE(broken.layoutNames().empty());
    EXPECT_TRUE(broken.layoutNames().empty());
    EXPECT_EQ(capture.messages("keymap").size(), 1u);

    const RunKeymap missing(
        RunKeymap::systemSource(nullptr, folder.filePath("none").toStdString()));
    EXPECT_EQ(missing.keymap(), nullptr);
}

TEST(LayoutNames, TheRunsKeymapIsReadOnceUnderConcurrentFirstUse) {
    std::atomic<int> reads = 0;
    const RunKeymap keymap([&reads] {
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Keymap::compile(KeymapNames{"", "fr", "", ""});
    });
    std::vector<const LayoutNames*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &keymap.layoutNames(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(reads.load(), 1);
    for (const auto* names : seen)
        EXPECT_EQ(names, seen.front());
    EXPECT_EQ(seen.front()->at(0x04), "Q");
}

}  // namespace
}  // namespace cobaltine
