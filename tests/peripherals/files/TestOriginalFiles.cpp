#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/UnitOriginals.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/peripherals/files/SyncedStates.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 31);
    return bytes;
}

}  // namespace

TEST(OriginalFiles, KeepsOriginalsOfOneToOneMebibyte) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    struct Case {
        std::size_t size;
        bool kept;
    };
    for (const Case c :
         {Case{0, false}, Case{1, true}, Case{1'048'576, true}, Case{1'048'577, false}}) {
        const std::string name = "region" + std::to_string(c.size);
        EXPECT_EQ(files.keep(pattern(c.size), name), c.kept) << c.size;
        EXPECT_EQ(files.original(name).has_value(), c.kept) << c.size;
        if (c.kept) {
            EXPECT_EQ(files.original(name), pattern(c.size));
        }
    }
}

TEST(OriginalFiles, NameRules) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    for (const char* name : {"a", "Profile-1", "journal.12", "via-3434-AB12-keys.2"})
        EXPECT_TRUE(files.keep(Bytes{1}, name)) << name;
    for (const char* name : {"", ".", "..", ".a", "a.", "a..b", "a/b", "../a", "a b", "a_b",
                             "\xC3\xA9", "a\nb", "/etc/passwd"}) {
        EXPECT_FALSE(OriginalFiles::isAcceptedName(name)) << name;
        EXPECT_FALSE(files.keep(Bytes{1}, name)) << name;
        EXPECT_FALSE(files.setJournal(Bytes{1}, name)) << name;
        EXPECT_FALSE(files.setJournal(std::nullopt, name)) << name;
        EXPECT_FALSE(files.original(name)) << name;
    }
    EXPECT_EQ(namesIn(folder.store()),
              (std::set<std::string>{"a", "Profile-1", "journal.12", "via-3434-AB12-keys.2"}));
    EXPECT_EQ(namesIn(folder.root()), std::set<std::string>{"store"});
}

TEST(OriginalFiles, AKeptOriginalIsNeverReplaced) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    ASSERT_TRUE(files.keep(Bytes{1, 2, 3}, "profile"));
    // Same size, other content: the first original stays and counts as kept.
    EXPECT_TRUE(files.keep(Bytes{9, 9, 9}, "profile"));
    EXPECT_FALSE(files.keep(Bytes{1, 2}, "profile"));
    EXPECT_EQ(files.original("profile"), (Bytes{1, 2, 3}));
    // A journal-like write under the name is the only replacement there is.
    EXPECT_TRUE(files.setJournal(Bytes{4, 5}, "profile"));
    EXPECT_EQ(files.original("profile"), (Bytes{4, 5}));
}

TEST(OriginalFiles, ModesArePrivateWhateverTheUmask) {
    TemporaryFolder folder;
    ScopedUmask open(0);
    OriginalFiles files(folder.store());
    ASSERT_TRUE(files.keep(Bytes{1}, "original"));
    ASSERT_TRUE(files.setJournal(Bytes{2}, "journal"));
    EXPECT_EQ(permissionsOf(folder.store()), 0700u);
    EXPECT_EQ(permissionsOf(folder.store() / "original"), 0600u);
    EXPECT_EQ(permissionsOf(folder.store() / "journal"), 0600u);
    // No temporary copies left behind.
    EXPECT_EQ(namesIn(folder.store()), (std::set<std::string>{"original", "journal"}));
}

TEST(OriginalFiles, ReadsOnlyRegularFilesOfOneToOneMebibyte) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    ASSERT_TRUE(files.keep(Bytes{1}, "real"));
    writeFile(folder.store() / "empty", {});
    writeFile(folder.store() / "large", pattern(1'048'577));
    std::filesystem::create_directory(folder.store() / "folder");
    std::filesystem::create_symlink(folder.store() / "real", folder.store() / "link");
    for (const char* name : {"empty", "large", "folder", "link", "missing"}) {
        EXPECT_FALSE(files.original(name)) << name;
        EXPECT_FALSE(files.journal(name)) << name;
    }
    // Whatever has the name blocks a keep; none of them is overwritten or followed.
    for (const char* name : {"empty", "folder", "link"})
        EXPECT_FALSE(files.keep(Bytes{7}, name)) << name;
    EXPECT_EQ(readFile(folder.store() / "real"), Bytes{1});
    EXPECT_TRUE(std::filesystem::is_symlink(folder.store() / "link"));
}

