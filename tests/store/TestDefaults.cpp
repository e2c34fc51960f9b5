/*
 * Exercises Defaults, a store of typed values under text keys, which lives in the file
 * defaults.json of a folder. Each test hands it a temporary folder, sometimes with a file, a link
 * or an obstacle already in place, then changes values and looks at what came of it. What reached
 * the disk is checked through the raw file or through a second Defaults on the same folder. Faults
 * and log lines are compared too, so a log capture has to exist before the step whose lines a test
 * counts.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/LogCapture.h"
#include "store/Defaults.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Json = nlohmann::json;

namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string textOf(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// What a file is, cheaply enough for a large one: "folder", or its size and first bytes.
std::string fingerprint(const std::filesystem::path& path) {
    // Folders are told apart first, since a folder has no bytes to read and no meaningful file
    // size.
    if (std::filesystem::is_directory(path)) return "folder";
    std::ifstream in(path, std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 64 bytes ends the read early; gcount says how many bytes came, and the
    // padding behind them is cut off. The nine bytes {"a": tru thus give "9:" followed by those
    // nine.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return std::to_string(std::filesystem::file_size(path)) + ":" + head;
}

}  // namespace

TEST(Defaults, EveryTypeSurvivesAReload) {
    TemporaryFolder folder;
    {
        // The inner scope ends this Defaults before the next one opens the folder, so the values
        // checked below can only have come from the file.
        Defaults defaults(folder.store());
        defaults.setBoolean("notices.woke.1532:110", true);
        defaults.setInteger("big", -9'000'000'000'000'000'000);
        // The largest signed 64-bit integer. A double cannot hold it and would round it up by one,
        // so an integer that passed through a floating-point number on its way to or from the file
        // would fail here.
        defaults.setInteger("top", 9'223'372'036'854'775'807);
        defaults.setNumber("ratio", 0.1);
        defaults.setString("device.selected", "hid.20.1");
        defaults.setData("software.keys", Json::parse(R"({"usb-1":{"12":[1,233]}})"));
        // Set and then removed, so that the reload shows a removal reaches the file as well as a
        // value does.
        defaults.setString("gone", "soon");
        defaults.remove("gone");
        EXPECT_TRUE(defaults.isSaved());
    }
    const Defaults reloaded(folder.store());
    EXPECT_EQ(reloaded.boolean("notices.woke.1532:110"), true);
    EXPECT_EQ(reloaded.integer("big"), -9'000'000'000'000'000'000);
    EXPECT_EQ(reloaded.integer("top"), 9'223'372'036'854'775'807);
    EXPECT_EQ(reloaded.number("ratio"), 0.1);
    EXPECT_EQ(reloaded.string("device.selected"), "hid.20.1");
    EXPECT_EQ(reloaded.data("software.keys"), Json::parse(R"({"usb-1":{"12":[1,233]}})"));
    EXPECT_EQ(reloaded.string("gone"), std::nullopt);
    EXPECT_EQ(reloaded.boolean("never.set"), std::nullopt);
}

TEST(Defaults, AValueOfAnotherTypeReadsAsAbsent) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.store());
    writeFile(folder.store() / "defaults.json", bytesOf(R"({
        "device.selected": 5, "notices.woke.1:2": "true", "float": 1.5, "flag": true,
        "huge": 18446744073709551615, "null": null, "whole": 3, "text": "x"})"));
    // Captures from before the file is opened, so that the count of lines below covers opening and
    // reads alike.
    const LogCapture log;
    const Defaults defaults(folder.store());
    EXPECT_EQ(defaults.string("device.selected"), std::nullopt);
    EXPECT_EQ(defaults.boolean("notices.woke.1:2"), std::nullopt);
    EXPECT_EQ(defaults.integer("float"), std::nullopt);  // never a float truncated
    // A boolean is not taken for 0 or 1.
    EXPECT_EQ(defaults.integer("flag"), std::nullopt);
    // The value is 2^64 - 1, too large for a signed 64-bit integer; it must read as absent and not
    // wrap round to -1.
    EXPECT_EQ(defaults.integer("huge"), std::nullopt);
    EXPECT_EQ(defaults.number("text"), std::nullopt);
    EXPECT_EQ(defaults.data("null"), std::nullopt);
    // A whole number is a number; any non-null JSON value is data for its owner to decode.
    EXPECT_EQ(defaults.number("whole"), 3.0);
    EXPECT_EQ(defaults.data("device.selected"), Json(5));
    const auto lines = log.messages("defaults");
    // One line for each of the seven reads above that found a value of the wrong type. The two
    // reads that succeed, "whole" as a number and "device.selected" as data, add none.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0],
              R"("device.selected" holds number where a string was expected; read as absent)");
    EXPECT_EQ(lines[1],
              R"("notices.woke.1:2" holds string where a boolean was expected; read as absent)");
}

TEST(Defaults, AnUnusableFileGivesEmptyDefaultsAndIsKeptAside) {
    // `make` puts something unusable at the path of defaults.json, `why` is the middle of the log
    // line expected for it, and `error` is the fault to be reported.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> make;
        const char* why;
        FileError error;
    };
    const char* noObject = "holds no JSON object";
    const FileError malformed = FileError::malformed;
    const Case cases[] = {
        {"not JSON", [](const auto& file) { writeFile(file, bytesOf("{\"a\": tru")); }, noObject,
         malformed},
        {"an array", [](const auto& file) { writeFile(file, bytesOf("[1, 2]")); }, noObject,
         malformed},
        {"a string", [](const auto& file) { writeFile(file, bytesOf("\"device.selected\"")); },
         noObject, malformed},
        {"empty", [](const auto& file) { writeFile(file, {}); }, noObject, malformed},
        {"over 1 MiB",
         [](const auto& file) {
             // Well-formed JSON, so that only its size can rule it out: 21 bytes before the run of
             // letters, 1,048,576 letters and 2 bytes after make 1,048,599, which is 23 over 1
             // MiB.
             std::ofstream out(file, std::ios::binary);
             out << R"({"device.selected": ")" << std::string(1'048'576, 'a') << "\"}";
         },
         "is larger than 1 MiB", FileError::tooLarge},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); },
         "cannot be read", FileError::unreadable},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        std::filesystem::create_directory(folder.store());
        const auto file = folder.store() / "defaults.json";
        c.make(file);
        // Taken before Defaults sees the file, because the first change moves it to another name
        // and puts a new file in its place.
        const std::string before = fingerprint(file);
        const LogCapture log;
        Defaults defaults(folder.store());
        EXPECT_EQ(defaults.data("device.selected"), std::nullopt) << c.name;
        // Nothing moves before the first change; the fault is told from the start.
        EXPECT_EQ(namesIn(folder.store()), std::set<std::string>{"defaults.json"}) << c.name;
        // The last field is still empty because nothing has been moved yet; after the first change
        // it holds the name the file was kept under.
        EXPECT_EQ(defaults.faults(), (std::vector{FileFault{file, c.error, std::nullopt}}))
            << c.name;

        // The first change is what moves the unusable file aside and writes a new one.
        defaults.setString("device.selected", "hid.7");
        EXPECT_TRUE(defaults.isSaved()) << c.name;
        // For the whole run: the values the file held are not in it.
        EXPECT_EQ(defaults.faults(), (std::vector{FileFault{file, c.error, "defaults.json.bad"}}))
            << c.name;
        EXPECT_EQ(namesIn(folder.store()),
                  (std::set<std::string>{"defaults.json", "defaults.json.bad"}))
            << c.name;
        const auto aside = folder.store() / "defaults.json.bad";
        // Same size and same first bytes, or still a folder: what was there has been moved and not
        // rewritten.
        EXPECT_EQ(fingerprint(aside), before) << c.name;
        EXPECT_EQ(textOf(file), R"({"device.selected":"hid.7"})") << c.name;
        const auto lines = log.messages("defaults");
        // One line for finding the file unusable and one for moving it; neither the read nor the
        // fault queries add more.
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], std::string("defaults.json ") + c.why + "; starting empty");
        EXPECT_EQ(lines[1], "the unusable defaults.json is kept as defaults.json.bad");
    }
}

TEST(Defaults, AnEarlierBadFileKeepsItsName) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.store());
    writeFile(folder.store() / "defaults.json.bad", bytesOf("first"));
    // Not JSON, so this file has to be moved aside too, while the name it would get is already
    // taken.
    writeFile(folder.store() / "defaults.json", bytesOf("second"));
    Defaults defaults(folder.store());
    defaults.setBoolean("a", false);
    EXPECT_EQ(textOf(folder.store() / "defaults.json.bad"), "first");
    // The next free name gets a number, so neither of the two unusable files is lost.
    EXPECT_EQ(textOf(folder.store() / "defaults.json.bad.2"), "second");
    EXPECT_EQ(textOf(folder.store() / "defaults.json"), R"({"a":false})");
}

TEST(Defaults, ALinkAtTheFileNameIsNotFollowed) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.store());
    const auto target = folder.root() / "elsewhere.json";
    // Valid JSON with a string under the key, so following the link would show up as "theirs" in
    // the first read.
    writeFile(target, bytesOf(R"({"device.selected": "theirs"})"));
    std::filesystem::create_symlink(target, folder.store() / "defaults.json");

    Defaults defaults(folder.store());
    EXPECT_EQ(defaults.string("device.selected"), std::nullopt);
    defaults.setString("device.selected", "ours");
    // Writing through the link would have changed this file, which lies outside the store's
    // folder.
    EXPECT_EQ(textOf(target), R"({"device.selected": "theirs"})");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.store() / "defaults.json"));
    // The link itself was moved aside, still pointing where it did.
    EXPECT_EQ(std::filesystem::read_symlink(folder.store() / "defaults.json.bad"), target);
}

TEST(Defaults, FolderAndFileArePrivate) {
    TemporaryFolder folder;
    // With a umask of 0 the system takes no permission bits away, so the modes checked below are
    // those Defaults itself asks for.
    ScopedUmask open(0);
    const auto nested = folder.root() / "config" / "org.cobaltine.Cobaltine";
    Defaults defaults(nested);
    EXPECT_FALSE(std::filesystem::exists(nested));  // reading creates nothing
    defaults.setInteger("n", 1);
    // The parent folder did not exist either, and is created just as private as the one inside it.
    EXPECT_EQ(permissionsOf(folder.root() / "config"), 0700u);
    EXPECT_EQ(permissionsOf(nested), 0700u);
    EXPECT_EQ(permissionsOf(nested / "defaults.json"), 0600u);
    // Saving leaves no other file behind in the folder.
    EXPECT_EQ(namesIn(nested), std::set<std::string>{"defaults.json"});
}

TEST(Defaults, AFailedSaveKeepsTheValueAndTheNextChangeSavesAgain) {
    TemporaryFolder folder;
    // A file where the folder should be: nothing can be saved until it is gone.
    const auto blocker = folder.root() / "config";
    writeFile(blocker, bytesOf("x"));
    // A path that runs through a plain file, so the folder cannot be created.
    const auto place = blocker / "org.cobaltine.Cobaltine";
    Defaults defaults(place);
    const LogCapture log;
    // The fault is observed: a view that read it hears of each change.
    int heard = 0;
    // The first function reads the faults, which ties the tracking to them; the second counts the
    // calls made when they change. The result has to be kept in `tracking`, and a new one is taken
    // before the second failure.
    const auto listen = [&] { return track([&] { (void)defaults.faults(); }, [&] { ++heard; }); };
    Tracking tracking = listen();
    defaults.setString("device.selected", "hid.1");
    EXPECT_FALSE(defaults.isSaved());
    EXPECT_EQ(log.messages("defaults"),
              std::vector<std::string>{
                  "defaults.json could not be saved; the values are kept until the next change"});
    EXPECT_EQ(defaults.string("device.selected"), "hid.1");
    // The fault list went from empty to one unwritable file, which is a change to tell.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(defaults.faults(),
              (std::vector{FileFault{place / "defaults.json", FileError::unwritable, {}}}));
    // Failing again changes nothing to tell.
    tracking = listen();
    // The value changes but the fault stays the same, so the new tracking is not called.
    defaults.setString("device.selected", "hid.2");
    EXPECT_EQ(heard, 1);

    std::filesystem::remove(blocker);
    // Setting the same value again still saves, because the earlier save failed.
    defaults.setString("device.selected", "hid.2");
    EXPECT_TRUE(defaults.isSaved());
    // The save that succeeds clears the fault, and that is the second change heard.
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(defaults.faults(), std::vector<FileFault>{});
    EXPECT_EQ(log.messages("defaults").back(), "defaults.json is saved again");
    EXPECT_EQ(Defaults(place).string("device.selected"), "hid.2");
}

TEST(Defaults, NumbersWithoutJsonFormRemoveTheKey) {
    TemporaryFolder folder;
    Defaults defaults(folder.store());
    defaults.setNumber("ratio", 2.5);
    // JSON has no form for NaN or infinity. The earlier 2.5 must go as well, or a reader would
    // take the old value for the current one.
    defaults.setNumber("ratio", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(defaults.number("ratio"), std::nullopt);
    defaults.setNumber("ratio", std::numeric_limits<double>::infinity());
    // Read through a new Defaults, so the key is shown to be missing from the file and not just
    // from memory.
    EXPECT_EQ(Defaults(folder.store()).number("ratio"), std::nullopt);
}

TEST(Defaults, TextsThatAreNotUtf8AreSavedWithReplacementCharacters) {
    TemporaryFolder folder;
    Defaults defaults(folder.store());
    // The byte FF occurs nowhere in valid UTF-8, so this text cannot be written to JSON as it is.
    defaults.setString("name", std::string("a\xFF", 2));
    EXPECT_TRUE(defaults.isSaved());
    // The "a" is kept and the bad byte becomes U+FFFD, whose UTF-8 form is the three bytes EF BF
    // BD. The save goes through instead of failing over one bad text.
    EXPECT_EQ(Defaults(folder.store()).string("name"), "a\xEF\xBF\xBD");
}

TEST(Defaults, ChangesFromManyThreadsAreAllKept) {
    TemporaryFolder folder;
    Defaults defaults(folder.store());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 8; ++i) {
                // Each thread writes keys of its own, 24 in all over the three threads, and reads
                // back one it has already set (at i = 5, the key for 2), so that reads and writes
                // of the shared store overlap.
                defaults.setInteger(fmt::format("k{}.{}", t, i), i);
                (void)defaults.integer(fmt::format("k{}.{}", t, i / 2));
            }
        });
    // All threads must have finished before the file is read again, or the last changes might not
    // be in it.
    for (auto& thread : threads)
        thread.join();
    // Had one thread's save written an older set of values over another's, some of the 24 keys
    // would be missing here.
    const Defaults reloaded(folder.store());
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(reloaded.integer(fmt::format("k{}.{}", t, i)), i);
}