TEST(OriginalFiles, SetJournalReplacesOrRemovesButNeverFollowsOrRecurses) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    EXPECT_TRUE(files.setJournal(std::nullopt, "journal")) << "nothing there, not even a folder";
    ASSERT_TRUE(files.setJournal(Bytes{1, 2}, "journal"));
    EXPECT_FALSE(files.setJournal(Bytes{}, "journal"));
    EXPECT_FALSE(files.setJournal(pattern(1'048'577), "journal"));
    EXPECT_EQ(files.journal("journal"), (Bytes{1, 2}));
    EXPECT_TRUE(files.setJournal(std::nullopt, "journal"));
    EXPECT_FALSE(files.journal("journal"));
    EXPECT_TRUE(files.setJournal(std::nullopt, "journal"));

    // A link under the name goes, its target stays.
    writeFile(folder.root() / "target", {5});
    std::filesystem::create_symlink(folder.root() / "target", folder.store() / "journal");
    EXPECT_TRUE(files.setJournal(std::nullopt, "journal"));
    EXPECT_EQ(readFile(folder.root() / "target"), Bytes{5});

    // A folder under the name is neither removed with its content nor replaced.
    std::filesystem::create_directory(folder.store() / "journal");
    writeFile(folder.store() / "journal" / "inside", {6});
    EXPECT_FALSE(files.setJournal(std::nullopt, "journal"));
    EXPECT_FALSE(files.setJournal(Bytes{1}, "journal"));
    EXPECT_EQ(readFile(folder.store() / "journal" / "inside"), Bytes{6});
}

// A journal set or removed is on disk when the call returns: the folder is synced after the
// change, so journal files reach the disk in the order they were set.
TEST(OriginalFiles, AJournalChangeIsSyncedBeforeItReturns) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    SyncedStates disk(folder.store(), [](std::string_view name) { return name == "journal"; });
    ASSERT_TRUE(files.setJournal(Bytes{1, 2}, "journal"));
    EXPECT_EQ(disk.synced().back(), (SyncedStates::Files{{"journal", {1, 2}}}));
    ASSERT_TRUE(files.setJournal(std::nullopt, "journal"));
    EXPECT_EQ(disk.synced().back(), SyncedStates::Files{});
}

// The first write into a store whose folder, and the folder above it, are new: once it returns,
// the disk keeps both folders with the file in them, and a power cut before leaves the file whole
// or no file. A journal is replaced in place, an original linked in once.
TEST(OriginalFiles, TheFirstWriteIntoANewStoreIsKeptWithItsFolders) {
    struct Case {
        const char* name;
        bool (*write)(OriginalFiles& files, const Bytes& bytes, const char* name);
    };
    const Case cases[] = {
        {"journal",
         [](OriginalFiles& files, const Bytes& bytes, const char* name) {
             return files.setJournal(bytes, name);
         }},
        {"keys", [](OriginalFiles& files, const Bytes& bytes, const char* name) {
             return files.keep(bytes, name);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto store = folder.root() / "data" / "store";
        OriginalFiles files(store);
        SyncedStates disk(store, [](std::string_view name) { return !name.starts_with("."); });
        const Bytes bytes{1, 2};
        ASSERT_TRUE(c.write(files, bytes, c.name));
        const SyncedStates::Files written{{c.name, bytes}};
        EXPECT_EQ(disk.synced().back(), written);
        for (const auto& state : disk.possible())
            EXPECT_TRUE(state.empty() || state == written) << state.size() << " files";
    }
}

TEST(OriginalFiles, TwoThreadsKeepingOneOriginalMakeOneFile) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store());
    for (int round = 0; round < 20; ++round) {
        const std::string name = "region" + std::to_string(round);
        std::atomic<int> ready = 0;
        std::array<bool, 2> results{};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                OriginalFiles own(folder.store());
                ++ready;
                while (ready < 2) {
                }
                results[t] = own.keep(pattern(4096, static_cast<std::uint8_t>(round)), name);
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_TRUE(results[0] && results[1]) << round;
        EXPECT_EQ(files.original(name), pattern(4096, static_cast<std::uint8_t>(round)));
    }
    EXPECT_EQ(namesIn(folder.store()).size(), 20u) << "one file per name, no temporaries";
}

// A store whose read-back finds other bytes than were written, as a failing disk would.
class MisreadingFiles : public OriginalFiles {
  public:
    using OriginalFiles::OriginalFiles;
    std::optional<Bytes> original(std::string_view name) const override {
        auto bytes = OriginalFiles::original(name);
        if (bytes && isMisreading) bytes->front() ^= 0xFF;
        return bytes;
    }
    bool isMisreading = true;
};

TEST(OriginalFiles, AnOriginalThatDoesNotReadBackIsNotLeftBehind) {
    TemporaryFolder folder;
    MisreadingFiles files(folder.store());
    EXPECT_FALSE(files.keep(Bytes{1, 2, 3}, "profile"));
    EXPECT_TRUE(namesIn(folder.store()).empty());
    // Otherwise the next keep of the same size would take the corrupt file as the original.
    files.isMisreading = false;
    EXPECT_TRUE(files.keep(Bytes{1, 2, 3}, "profile"));
    EXPECT_EQ(files.original("profile"), (Bytes{1, 2, 3}));
}

// Removing a file that did not read back, and its temporary name, is on disk before keep
// returns: a power cut must not bring the file back for the next keep to trust. A file that read
// back is on disk alone, without its temporary name.
TEST(OriginalFiles, AnOriginalThatDoesNotReadBackIsGoneFromTheDisk) {
    TemporaryFolder folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.store()));
    MisreadingFiles files(folder.store());
    SyncedStates disk(folder.store(), [](std::string_view) { return true; });
    EXPECT_FALSE(files.keep(Bytes{1, 2, 3}, "profile"));
    EXPECT_EQ(disk.synced().back(), SyncedStates::Files{});
    files.isMisreading = false;
    EXPECT_TRUE(files.keep(Bytes{1, 2, 3}, "profile"));
    EXPECT_EQ(disk.synced().back(), (SyncedStates::Files{{"profile", {1, 2, 3}}}));
}

TEST(UnitOriginals, PrefixesNamesAndSearchesFormerPrefixesForOriginalsOnly) {
    TemporaryFolder folder;
    auto files = std::make_shared<OriginalFiles>(folder.store());
    const UnitKey unit(0x3434, 0x0A11, "AB12");
    UnitOriginals unitFiles(files, "via", unit, {"keychron-AB12-", "old-"});
    EXPECT_EQ(unitFiles.prefix(), "via-3434-AB12-");

    ASSERT_TRUE(files->keep(Bytes{1, 2}, "old-keys"));
    ASSERT_TRUE(files->keep(Bytes{3, 4}, "keychron-AB12-keys"));
    // The first former prefix in order wins.
    EXPECT_EQ(unitFiles.original("keys"), (Bytes{3, 4}));
    // Kept under a former prefix: size comparison only, nothing new is written.
    EXPECT_TRUE(unitFiles.keep(Bytes{9, 9}, "keys"));
    EXPECT_FALSE(unitFiles.keep(Bytes{9}, "keys"));
    EXPECT_FALSE(files->original("via-3434-AB12-keys"));

    ASSERT_TRUE(unitFiles.keep(Bytes{5}, "lights"));
    EXPECT_EQ(files->original("via-3434-AB12-lights"), Bytes{5});

    // Journals live under the current prefix only.
    ASSERT_TRUE(files->setJournal(Bytes{7}, "keychron-AB12-journal"));
    EXPECT_FALSE(unitFiles.journal("journal"));
    ASSERT_TRUE(unitFiles.setJournal(Bytes{8}, "journal"));
    EXPECT_EQ(files->journal("via-3434-AB12-journal"), Bytes{8});
    EXPECT_EQ(files->journal("keychron-AB12-journal"), Bytes{7});

    // Listed without the unit's prefix, under the current one and the former ones; another
    // unit's names are not the unit's.
    ASSERT_TRUE(files->keep(Bytes{6}, "via-3434-CD34-lamps"));
    EXPECT_EQ(unitFiles.namesStarting("l"), (std::set<std::string>{"lights"}));
    EXPECT_EQ(unitFiles.namesStarting(""),
              (std::set<std::string>{"journal", "keys", "lights"}));
}

// The list holds every name the store gives an original or a journal for; an item it never gives
// may be listed too, as a caller reads each name it looks for.
TEST(OriginalFiles, NamesStartingListsWhatItGivesAndNothingBeforeTheFolderIsMade) {
    TemporaryFolder folder;
    OriginalFiles files(folder.store() / "not-made-yet");
    EXPECT_EQ(files.namesStarting("n"), std::set<std::string>{});

    ASSERT_TRUE(files.keep(Bytes{1}, "n28000-6d60"));
    ASSERT_TRUE(files.keep(Bytes{2}, "m28000"));
    ASSERT_TRUE(files.setJournal(Bytes{3}, "n-journal"));
    // Items the store never gives: a folder named like an original (listed), a name it does not
    // accept (not listed).
    std::filesystem::create_directory(files.directory / "n1");
    std::ofstream(files.directory / "n 2") << "x";
    EXPECT_EQ(files.namesStarting("n"), (std::set<std::string>{"n-journal", "n1", "n28000-6d60"}));
    EXPECT_FALSE(files.original("n1"));
}
