#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <span>
#include <string>

#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/FakeMemory.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/peripherals/files/MemoryOriginals.h"
#include "tests/peripherals/files/SyncedStates.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;

namespace {

// Wraps a store and refuses journal writes or deletions on request, as a full or failing disk.
class FlakyStore : public OriginalStore {
  public:
    explicit FlakyStore(std::shared_ptr<OriginalStore> inner) : inner(std::move(inner)) {}
    bool keep(ByteView bytes, std::string_view name) override { return inner->keep(bytes, name); }
    std::optional<Bytes> original(std::string_view name) const override {
        return inner->original(name);
    }
    std::optional<Bytes> journal(std::string_view name) const override {
        return inner->journal(name);
    }
    bool setJournal(std::optional<ByteView> bytes, std::string_view name) override {
        if (bytes ? refusesWriting : refusesDeleting) return false;
        return inner->setJournal(bytes, name);
    }
    std::shared_ptr<OriginalStore> inner;
    bool refusesWriting = false;
    bool refusesDeleting = false;
};

// A recovery of the journal `entries` over "a" (its stage the user's, see stageByUser) and "b",
// from the memory a row gives, on a shared unit or one with a serial.
struct StageRow {
    const char* name;
    bool isShared;
    Bytes a, b;
    Result<Recovery> outcome;
    Bytes aAfter, bAfter;
};

class PersistentStoreTest : public ::testing::Test {
  protected:
    PersistentStoreTest()
        : files(std::make_shared<OriginalFiles>(folder.store())),
          flaky(std::make_shared<FlakyStore>(files)),
          unit(0x1532, 0x0084, "PM1234") {}

    PersistentStore makeStore(std::vector<std::string> formerly = {}) {
        return PersistentStore(UnitOriginals(flaky, "test", unit, std::move(formerly)));
    }
    std::optional<Bytes> journalFile() const { return files->journal("test-1532-PM1234-journal"); }
    static Journal::State pending(std::vector<Journal::Entry> entries) {
        return Journal::Pending{std::move(entries)};
    }

    void expectStageRows(const std::vector<Journal::Entry>& entries, std::span<const StageRow> rows);

    TemporaryFolder folder;
    std::shared_ptr<OriginalFiles> files;
    std::shared_ptr<FlakyStore> flaky;
    UnitKey unit;
    FakeMemory memory;
};

}  // namespace

TEST_F(PersistentStoreTest, TransactionKeepsOriginalsWritesAndDeletesItsJournal) {
    memory.regions = {{"keys", {1, 2}}, {"lights", {3}}, {"macros", {}}};
    auto store = makeStore();
    ASSERT_EQ(store.transaction({memory.step("keys", {9, 9}), memory.step("lights", {8}),
                                 memory.step("macros", {7, 7, 7})}),
              ok());
    EXPECT_EQ(memory.regions, (std::map<std::string, Bytes>{
                                  {"keys", {9, 9}}, {"lights", {8}}, {"macros", {7, 7, 7}}}));
    EXPECT_EQ(store.original("keys"), (Bytes{1, 2}));
    EXPECT_EQ(store.original("lights"), Bytes{3});
    EXPECT_FALSE(store.original("macros")) << "an empty region has no original";
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    EXPECT_FALSE(journalFile());
    // Each region read once, plus twice while its original is kept; one read-back per write.
    EXPECT_EQ(memory.log, (std::vector<std::string>{
                              "read keys", "read keys", "read keys", "read lights", "read lights",
                              "read lights", "read macros", "read macros", "write keys",
                              "read keys", "settle keys", "write lights", "read lights",
                              "settle lights", "write macros", "read macros", "settle macros"}));

    // Once kept, an original is not read again.
    memory.log.clear();
    ASSERT_EQ(store.transaction({memory.step("keys", {1, 2})}), ok());
    EXPECT_EQ(memory.log,
              (std::vector<std::string>{"read keys", "write keys", "read keys", "settle keys"}));
    EXPECT_EQ(store.original("keys"), (Bytes{1, 2}));
}

TEST_F(PersistentStoreTest, TransactionsOfAtMost255Steps) {
    PersistentStore store(UnitOriginals(std::make_shared<MemoryOriginals>(), "test", unit));
    const auto steps = [&](std::size_t count) {
        std::vector<Step> list;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string region = "r" + std::to_string(i);
            memory.regions[region] = {static_cast<std::uint8_t>(i)};
            list.push_back(memory.step(region, {static_cast<std::uint8_t>(i + 1)}));
        }
        return list;
    };
    EXPECT_EQ(store.transaction(steps(256)), fail(E::invalidValue));
    EXPECT_TRUE(memory.log.empty()) << "nothing is read";
    EXPECT_EQ(store.transaction(steps(255)), ok());
    EXPECT_EQ(memory.regions["r254"], Bytes{255});
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
}

// 300 regions of 4000 bytes: more than 255 steps, and a journal of about 2.4 MB. Bounded, the
// transaction is refused before anything is read; unbounded, its journal is a head and links of
// at most 1 MiB each. A device that fails for good midway leaves the whole chain pending:
// recovery puts every region back, setting aside keeps the head with its links, and neither
// leaves a link behind; written whole, no journal file stays.
TEST_F(PersistentStoreTest, AnUnboundedTransactionChainsItsJournal) {
    constexpr std::size_t count = 300;
    constexpr std::size_t size = 4000;
    const std::string prefix = "test-1532-PM1234-";
    for (std::size_t i = 0; i < count; ++i)
        memory.regions["r" + std::to_string(i)] = Bytes(size, static_cast<std::uint8_t>(i));
    const auto before = memory.regions;
    const auto wanted = [&](std::size_t i) { return Bytes(size, static_cast<std::uint8_t>(i + 7)); };
    const auto steps = [&] {
        std::vector<Step> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(memory.step("r" + std::to_string(i), wanted(i)));
        return list;
    };
    const auto linkFile = [&](std::size_t link) {
        return files->journal(prefix + "journal-" + std::to_string(link));
    };
    auto store = makeStore();
    EXPECT_EQ(store.transaction(steps()), fail(E::invalidValue));
    EXPECT_TRUE(memory.log.empty()) << "nothing is read";

    memory.writeErrors["r270"] = E::damaged;
    EXPECT_EQ(store.transaction(steps(), PersistentStore::Bound::unbounded), fail(E::damaged));
    const auto head = journalFile();
    ASSERT_TRUE(head);
    const auto chain = Journal::chain(*head);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->entries, count);
    EXPECT_GT(chain->links, 2u) << "the bytes, not only the count, need links";
    std::vector<Bytes> links;
    for (std::size_t link = 1; link <= chain->links; ++link) {
        auto bytes = linkFile(link);
        ASSERT_TRUE(bytes) << link;
        EXPECT_LE(bytes->size(), PersistentStore::largestJournalFile);
        links.push_back(std::move(*bytes));
    }
    const auto state = store.state();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
    const auto& entries = std::get<Journal::Pending>(state).entries;
    ASSERT_EQ(entries.size(), count);
    EXPECT_EQ(entries[270], (Journal::Entry{"r270", before.at("r270"), wanted(270)}));
    EXPECT_EQ(memory.regions["r269"], wanted(269));

    memory.writeErrors.clear();
    EXPECT_EQ(store.recover(steps()), Recovery::rolledBack);
    EXPECT_EQ(memory.regions, before);
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    EXPECT_FALSE(linkFile(1));

    memory.writeErrors["r270"] = E::damaged;
    EXPECT_EQ(store.transaction(steps(), PersistentStore::Bound::unbounded), fail(E::damaged));
    EXPECT_EQ(store.setAside(), ok());
    EXPECT_EQ(files->original(prefix + "journal.1"), head);
    for (std::size_t link = 1; link <= links.size(); ++link) {
        EXPECT_EQ(files->original(prefix + "journal.1-" + std::to_string(link)), links[link - 1]);
        EXPECT_FALSE(linkFile(link));
    }
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));

    memory.writeErrors.clear();
    EXPECT_EQ(store.transaction(steps(), PersistentStore::Bound::unbounded), ok());
    EXPECT_EQ(memory.regions["r299"], wanted(299));
    EXPECT_FALSE(journalFile());
    EXPECT_FALSE(linkFile(1));
}

// A chain reads only with its head and every link the head names: links left without their head
// are no journal, and a head missing any of its links, or with one entry fewer in them, is
// unreadable, never part of a chain. A link beyond those the head names is not read.
TEST_F(PersistentStoreTest, AChainReadsWholeOrNotAtAll) {
    std::vector<Journal::Entry> entries;
    for (std::size_t i = 0; i < 600; ++i)
        entries.push_back({"r" + std::to_string(i), {static_cast<std::uint8_t>(i)}, {1}});
    const auto chained = Journal::files(entries, PersistentStore::largestJournalFile);
    ASSERT_TRUE(chained);
    ASSERT_EQ(chained->size(), 4u) << "a head and links of 255, 255 and 90 entries";
    const std::vector<Journal::Entry> lastLink(entries.end() - 90, entries.end());
    const Bytes shortLink = *Journal::bytes({lastLink.begin(), lastLink.end() - 1});

    // File 0 is the head, file n the n-th link; none removes the file.
    struct Case {
        const char* what;
        std::map<std::size_t, std::optional<Bytes>> changes;
        Journal::State state;
    };
    const Journal::State unreadable = Journal::Unreadable{};
    const Case cases[] = {
        {"whole", {}, pending(entries)},
        {"a link left from a longer chain", {{4, chained->at(3)}}, pending(entries)},
        {"the head gone, its links left", {{0, std::nullopt}}, Journal::None{}},
        {"the first link gone", {{1, std::nullopt}}, unreadable},
        {"a middle link gone", {{2, std::nullopt}}, unreadable},
        {"the last link gone", {{3, std::nullopt}}, unreadable},
        {"every link gone", {{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}}, unreadable},
        {"the last link an entry short", {{3, shortLink}}, unreadable},
    };
    for (const Case& c : cases) {
        std::map<std::size_t, std::optional<Bytes>> chain(c.changes);
        for (std::size_t at = 0; at < chained->size(); ++at) chain.try_emplace(at, chained->at(at));
        auto stored = std::make_shared<MemoryOriginals>();
        for (const auto& [at, bytes] : chain)
            if (bytes)
                stored->files[at == 0 ? "test-1532-PM1234-journal"
                                      : "test-1532-PM1234-journal-" + std::to_string(at)] = *bytes;
        EXPECT_EQ(PersistentStore(UnitOriginals(stored, "test", unit)).state(), c.state) << c.what;
    }
}

// On a file system that keeps directory changes in any order until the folder is synced, a power
// cut may leave any state between two syncs. While a chained journal is written, recovered, and
// another written and deleted after success, every such state reads as the whole journal then
// pending or as none: never as an unreadable journal, part of a chain or a mix of two chains.
TEST_F(PersistentStoreTest, APowerCutLeavesAChainedJournalWholeOrNone) {
    constexpr std::size_t count = 300;  // links of 255 and 45 entries
    const std::string prefix = "test-1532-PM1234-";
    for (std::size_t i = 0; i < count; ++i)
        memory.regions["r" + std::to_string(i)] = {static_cast<std::uint8_t>(i)};
    // Every region changed by the amount, and the journal that change keeps.
    const auto change = [&](int amount) {
        std::vector<Step> steps;
        std::vector<Journal::Entry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string region = "r" + std::to_string(i);
            const Bytes wanted{static_cast<std::uint8_t>(i + amount)};
            steps.push_back(memory.step(region, wanted));
            entries.push_back({region, {static_cast<std::uint8_t>(i)}, wanted});
        }
        return std::pair{steps, pending(entries)};
    };
    const auto [firstSteps, first] = change(1);
    const auto [secondSteps, second] = change(2);
    auto store = makeStore();
    SyncedStates disk(folder.store(), [&](std::string_view name) {
        return name.starts_with(prefix + "journal");
    });

    memory.writeErrors["r280"] = E::damaged;
    ASSERT_EQ(store.transaction(firstSteps, PersistentStore::Bound::unbounded), fail(E::damaged));
    ASSERT_EQ(store.state(), first);
    memory.writeErrors.clear();
    ASSERT_EQ(store.recover(firstSteps), Recovery::rolledBack);
    ASSERT_EQ(store.transaction(secondSteps, PersistentStore::Bound::unbounded), ok());
    ASSERT_EQ(store.state(), Journal::State(Journal::None{}));

    std::set<std::string> seen;
    for (const auto& files : disk.possible()) {
        auto stored = std::make_shared<MemoryOriginals>();
        stored->files = files;
        const Journal::State state = PersistentStore(UnitOriginals(stored, "test", unit)).state();
        std::string names;
        for (const auto& [name, bytes] : files) names += " " + name;
        if (state == first) seen.insert("first");
        if (state == second) seen.insert("second");
        EXPECT_TRUE(state == Journal::State(Journal::None{}) || state == first || state == second)
            << (std::holds_alternative<Journal::Unreadable>(state) ? "unreadable" : "other entries")
            << " from files:" << names;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"first", "second"})) << "both chains reached the disk";
}

// The first transaction of a unit into a store whose folder is new. By the time the device is
// written, the disk keeps the folder with the region's original and the pending journal, so a
// power cut from then on leaves the journal to recover with: a store that lost its new folder
// would have no journal for the half-written region, and the next first write would keep that
// region as its original. A power cut before the write leaves no journal, or the pending one.
TEST_F(PersistentStoreTest, TheFirstTransactionIntoANewStoreKeepsItsFolderBeforeTheWrite) {
    memory.regions = {{"keys", {1, 2}}};
    auto store = makeStore();
    SyncedStates disk(folder.store(), [](std::string_view name) { return !name.starts_with("."); });
    const auto stateOf = [&](const SyncedStates::Files& files) {
        auto stored = std::make_shared<MemoryOriginals>();
        stored->files = files;
        return PersistentStore(UnitOriginals(stored, "test", unit));
    };
    std::optional<SyncedStates::Files> keptAtTheWrite;
    Step step = memory.step("keys", {9, 9});
    step.write = [&, write = step.write](const Bytes& bytes) {
        keptAtTheWrite = disk.synced().back();
        return write(bytes);
    };
    ASSERT_EQ(store.transaction({step}), ok());
    ASSERT_TRUE(keptAtTheWrite);
    const Journal::State pendingWrite = pending({{"keys", {1, 2}, {9, 9}}});
    EXPECT_EQ(stateOf(*keptAtTheWrite).state(), pendingWrite);
    EXPECT_EQ(stateOf(*keptAtTheWrite).original("keys"), (Bytes{1, 2}));
    for (const auto& files : disk.possible()) {
        const Journal::State state = stateOf(files).state();
        EXPECT_TRUE(state == Journal::State(Journal::None{}) || state == pendingWrite)
            << files.size() << " files";
    }
}

TEST_F(PersistentStoreTest, RefusedRegionsFailBeforeAnyWrite) {
    memory.regions = {{"a", {1}}};
    auto store = makeStore();
    struct Case {
        std::vector<Step> steps;
        PeripheralError error;
    };
    const std::string longName(256, 'n');
    memory.regions[longName] = {1};
    memory.regions["b/c"] = {1};
    const Case cases[] = {
        {{memory.step("journal", {2})}, E::invalidValue},
        {{memory.step("made", {2})}, E::invalidValue},
        {{memory.step("journal.7", {2})}, E::invalidValue},
        // The links of a chained journal.
        {{memory.step("journal-1", {2})}, E::invalidValue},
        {{memory.step(longName, {2})}, E::invalidValue},
        {{memory.step("a", {2}), memory.step("a", {3})}, E::invalidValue},
        {{memory.step("a", {2}), memory.step("b/c", {3})}, E::failure},
    };
    for (const Case& c : cases) {
        memory.log.clear();
        EXPECT_EQ(store.transaction(c.steps), fail(c.error));
        EXPECT_TRUE(memory.writes().empty());
        EXPECT_FALSE(journalFile());
    }
    EXPECT_EQ(memory.regions["a"], Bytes{1});
}

TEST_F(PersistentStoreTest, AStaleBaseOrInvalidContentWritesNothing) {
    memory.regions = {{"a", {1}}, {"b", {2}}};
    auto store = makeStore();
    EXPECT_EQ(store.transaction({memory.step("a", {5}, Bytes{1}), memory.step("b", {6}, Bytes{9})}),
              fail(E::stale));
    EXPECT_TRUE(memory.writes().empty());
    EXPECT_FALSE(journalFile());
    EXPECT_EQ(store.original("a"), Bytes{1}) << "originals kept for earlier steps stay";

    Step invalid = memory.step("b", {6});
    invalid.isValid = [](const Bytes& bytes) { return bytes.size() == 2; };
    EXPECT_EQ(store.transaction({invalid}), fail(E::invalidResponse));
    // A device answering two different contents cannot be secured.
    memory.scriptedReads["b"] = {{2}, {2}, {3}};
    EXPECT_EQ(store.transaction({memory.step("b", {6})}), fail(E::invalidResponse));
    EXPECT_TRUE(memory.writes().empty());
}

TEST_F(PersistentStoreTest, AFailedStepUndoesTheWrittenOnesInReverseOrder) {
    memory.regions = {{"a", {1}}, {"b", {2}}, {"c", {3}}, {"d", {4}}};
    memory.keepsContent = {"c"};
    auto store = makeStore();
    EXPECT_EQ(store.transaction({memory.step("a", {5}), memory.step("b", {6}),
                                 memory.step("c", {7}), memory.step("d", {8})}),
              fail(E::unverified));
    EXPECT_EQ(memory.regions,
              (std::map<std::string, Bytes>{{"a", {1}}, {"b", {2}}, {"c", {3}}, {"d", {4}}}));
    EXPECT_EQ(memory.writes(),
              (std::vector<std::string>{"write a", "write b", "write c", "write b", "write a"}));
    // Undone regions are settled back with (previous, wanted); the failing one is not.
    using Settle = std::tuple<std::string, Bytes, Bytes>;
    EXPECT_EQ(
        memory.settles,
        (std::vector<Settle>{{"a", {5}, {1}}, {"b", {6}, {2}}, {"b", {2}, {6}}, {"a", {1}, {5}}}));
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    EXPECT_FALSE(journalFile());
}

TEST_F(PersistentStoreTest, AnErrorOfTheDeviceIsPassedOnAfterTheUndo) {
    memory.regions = {{"a", {1}}, {"b", {2}}};
    memory.writeErrors = {{"b", E::busy}};
    auto store = makeStore();
    EXPECT_EQ(store.transaction({memory.step("a", {5}), memory.step("b", {6})}), fail(E::busy));
    EXPECT_EQ(memory.regions, (std::map<std::string, Bytes>{{"a", {1}}, {"b", {2}}}));
    EXPECT_FALSE(journalFile());
}

TEST_F(PersistentStoreTest, DamagedLeavesTheJournalPendingForRecovery) {
    memory.regions = {{"a", {1}}, {"b", {2}}, {"c", {3}}};
    memory.garbles = {{"b", {0xEE}}};
    auto store = makeStore();
    const std::vector<Step> steps{memory.step("a", {5}), memory.step("b", {6}),
                                  memory.step("c", {7})};
    EXPECT_EQ(store.transaction(steps), fail(E::damaged));
    const auto entries =
        std::vector<Journal::Entry>{{"a", {1}, {5}}, {"b", {2}, {6}}, {"c", {3}, {7}}};
    EXPECT_EQ(store.state(), pending(entries));
    EXPECT_EQ(memory.regions["c"], Bytes{3}) << "later steps are not touched";

    // While it is pending nothing else may be secured or written.
    EXPECT_EQ(store.transaction({memory.step("c", {7})}), fail(E::damaged));
    EXPECT_EQ(store.open("c", memory.reader("c")), fail(E::damaged));
    EXPECT_EQ(store.kept("a"), fail(E::damaged));
    EXPECT_EQ(store.vacant("z", memory.reader("z")), fail(E::damaged));
    // Another opening of the unit sees it too.
    EXPECT_EQ(makeStore().state(), pending(entries));

    memory.garbles.clear();
    memory.settles.clear();
    EXPECT_EQ(store.recover(steps), Recovery::rolledBack);
    EXPECT_EQ(memory.regions, (std::map<std::string, Bytes>{{"a", {1}}, {"b", {2}}, {"c", {3}}}));
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    // Every region, rewritten or not, is settled with its previous content, last first.
    using Settle = std::tuple<std::string, Bytes, Bytes>;
    EXPECT_EQ(memory.settles,
              (std::vector<Settle>{{"c", {3}, {7}}, {"b", {2}, {6}}, {"a", {1}, {5}}}));
    EXPECT_EQ(store.recover(steps), fail(E::failure)) << "nothing left to recover";
}

namespace {

// The record a recovery kept, as the store reads it.
std::optional<Bytes> recordIn(const PersistentStore& store) {
    const Result<std::optional<Bytes>> record = store.recoveryRecord();
    EXPECT_TRUE(record.has_value());
    return record ? *record : std::nullopt;
}

// A recovery of `store`'s journal over `memory` whose driver writes after it, with its `record`.
Result<Recovery> recoverWithRecord(PersistentStore& store, FakeMemory& memory,
                                   std::optional<Bytes> record) {
    const PersistentStore::Lookup lookup =
        [&memory](const Journal::Entry& entry) -> Result<std::optional<Step>> {
        return std::optional(memory.step(entry.region, entry.wanted));
    };
    return store.recover(lookup, PersistentStore::Note::unread, PersistentStore::Ending::byDriver,
                         std::move(record));
}

}  // namespace

// A driver's record of what the device was when its recovery began (the profile it ran, say) is
// kept with the side begun, before the first write: a cut recovery leaves it for the next one,
// which replaces it with its own or, giving none, leaves it; it is read only beside its journal,
// and it goes with the journal.
TEST_F(PersistentStoreTest, ADriversRecordIsKeptWithTheSideBegunUntilTheJournalGoes) {
    memory.regions = {{"a", {2}}};
    auto store = makeStore();
    const std::vector<Journal::Entry> entries = {{"a", {1}, {2}}};
    ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-PM1234-journal"));
    const auto recover = [&](std::optional<Bytes> record) {
        return recoverWithRecord(store, memory, std::move(record));
    };
    EXPECT_EQ(recordIn(store), std::nullopt) << "no recovery began";
    EXPECT_EQ(recover(Bytes{}), fail(E::invalidValue));
    EXPECT_TRUE(memory.writes().empty());

    // Each cut recovery: the record it gives, and the one the next recovery finds.
    const struct {
        const char* name;
        std::optional<Bytes> given;
        std::optional<Bytes> kept;
    } cuts[] = {
        {"the first recovery keeps its record", Bytes{7}, Bytes{7}},
        {"one that gives none leaves it", std::nullopt, Bytes{7}},
        {"one that gives another replaces it", Bytes{8, 9}, Bytes{8, 9}},
    };
    memory.writeErrors = {{"a", E::timeout}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        EXPECT_FALSE(recover(cut.given).has_value());
        EXPECT_EQ(store.state(), pending(entries));
        EXPECT_EQ(recordIn(store), cut.kept);
    }
    memory.writeErrors.clear();
    EXPECT_EQ(recover(std::nullopt), Recovery::rolledBack);
    EXPECT_EQ(memory.regions["a"], Bytes{1});
    EXPECT_EQ(recordIn(store), (Bytes{8, 9})) << "kept until the driver ends";
    EXPECT_EQ(store.endRecovery(), ok());
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    EXPECT_EQ(recordIn(store), std::nullopt);
    EXPECT_FALSE(files->journal("test-1532-PM1234-journal.begun")) << "the record is left behind";
}

// On a shared store the record is kept only once the memory is judged this unit's: a recovery
// that finds another unit's memory keeps nothing of it.
TEST_F(PersistentStoreTest, AStaleRecoveryKeepsNoRecord) {
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    memory.regions = {{"a", {9}}};
    auto store = makeStore();
    const std::vector<Journal::Entry> entries = {{"a", {1}, {2}}};
    ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
    EXPECT_EQ(recoverWithRecord(store, memory, Bytes{7}), fail(E::stale));
    EXPECT_EQ(recordIn(store), std::nullopt);
    EXPECT_FALSE(files->journal("test-1532-84-shared-journal.begun"));
    EXPECT_EQ(store.state(), pending(entries));
    EXPECT_TRUE(memory.writes().empty());
}

// A transaction's note travels last in its journal for the driver's recovery; recovery writes,
// judges and settles the regions alone, as for a journal without one.
TEST_F(PersistentStoreTest, ATransactionsNoteTravelsInItsJournalAndNamesNoRegion) {
    const Bytes note{'n', 1};
    const Journal::Entry noteEntry{std::string(Journal::noteRegion), {}, note};
    memory.regions = {{"a", {1}}, {"b", {2}}};
    memory.garbles = {{"b", {0xEE}}};
    auto store = makeStore();
    const std::vector<Step> steps{memory.step("a", {5}), memory.step("b", {6})};
    EXPECT_EQ(store.transaction(steps, PersistentStore::Bound::bounded, note), fail(E::damaged));
    const std::vector<Journal::Entry> entries{{"a", {1}, {5}}, {"b", {2}, {6}}, noteEntry};
    ASSERT_EQ(store.state(), pending(entries));
    EXPECT_EQ(Journal::note(entries), note);
    EXPECT_EQ(Journal::note({{"a", {1}, {5}}}), std::nullopt);
    EXPECT_FALSE(store.original(Journal::noteRegion)) << "no original is kept for a note";

    // A driver that reads no note has no step for it.
    EXPECT_EQ(store.recover(steps), fail(E::damaged));
    EXPECT_EQ(store.state(), pending(entries));

    memory.garbles.clear();
    memory.settles.clear();
    EXPECT_EQ(store.recover(steps, PersistentStore::Note::read), Recovery::rolledBack);
    EXPECT_EQ(memory.regions, (std::map<std::string, Bytes>{{"a", {1}}, {"b", {2}}}));
    EXPECT_EQ(memory.settles.size(), 2u);
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));

    // A unit without a serial: the note is of neither side, and the regions alone decide.
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    for (const auto& [a, b, outcome] :
         {std::tuple{Bytes{5}, Bytes{6}, Recovery::completed},
          std::tuple{Bytes{1}, Bytes{2}, Recovery::untouched}}) {
        memory = FakeMemory();
        memory.regions = {{"a", a}, {"b", b}};
        auto shared = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
        EXPECT_EQ(shared.recover({memory.step("a", {5}), memory.step("b", {6})},
                                 PersistentStore::Note::read),
                  outcome);
        EXPECT_TRUE(memory.writes().empty());
    }

    // Two notes are no journal this store writes.
    memory = FakeMemory();
    memory.regions = {{"a", {5}}, {"b", {6}}};
    auto twice = makeStore();
    const auto doubled = Journal::bytes({{"a", {1}, {5}}, noteEntry, noteEntry});
    ASSERT_TRUE(files->setJournal(*doubled, "test-1532-84-shared-journal"));
    EXPECT_EQ(twice.recover({memory.step("a", {5})}, PersistentStore::Note::read),
              fail(E::damaged));
    EXPECT_TRUE(memory.log.empty());
}

// One part of a secured region (one key of a keymap) is written under a journal of that part
// alone, read back, and undone or left pending as a transaction's step would be.
TEST_F(PersistentStoreTest, APartOfASecuredRegionIsJournaledAlone) {
    memory.regions = {{"map", {1, 2}}, {"map.1", {2}}, {"other", {3}}};
    auto store = makeStore();
    const auto door = store.open("map", memory.reader("map"));
    ASSERT_TRUE(door.has_value());
    memory.log.clear();
    ASSERT_EQ(store.write(*door, memory.step("map.1", {9}), {2}), ok());
    EXPECT_EQ(memory.regions["map.1"], Bytes{9});
    EXPECT_EQ(memory.log,
              (std::vector<std::string>{"write map.1", "read map.1", "settle map.1"}));
    EXPECT_FALSE(journalFile());
    EXPECT_FALSE(store.original("map.1")) << "the region's original stands for its parts";

    // Parts of other regions, reserved names and stale plans are refused unwritten.
    const struct {
        const char* name;
        Step step;
        Bytes previous;
        PeripheralError error;
    } refused[] = {
        {"another region", memory.step("other", {5}), {3}, E::invalidValue},
        {"a name only beginning alike", memory.step("mapx", {5}), {3}, E::invalidValue},
        {"a stale plan", memory.step("map.1", {5}, Bytes{4}), {9}, E::stale},
    };
    memory.log.clear();
    for (const auto& row : refused)
        EXPECT_EQ(store.write(*door, row.step, row.previous), fail(row.error)) << row.name;
    EXPECT_TRUE(memory.writes().empty());

    // A device error is passed on once the part holds its previous bytes again.
    memory.writeErrors = {{"map.1", E::busy}};
    EXPECT_EQ(store.write(*door, memory.step("map.1", {5}), {9}), fail(E::busy));
    EXPECT_EQ(memory.regions["map.1"], Bytes{9});
    EXPECT_FALSE(journalFile());

    // A part left unknown keeps its journal, and recovery puts its previous bytes back.
    memory.writeErrors.clear();
    memory.garbles = {{"map.1", {0xEE}}};
    const Step part = memory.step("map.1", {5});
    EXPECT_EQ(store.write(*door, part, {9}), fail(E::damaged));
    EXPECT_EQ(store.state(), pending({{"map.1", {9}, {5}}}));
    EXPECT_EQ(store.write(*door, part, {9}), fail(E::damaged)) << "nothing while pending";
    memory.garbles.clear();
    EXPECT_EQ(store.recover({part}), Recovery::rolledBack);
    EXPECT_EQ(memory.regions["map.1"], Bytes{9});
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
}

// Device memory shared with a child process, so the child can die in the middle of a write and
// the parent sees exactly what reached the device.
struct SharedRegions {
    static constexpr std::size_t count = 3;
    static constexpr std::size_t size = 16;
    std::array<std::array<std::uint8_t, size>, count> data;
    int crashAtRegion;  // this region's write stops halfway and the process ends
};

TEST_F(PersistentStoreTest, ACrashMidTransactionIsRolledBackByteForByte) {
    void* mapping = ::mmap(nullptr, sizeof(SharedRegions), PROT_READ | PROT_WRITE,
                           MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* shared = new (mapping) SharedRegions{};
    for (std::size_t r = 0; r < SharedRegions::count; ++r)
        for (std::size_t i = 0; i < SharedRegions::size; ++i)
            shared->data[r][i] = static_cast<std::uint8_t>(r * 16 + i);
    const auto before = shared->data;
    shared->crashAtRegion = 1;

    std::vector<Bytes> log;
    const auto steps = [&] {
        std::vector<Step> list;
        for (std::size_t r = 0; r < SharedRegions::count; ++r) {
            const std::string region = "bank" + std::to_string(r);
            auto& bytes = shared->data[r];
            list.emplace_back(
                region, Bytes(SharedRegions::size, static_cast<std::uint8_t>(0xA0 + r)),
                [](const Bytes& content) { return content.size() == SharedRegions::size; },
                [&bytes]() -> Result<Bytes> { return Bytes(bytes.begin(), bytes.end()); },
                [&bytes, shared, r](const Bytes& value) -> Status {
                    const bool crashes = shared->crashAtRegion == static_cast<int>(r);
                    const std::size_t length = crashes ? value.size() / 2 : value.size();
                    std::copy_n(value.begin(), length, bytes.begin());
                    if (crashes) ::_exit(0);
                    return ok();
                },
                [&log, r](const Bytes& now, const Bytes&) -> Status {
                    log.push_back(Bytes{static_cast<std::uint8_t>(r)});
                    log.push_back(now);
                    return ok();
                });
        }
        return list;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = makeStore();
        const Status result = store.transaction(steps());
        ::_exit(result ? 1 : 2);  // reaching here means the crash did not happen
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child must stop inside the second write";

    // The first region holds the new bytes, the second half of them, the third the old ones.
    EXPECT_EQ(shared->data[0][0], 0xA0);
    EXPECT_EQ(shared->data[1][0], 0xA1);
    EXPECT_EQ(shared->data[1][15], 0x1F);
    EXPECT_EQ(shared->data[2], before[2]);

    shared->crashAtRegion = -1;
    auto store = makeStore();
    const auto state = store.state();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
    EXPECT_EQ(std::get<Journal::Pending>(state).entries.size(), 3u);
    EXPECT_EQ(store.recover(steps()), Recovery::rolledBack);
    EXPECT_EQ(shared->data, before);
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    // Settled from the last region to the first, each with its previous bytes.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], Bytes{2});
    EXPECT_EQ(log[1], Bytes(before[2].begin(), before[2].end()));
    EXPECT_EQ(log[4], Bytes{0});
    ::munmap(mapping, sizeof(SharedRegions));
}

TEST_F(PersistentStoreTest, AJournalThatCannotBeDeletedIsDamagedAndRecoverable) {
    memory.regions = {{"a", {1}}};
    auto store = makeStore();
    flaky->refusesDeleting = true;
    EXPECT_EQ(store.transaction({memory.step("a", {2})}), fail(E::damaged));
    EXPECT_EQ(memory.regions["a"], Bytes{2});
    EXPECT_EQ(store.state(), pending({{"a", {1}, {2}}}));
    flaky->refusesDeleting = false;
    EXPECT_EQ(store.recover({memory.step("a", {2})}), Recovery::rolledBack);
    EXPECT_EQ(memory.regions["a"], Bytes{1});
}

TEST_F(PersistentStoreTest, AJournalThatCannotBeWrittenStopsBeforeTheDevice) {
    memory.regions = {{"a", {1}}};
    auto store = makeStore();
    flaky->refusesWriting = true;
    EXPECT_EQ(store.transaction({memory.step("a", {2})}), fail(E::failure));
    EXPECT_TRUE(memory.writes().empty());
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
}

TEST_F(PersistentStoreTest, EmptyAndOddJournals) {
    auto store = makeStore();
    EXPECT_EQ(store.transaction({}), ok());
    EXPECT_FALSE(journalFile());

    ASSERT_TRUE(files->setJournal(Bytes{0}, "test-1532-PM1234-journal"));
    EXPECT_EQ(store.state(), pending({}));
    EXPECT_EQ(store.recover(std::vector<Step>{}), Recovery::rolledBack);
    EXPECT_FALSE(journalFile());

    ASSERT_TRUE(files->setJournal(Bytes{0, 0}, "test-1532-PM1234-journal"));
    EXPECT_EQ(store.state(), Journal::State(Journal::Unreadable{}));
    EXPECT_EQ(store.recover(std::vector<Step>{}), fail(E::damaged));
    EXPECT_TRUE(journalFile());
}

TEST_F(PersistentStoreTest, RecoverNeedsAValidStepForEveryEntry) {
    memory.regions = {{"a", {5}}, {"b", {6}}};
    auto store = makeStore();
    const auto journal = Journal::bytes({{"a", {1}, {5}}, {"b", {2}, {6}}});
    ASSERT_TRUE(files->setJournal(*journal, "test-1532-PM1234-journal"));

    EXPECT_EQ(store.recover({memory.step("a", {5})}), fail(E::damaged)) << "no step for b";
    Step picky = memory.step("b", {6});
    picky.isValid = [](const Bytes& bytes) { return bytes.size() == 2; };
    EXPECT_EQ(store.recover({memory.step("a", {5}), picky}), fail(E::damaged));
    EXPECT_EQ(store.recover([&](const Journal::Entry&) -> Result<std::optional<Step>> {
        return fail(E::asleep);
    }),
              fail(E::asleep));
    EXPECT_EQ(store.recover([&](const Journal::Entry&) -> Result<std::optional<Step>> {
        return memory.step("a", {5});  // a step for another region
    }),
              fail(E::damaged));
    EXPECT_TRUE(memory.writes().empty());
    EXPECT_TRUE(journalFile()) << "still pending";

    memory.keepsContent = {"a"};
    EXPECT_EQ(store.recover({memory.step("a", {5}), memory.step("b", {6})}), fail(E::damaged));
    EXPECT_TRUE(journalFile());
}

TEST_F(PersistentStoreTest, ASharedUnitsMemoryDecidesHowItsWriteEnds) {
    // The journal may be another unit's of the model, so the memory decides, piece by piece:
    // "a" is written in two records of four bytes (the second a key's slot: key A 00 00 04 0C
    // goes to Ctrl+B 00 05 01 06), "b" whole. A cut leaves every record old or new; a record
    // with bytes of both sides or of neither is another unit's, like Alt+B 00 05 04 06.
    const Bytes oldA{1, 2, 3, 4, 0x00, 0x00, 0x04, 0x0C};
    const Bytes newA{5, 6, 7, 8, 0x00, 0x05, 0x01, 0x06};
    const std::vector<Journal::Entry> entries = {{"a", oldA, newA}, {"b", {4}, {8}}};
    using R = Recovery;
    const struct {
        const char* name;
        Bytes a, b;
        Result<R> outcome;
    } rows[] = {
        {"every region on the old side", oldA, {4}, R::untouched},
        {"every region on the new side", newA, {8}, R::completed},
        {"one region new, one old", newA, {4}, R::rolledBack},
        {"the first record written, the second not", {5, 6, 7, 8, 0x00, 0x00, 0x04, 0x0C}, {4},
         R::rolledBack},
        {"the second record written, the other region new", {1, 2, 3, 4, 0x00, 0x05, 0x01, 0x06},
         {8}, R::rolledBack},
        {"a record with bytes of both sides", {1, 2, 3, 4, 0x00, 0x05, 0x04, 0x06}, {4},
         fail(E::stale)},
        {"a record of neither side", {5, 6, 7, 8, 0x00, 0x09, 0x01, 0x06}, {8}, fail(E::stale)},
        {"a whole other table", Bytes(8, 9), {8}, fail(E::stale)},
        {"a content of another length", {1, 2}, {4}, fail(E::stale)},
    };
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        memory.regions = {{"a", row.a}, {"b", row.b}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
        const std::vector<Step> steps = {memory.step("a", newA).inPieces({4, 4}),
                                         memory.step("b", {8})};
        EXPECT_EQ(store.recover(steps), row.outcome);
        EXPECT_EQ(store.state(), row.outcome ? Journal::State(Journal::None{})
                                             : Journal::State(Journal::Pending{entries}));
        if (row.outcome == R::rolledBack) {
            EXPECT_EQ(memory.regions["a"], oldA);
            EXPECT_EQ(memory.regions["b"], Bytes{4});
            EXPECT_EQ(memory.settles.size(), 2u) << "both regions settled with their old bytes";
            continue;
        }
        EXPECT_TRUE(memory.writes().empty());
        EXPECT_EQ(memory.regions["a"], row.a);
        EXPECT_EQ(memory.regions["b"], row.b);
        if (row.outcome == R::completed) {
            // Nothing written; each step settled as after its write, in order.
            using Settle = std::tuple<std::string, Bytes, Bytes>;
            EXPECT_EQ(memory.settles,
                      (std::vector<Settle>{{"a", newA, oldA}, {"b", Bytes{8}, Bytes{4}}}));
        } else {
            EXPECT_TRUE(memory.settles.empty());
        }
    }
    // Without pieces the region is one piece: half a region written is another unit's.
    memory = FakeMemory();
    memory.regions = {{"a", {5, 6, 7, 8, 0x00, 0x00, 0x04, 0x0C}}, {"b", {4}}};
    auto whole = makeStore();
    ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
    EXPECT_EQ(whole.recover({memory.step("a", newA), memory.step("b", {8})}), fail(E::stale));
    EXPECT_TRUE(memory.writes().empty());
    ASSERT_TRUE(files->setJournal(std::nullopt, "test-1532-84-shared-journal"));

    // A region the device empties while writing it (a file): empty memory shows the cut write
    // itself and is rolled back, whatever side the other regions are on. Where the step does
    // not say so, empty memory is of neither side.
    for (const bool isEmptiedWhileWritten : {true, false}) {
        for (const Bytes& b : {Bytes{4}, Bytes{8}}) {
            SCOPED_TRACE(isEmptiedWhileWritten ? "emptied while written" : "not said");
            memory = FakeMemory();
            memory.regions = {{"a", {}}, {"b", b}};
            auto emptied = makeStore();
            ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
            Step a = memory.step("a", newA);
            if (isEmptiedWhileWritten) a.duringWrite = Bytes{};
            const auto outcome = emptied.recover({a, memory.step("b", {8})});
            if (isEmptiedWhileWritten) {
                EXPECT_EQ(outcome, R::rolledBack);
                EXPECT_EQ(memory.regions["a"], oldA);
                EXPECT_EQ(memory.regions["b"], Bytes{4});
            } else {
                EXPECT_EQ(outcome, fail(E::stale));
                EXPECT_TRUE(memory.writes().empty());
                ASSERT_TRUE(files->setJournal(std::nullopt, "test-1532-84-shared-journal"));
            }
        }
    }

    // A unit with a serial rolls its own journal back from any side.
    unit = UnitKey(0x1532, 0x0084, "PM1234");
    memory = FakeMemory();
    memory.regions = {{"a", newA}, {"b", {8}}};
    auto store = makeStore();
    ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-PM1234-journal"));
    EXPECT_EQ(store.recover({memory.step("a", newA), memory.step("b", {8})}), R::rolledBack);
    EXPECT_EQ(memory.regions["a"], oldA);
    EXPECT_EQ(memory.regions["b"], Bytes{4});
}

// A block of four bytes as a mouse keeps one profile's sensor: its DPI, the stage a button on the
// mouse moves, the stage count that enables stages 0 up to it, and a sum of the three that the
// mouse keeps right as the stage moves.
Bytes sensorBlock(std::uint8_t dpi, std::uint8_t stage, std::uint8_t count) {
    return {dpi, stage, count, static_cast<std::uint8_t>(dpi + stage + count)};
}

Step stageByUser(FakeMemory& memory, const Bytes& wanted) {
    return memory.step("a", wanted)
        .setByUser({{1, 1}},
                   [](const Bytes& into, const Bytes& from) {
                       return sensorBlock(into[0], from[1], into[2]);
                   },
                   [](const Bytes& side, const Bytes& picked) {
                       return picked[1] < picked[2] ? picked : side;
                   });
}

void PersistentStoreTest::expectStageRows(const std::vector<Journal::Entry>& entries,
                                          std::span<const StageRow> rows) {
    const Bytes& newA = entries.front().wanted;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        unit = UnitKey(0x1532, 0x0084,
                       row.isShared ? std::nullopt : std::optional<std::string>("PM1234"));
        const std::string name =
            row.isShared ? "test-1532-84-shared-journal" : "test-1532-PM1234-journal";
        memory = FakeMemory();
        memory.regions = {{"a", row.a}, {"b", row.b}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), name));
        EXPECT_EQ(store.recover({stageByUser(memory, newA), memory.step("b", {8})}), row.outcome);
        EXPECT_EQ(memory.regions["a"], row.aAfter);
        EXPECT_EQ(memory.regions["b"], row.bAfter);
        if (row.outcome) {
            EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        } else {
            EXPECT_TRUE(memory.writes().empty());
            ASSERT_TRUE(files->setJournal(std::nullopt, name));
        }
        // Written only where the side's own content goes back: the picked stage never is.
        if (row.aAfter == row.a) {
            EXPECT_EQ(std::ranges::count(memory.writes(), "write a"), 0);
        }
    }
}

TEST_F(PersistentStoreTest, TheStageTheUserPickedOnTheDeviceIsNeitherJudgedNorWrittenOver) {
    // The write takes the DPI from 10 to 20 and the stage count from 3 to 2 in "a" (the stage
    // stays 1), and "b" from 4 to 8. After the cut the user moved the stage with the button.
    const Bytes oldA = sensorBlock(10, 1, 3);
    const Bytes newA = sensorBlock(20, 1, 2);
    const std::vector<Journal::Entry> entries = {{"a", oldA, newA}, {"b", {4}, {8}}};
    using R = Recovery;
    const StageRow rows[] = {
        {"old side, stage 2 picked", true, sensorBlock(10, 2, 3), {4}, R::untouched,
         sensorBlock(10, 2, 3), {4}},
        {"new side, stage 0 picked", true, sensorBlock(20, 0, 2), {8}, R::completed,
         sensorBlock(20, 0, 2), {8}},
        {"new side, a stage it does not enable", true, sensorBlock(20, 2, 2), {8}, R::completed,
         newA, {8}},
        {"the cut, stage 2 picked, which the old side enables", true, sensorBlock(20, 2, 2), {4},
         R::rolledBack, sensorBlock(10, 2, 3), {4}},
        {"the cut, stage 0 picked", true, sensorBlock(20, 0, 2), {4}, R::rolledBack,
         sensorBlock(10, 0, 3), {4}},
        {"another unit's DPI, stage 0", true, sensorBlock(30, 0, 2), {8}, fail(E::stale),
         sensorBlock(30, 0, 2), {8}},
        {"with a serial, stage 2 picked", false, sensorBlock(20, 2, 2), {8}, R::rolledBack,
         sensorBlock(10, 2, 3), {4}},
        // A stage equal to the journal's cannot be told from it: rolled back with the block.
        {"with a serial, no stage picked", false, newA, {8}, R::rolledBack, oldA, {4}},
    };
    expectStageRows(entries, rows);

    // A write of the stage alone, with the user's stage now on neither side: nothing of it is
    // left to end, and nothing is written.
    for (const bool isShared : {true, false}) {
        SCOPED_TRACE(isShared ? "the stage alone, shared" : "the stage alone, with a serial");
        unit = UnitKey(0x1532, 0x0084,
                       isShared ? std::nullopt : std::optional<std::string>("PM1234"));
        memory = FakeMemory();
        memory.regions = {{"a", sensorBlock(10, 0, 3)}};
        auto store = makeStore();
        const Bytes wanted = sensorBlock(10, 2, 3);
        ASSERT_TRUE(files->setJournal(*Journal::bytes({{"a", oldA, wanted}}),
                                      isShared ? "test-1532-84-shared-journal"
                                               : "test-1532-PM1234-journal"));
        EXPECT_EQ(store.recover({stageByUser(memory, wanted)}),
                  isShared ? R::untouched : R::rolledBack);
        EXPECT_EQ(memory.regions["a"], sensorBlock(10, 0, 3));
        EXPECT_TRUE(memory.writes().empty());
    }
}

TEST_F(PersistentStoreTest, APressOntoASidesValueNeverMakesTheJournalStale) {
    // The write takes "a" from DPI 10 at stage 1 to DPI 20 at stage 2 (3 stages enabled on both
    // sides) and "b" from 4 to 8. After the cut the user pressed the stage to one side's value.
    const Bytes oldA = sensorBlock(10, 1, 3);
    const Bytes newA = sensorBlock(20, 2, 3);
    const std::vector<Journal::Entry> entries = {{"a", oldA, newA}, {"b", {4}, {8}}};
    using R = Recovery;
    const StageRow rows[] = {
        // The old DPI and the new stage: the write never wrote the block, the stage is a press.
        {"old DPI, new stage, b old", true, sensorBlock(10, 2, 3), {4}, R::untouched,
         sensorBlock(10, 2, 3), {4}},
        {"old DPI, new stage, b new", true, sensorBlock(10, 2, 3), {8}, R::rolledBack,
         sensorBlock(10, 2, 3), {4}},
        {"old DPI, new stage, with a serial", false, sensorBlock(10, 2, 3), {4}, R::rolledBack,
         sensorBlock(10, 2, 3), {4}},
        // The new DPI with the old stage, "b" not yet written: a cut, and the stage the press's.
        {"new DPI, old stage, b old", true, sensorBlock(20, 1, 3), {4}, R::rolledBack, oldA, {4}},
        // Everything written and the stage pressed back: completed, the pressed stage kept.
        {"new DPI, old stage, b new", true, sensorBlock(20, 1, 3), {8}, R::completed,
         sensorBlock(20, 1, 3), {8}},
        {"new DPI, old stage, with a serial", false, sensorBlock(20, 1, 3), {8}, R::rolledBack,
         oldA, {4}},
        // A stage the write may have left there is recovered with the rest of the write.
        {"old side whole, with a serial", false, oldA, {4}, R::rolledBack, oldA, {4}},
        {"new side whole, with a serial", false, newA, {8}, R::rolledBack, oldA, {4}},
        {"new side whole", true, newA, {8}, R::completed, newA, {8}},
        {"the block written, b old", true, newA, {4}, R::rolledBack, oldA, {4}},
    };
    expectStageRows(entries, rows);
}

TEST_F(PersistentStoreTest, EveryCombinationAStepAllowsIsJudgedPieceByPiece) {
    using R = Recovery;
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    const std::string name = "test-1532-84-shared-journal";
    const auto recover = [&](const std::map<std::string, Bytes>& regions,
                             const std::vector<Journal::Entry>& entries,
                             const std::vector<Step>& steps) {
        memory.regions = regions;
        auto store = makeStore();
        EXPECT_TRUE(files->setJournal(*Journal::bytes(entries), name));
        const auto outcome = store.recover(steps);
        if (outcome) {
            EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        }
        return outcome;
    };

    // A file the device empties while writing it, whose stage the user also sets: empty memory
    // is the cut write, never a pick, and rolls back whole.
    for (const bool isWhole : {true, false}) {
        SCOPED_TRACE(isWhole ? "wholly the user's" : "a range the user's");
        memory = FakeMemory();
        Step file = memory.step("f", {5, 6});
        file = isWhole ? file.setByUser() : file.setByUser({{1, 1}});
        file.duringWrite = Bytes{};
        EXPECT_EQ(recover({{"f", {}}, {"b", {8}}}, {{"f", {1, 2}, {5, 6}}, {"b", {4}, {8}}},
                          {file, memory.step("b", {8})}),
                  R::rolledBack);
        EXPECT_EQ(memory.regions["f"], (Bytes{1, 2}));
        EXPECT_EQ(memory.regions["b"], Bytes{4});
    }

    // (DPI, stage) and (count, sum) as two pieces: the sum of the second piece is judged with the
    // first piece as read, so a cut between them, pressed or not, rolls back.
    const Bytes oldA = sensorBlock(10, 1, 3);
    const Bytes newA = sensorBlock(20, 2, 4);
    const struct {
        const char* name;
        Bytes a;
        Result<R> outcome;
        Bytes after;
    } sums[] = {
        {"the first piece written", {20, 2, 3, 14}, R::rolledBack, oldA},
        {"the first piece written, then stage 0 pressed", sensorBlock(20, 0, 3), R::rolledBack,
         sensorBlock(10, 0, 3)},
        {"old, then stage 2 pressed", sensorBlock(10, 2, 3), R::untouched, sensorBlock(10, 2, 3)},
        {"new, then stage 1 pressed", sensorBlock(20, 1, 4), R::completed, sensorBlock(20, 1, 4)},
        {"a count of neither side", sensorBlock(20, 2, 5), fail(E::stale), sensorBlock(20, 2, 5)},
    };
    for (const auto& row : sums) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        EXPECT_EQ(recover({{"a", row.a}}, {{"a", oldA, newA}},
                          {stageByUser(memory, newA).inPieces({2, 2})}),
                  row.outcome);
        EXPECT_EQ(memory.regions["a"], row.after);
        if (!row.outcome) {
            ASSERT_TRUE(files->setJournal(std::nullopt, name));
        }
    }

    // A user's value of two bytes across two pieces (x, u0 | u1, y): a cut between the pieces
    // leaves a value of neither side, which is the cut, not a pick.
    memory = FakeMemory();
    EXPECT_EQ(recover({{"s", {2, 6, 5, 1}}}, {{"s", {1, 5, 5, 1}, {2, 6, 6, 2}}},
                      {memory.step("s", {2, 6, 6, 2}).inPieces({2, 2}).setByUser({{1, 2}})}),
              R::rolledBack);
    EXPECT_EQ(memory.regions["s"], (Bytes{1, 5, 5, 1}));
    // A press of the whole value after that cut is the user's.
    memory = FakeMemory();
    EXPECT_EQ(recover({{"s", {2, 7, 7, 1}}}, {{"s", {1, 5, 5, 1}, {2, 6, 6, 2}}},
                      {memory.step("s", {2, 6, 6, 2}).inPieces({2, 2}).setByUser({{1, 2}})}),
              R::rolledBack);
    EXPECT_EQ(memory.regions["s"], (Bytes{1, 7, 7, 1}));
}

// On a shared store, the record of a recovery cut after it began vouches only for memory that
// recovery, and those it resumes into, can have left: what it saw with its writes applied in the
// order it makes them (a roll-back the last region first, each region piece by piece, a file
// emptied then filled, a region already on its side not written), the user's bytes and the sum
// the device derives from them apart. Another unit of the model beside
// the record is written nothing, and the journal and the record stay until the first unit's own
// recovery ends.
TEST_F(PersistentStoreTest, ARecordVouchesOnlyForMemoryItsRecoveryCanHaveLeft) {
    using R = Recovery;
    using Regions = std::map<std::string, Bytes>;
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    const std::string name = "test-1532-84-shared-journal";
    const std::string begunName = name + ".begun";
    // A block whose byte 1 the user's button moves and whose last byte is the sum the device
    // keeps; and two regions of two bytes.
    const std::vector<Journal::Entry> block = {
        {"a", {0x0A, 0x01, 0x03, 0x0E}, {0x14, 0x02, 0x03, 0x19}}};
    const std::vector<Journal::Entry> pair = {{"a", {1, 1}, {2, 2}}, {"b", {3, 3}, {4, 4}}};
    // Three regions, rolled back last first; one region in pieces of 3, 1 and the rest; three
    // regions, the middle one a file the device empties while it writes it.
    const std::vector<Journal::Entry> three = {
        {"a", {1, 1}, {2, 2}}, {"b", {3, 3}, {4, 4}}, {"c", {5}, {6}}};
    const std::vector<Journal::Entry> pieces = {{"a", {4, 2, 2, 3, 0}, {1, 2, 2, 0, 1}}};
    const std::vector<Journal::Entry> file = {
        {"a", {1, 1}, {2, 2}}, {"f", {1, 2}, {3, 4}}, {"c", {5}, {6}}};
    // The same with a file the write leaves as it was: alike on both sides, it is still written
    // in its turn, and shown emptied only where the roll-back was writing it.
    const std::vector<Journal::Entry> alike = {
        {"a", {1, 1}, {2, 2}}, {"f", {7, 8}, {7, 8}}, {"c", {5}, {6}}};
    // A file in two pieces, the first alike on both sides, then a region of two pieces: a
    // recovery that saw the file on its side in every piece never writes it, nor empties it.
    const std::vector<Journal::Entry> halfAlike = {{"f", {7, 1}, {7, 2}}, {"b", {3, 3}, {4, 4}}};
    const struct {
        const char* name;
        const std::vector<Journal::Entry>& entries;
        // The first unit as its recovery begins, cut at its first write or settle.
        Regions first;
        Regions other;
        Result<R> outcome;
        // How the first unit's own recovery then ends.
        R own;
    } rows[] = {
        // The roll-back writes c, then b, then a: a written back with b still new is no state
        // it passes through.
        {"regions on the record's side out of the roll-back's order",
         three,
         {{"a", {2, 2}}, {"b", {4, 4}}, {"c", {5}}},
         {{"a", {1, 1}}, {"b", {4, 4}}, {"c", {5}}},
         fail(E::stale),
         R::rolledBack},
        {"regions on the record's side in the roll-back's order",
         three,
         {{"a", {2, 2}}, {"b", {4, 4}}, {"c", {5}}},
         {{"a", {2, 2}}, {"b", {3, 3}}, {"c", {5}}},
         R::rolledBack,
         R::rolledBack},
        // Seen as w w p; the roll-back writes the first piece before the second.
        {"pieces on the record's side out of the region's order",
         pieces,
         {{"a", {1, 2, 2, 0, 0}}},
         {{"a", {1, 2, 2, 3, 0}}},
         fail(E::stale),
         R::rolledBack},
        {"pieces on the record's side in the region's order",
         pieces,
         {{"a", {1, 2, 2, 0, 0}}},
         {{"a", {4, 2, 2, 0, 0}}},
         R::rolledBack,
         R::rolledBack},
        // The roll-back writes c, then the file, then a. Emptied as the recovery began, the
        // file is filled with the old side, never the new one.
        {"a file seen emptied, holding the new side",
         file,
         {{"a", {2, 2}}, {"f", {}}, {"c", {5}}},
         {{"a", {2, 2}}, {"f", {3, 4}}, {"c", {5}}},
         fail(E::stale),
         R::rolledBack},
        {"a file emptied while the roll-back writes it",
         file,
         {{"a", {2, 2}}, {"f", {3, 4}}, {"c", {5}}},
         {{"a", {2, 2}}, {"f", {}}, {"c", {5}}},
         R::rolledBack,
         R::rolledBack},
        {"a file emptied before the roll-back reached it",
         file,
         {{"a", {1, 1}}, {"f", {3, 4}}, {"c", {6}}},
         {{"a", {1, 1}}, {"f", {}}, {"c", {6}}},
         fail(E::stale),
         R::rolledBack},
        {"a file alike on both sides emptied before the roll-back reached it",
         alike,
         {{"a", {1, 1}}, {"f", {7, 8}}, {"c", {6}}},
         {{"a", {1, 1}}, {"f", {}}, {"c", {6}}},
         fail(E::stale),
         R::rolledBack},
        // Holding its side already, the file is not written: never emptied by the roll-back.
        {"a file alike on both sides emptied where the roll-back goes on",
         alike,
         {{"a", {2, 2}}, {"f", {7, 8}}, {"c", {5}}},
         {{"a", {2, 2}}, {"f", {}}, {"c", {5}}},
         fail(E::stale),
         R::rolledBack},
        {"a file alike on both sides emptied after the roll-back wrote it",
         alike,
         {{"a", {2, 2}}, {"f", {7, 8}}, {"c", {5}}},
         {{"a", {1, 1}}, {"f", {}}, {"c", {5}}},
         fail(E::stale),
         R::rolledBack},
        // Seen emptied, the file alike on both sides is filled only after c is written back.
        {"a file alike on both sides seen emptied, filled before the roll-back reached it",
         alike,
         {{"a", {2, 2}}, {"f", {}}, {"c", {6}}},
         {{"a", {2, 2}}, {"f", {7, 8}}, {"c", {6}}},
         fail(E::stale),
         R::rolledBack},
        {"a file alike on both sides seen emptied, still so",
         alike,
         {{"a", {2, 2}}, {"f", {}}, {"c", {6}}},
         {{"a", {2, 2}}, {"f", {}}, {"c", {6}}},
         R::rolledBack,
         R::rolledBack},
        {"a file seen on the roll-back's side, a piece alike on both sides, emptied",
         halfAlike,
         {{"f", {7, 1}}, {"b", {4, 4}}},
         {{"f", {}}, {"b", {3, 3}}},
         fail(E::stale),
         R::rolledBack},
        {"a file seen on the completion's side, a piece alike on both sides, emptied",
         halfAlike,
         {{"f", {7, 2}}, {"b", {4, 4}}},
         {{"f", {}}, {"b", {4, 4}}},
         fail(E::stale),
         R::completed},
        {"a byte of neither side beside a completion, its sum right",
         block,
         {{"a", {0x14, 0x02, 0x03, 0x19}}},
         {{"a", {0x28, 0x01, 0x03, 0x2C}}},
         fail(E::stale),
         R::completed},
        {"the old side beside a completion",
         pair,
         {{"a", {2, 2}}, {"b", {4, 4}}},
         {{"a", {1, 1}}, {"b", {3, 3}}},
         fail(E::stale),
         R::completed},
        {"the new side beside a roll-back",
         pair,
         {{"a", {2, 2}}, {"b", {3, 3}}},
         {{"a", {2, 2}}, {"b", {4, 4}}},
         fail(E::stale),
         R::rolledBack},
        {"a byte of neither side beside a roll-back",
         pair,
         {{"a", {2, 2}}, {"b", {3, 3}}},
         {{"a", {2, 9}}, {"b", {3, 3}}},
         fail(E::stale),
         R::rolledBack},
        // What the cut roll-back may have left: "a" written back, "b" as it saw it.
        {"a region on the record's side, another as the recovery saw it",
         pair,
         {{"a", {2, 2}}, {"b", {3, 3}}},
         {{"a", {1, 1}}, {"b", {3, 3}}},
         R::rolledBack,
         R::rolledBack},
        // The sum alone judges nothing: a press between two cuts derives it over any mixture.
        {"the sum alone of neither side beside a completion",
         block,
         {{"a", {0x14, 0x02, 0x03, 0x19}}},
         {{"a", {0x14, 0x02, 0x03, 0x77}}},
         R::completed,
         R::completed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        bool isCut = true;
        std::vector<Step> steps;
        for (const Journal::Entry& entry : row.entries) {
            Step step = memory.step(entry.region, entry.wanted);
            if (&row.entries == &block) step = stageByUser(memory, entry.wanted);
            if (&row.entries == &pieces) step = step.inPieces({3, 1});
            if (&row.entries == &halfAlike) step = step.inPieces({1});
            if (entry.region == "f") step.duringWrite = Bytes{};
            step.write = [&isCut, write = step.write](const Bytes& bytes) -> Status {
                if (isCut) return fail(E::timeout);
                return write(bytes);
            };
            step.settle = [&isCut, settle = step.settle](const Bytes& now,
                                                         const Bytes& before) -> Status {
                if (isCut) return fail(E::timeout);
                return settle(now, before);
            };
            steps.push_back(std::move(step));
        }
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(row.entries), name));
        memory.regions = row.first;
        ASSERT_FALSE(store.recover(steps).has_value()) << "the first recovery is cut";
        const auto record = files->journal(begunName);
        ASSERT_TRUE(record);
        isCut = false;

        memory.regions = row.other;
        memory.log.clear();
        EXPECT_EQ(store.recover(steps), row.outcome);
        if (!row.outcome) {
            EXPECT_TRUE(memory.writes().empty()) << "a write reached the other unit";
            EXPECT_EQ(memory.regions, row.other);
            EXPECT_EQ(store.state(), pending(row.entries));
            EXPECT_EQ(files->journal(begunName), record) << "the record stays";
            // The first unit's own recovery ends its write.
            memory.regions = row.first;
            EXPECT_EQ(store.recover(steps), row.own);
        }
        EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        EXPECT_FALSE(files->journal(begunName));
        Regions side;
        for (const Journal::Entry& entry : row.entries)
            side[entry.region] = row.own == R::completed ? entry.wanted : entry.previous;
        EXPECT_EQ(memory.regions, side);
    }
}

// A record that does not fit its journal, in regions or in the pieces of one, is damaged: it is
// no record of a recovery of this journal, whoever's memory is plugged in. A region seen whole
// (being written, or of another length) is one piece.
TEST_F(PersistentStoreTest, ARecordThatDoesNotFitItsJournalIsDamaged) {
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    const std::string name = "test-1532-84-shared-journal";
    const std::vector<Journal::Entry> entries = {{"a", {1, 1, 1, 1}, {2, 2, 2, 2}}};
    const auto record = [](std::vector<std::string> regions) {
        Bytes bytes{'R', static_cast<std::uint8_t>(regions.size()), 0, 0, 0};
        for (const std::string& shown : regions) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(shown.size()), 0, 0, 0});
            bytes.insert(bytes.end(), shown.begin(), shown.end());
        }
        return bytes;
    };
    const struct {
        const char* name;
        Bytes record;
        Result<Recovery> outcome;
    } rows[] = {
        {"three pieces for a region of four", record({"wwp"}), fail(E::damaged)},
        {"five pieces for a region of four", record({"wwppp"}), fail(E::damaged)},
        {"two regions for a journal of one", record({"wwpp", "p"}), fail(E::damaged)},
        {"no region for a journal of one", record({}), fail(E::damaged)},
        {"four pieces", record({"wwpp"}), Recovery::rolledBack},
        {"the region seen whole", record({"b"}), Recovery::rolledBack},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        memory.regions = {{"a", {1, 1, 1, 1}}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), name));
        ASSERT_TRUE(files->setJournal(row.record, name + ".begun"));
        EXPECT_EQ(store.recover({memory.step("a", {2, 2, 2, 2}).inPieces({1, 1, 1, 1})}),
                  row.outcome);
        if (!row.outcome) {
            EXPECT_TRUE(memory.writes().empty());
            EXPECT_EQ(store.state(), pending(entries));
            EXPECT_EQ(files->journal(name + ".begun"), row.record);
            ASSERT_TRUE(files->setJournal(std::nullopt, name));
        }
    }
}

// A record keeps a file it saw emptied as one piece of neither side; one kept before shows it as
// one piece of either, which a file alike on both sides also reads as whole: there such a record
// is taken to have seen it whole, and the file emptied is no state its roll-back left.
TEST_F(PersistentStoreTest, ARecordTellsAFileItSawEmptied) {
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    const std::string name = "test-1532-84-shared-journal";
    const struct {
        const char* name;
        Journal::Entry entry;
        char shown;
        Result<Recovery> outcome;
    } rows[] = {
        {"sides that differ, kept before", {"f", {1, 2}, {3, 4}}, 'b', Recovery::rolledBack},
        {"sides that differ", {"f", {1, 2}, {3, 4}}, 'n', Recovery::rolledBack},
        {"sides alike", {"f", {7, 8}, {7, 8}}, 'n', Recovery::rolledBack},
        {"sides alike, kept before", {"f", {7, 8}, {7, 8}}, 'b', fail(E::stale)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        memory.regions = {{"f", {}}};
        const Bytes record{'R', 1, 0, 0, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(row.shown)};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes({row.entry}), name));
        ASSERT_TRUE(files->setJournal(record, name + ".begun"));
        Step step = memory.step("f", row.entry.wanted);
        step.duringWrite = Bytes{};
        EXPECT_EQ(store.recover({step}), row.outcome);
        if (row.outcome) {
            EXPECT_EQ(memory.regions["f"], row.entry.previous);
            continue;
        }
        EXPECT_TRUE(memory.writes().empty());
        EXPECT_EQ(files->journal(name + ".begun"), record);
        ASSERT_TRUE(files->setJournal(std::nullopt, name));
        ASSERT_TRUE(files->setJournal(std::nullopt, name + ".begun"));
    }
}

// A record of an earlier version tells the side alone, then the driver's record: it is read as
// then, the side finished whatever the memory of a shared store shows.
TEST_F(PersistentStoreTest, ARecordOfAnEarlierVersionTellsTheSideAlone) {
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    const std::vector<Journal::Entry> entries = {{"a", {1, 1}, {2, 2}}, {"b", {3, 3}, {4, 4}}};
    for (const bool completes : {false, true}) {
        SCOPED_TRACE(completes ? "completing" : "rolling back");
        memory = FakeMemory();
        memory.regions = {{"a", {2, 2}}, {"b", {3, 3}}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), "test-1532-84-shared-journal"));
        ASSERT_TRUE(files->setJournal(Bytes{static_cast<std::uint8_t>(completes ? 'c' : 'r'), 7},
                                      "test-1532-84-shared-journal.begun"));
        EXPECT_EQ(recordIn(store), Bytes{7});
        EXPECT_EQ(recoverWithRecord(store, memory, std::nullopt),
                  completes ? Recovery::completed : Recovery::rolledBack);
        const Bytes a = completes ? Bytes{2, 2} : Bytes{1, 1};
        const Bytes b = completes ? Bytes{4, 4} : Bytes{3, 3};
        EXPECT_EQ(memory.regions, (std::map<std::string, Bytes>{{"a", a}, {"b", b}}));
        EXPECT_EQ(store.endRecovery(), ok());
    }
}

TEST(StepDeathTest, ADerivedUsersValueWithALayOutIsRefused) {
    const Step step("a", {}, nullptr, nullptr, nullptr);
    const Step::LayOut same = [](const Bytes& bytes) { return std::optional(bytes); };
    const Step::CarryUsers carry = [](const Bytes& into, const Bytes&) { return into; };
    EXPECT_DEATH((void)step.inPiecesLaidOut(same, {1}).setByUser({{0, 1}}, carry), "derived");
    EXPECT_DEATH((void)step.setByUser({{0, 1}}, carry).inPiecesLaidOut(same, {1}), "derived");
    // Either alone, or a lay-out with the user's bytes copied, is judged.
    EXPECT_TRUE(step.inPiecesLaidOut(same, {1}).setByUser({{0, 1}}).layOut);
    EXPECT_TRUE(step.setByUser({{0, 1}}, carry).inPieces({1}).carryUsers);
}

TEST_F(PersistentStoreTest, ARegionWhollyTheUsersIsKeptOnceTheOthersAreRecovered) {
    // "p" is the profile a button on the device runs, "list" how many profiles it holds; the
    // write raised both. The user picked profile 3 since the cut: the roll-back to a list of 2
    // leaves it only where the list still holds it, and decides so once "list" is back.
    const std::vector<Journal::Entry> entries = {{"list", {2}, {4}}, {"p", {0}, {1}}};
    for (const bool isShared : {true, false}) {
        SCOPED_TRACE(isShared ? "shared" : "with a serial");
        unit = UnitKey(0x1532, 0x0084,
                       isShared ? std::nullopt : std::optional<std::string>("PM1234"));
        memory = FakeMemory();
        memory.regions = {{"list", {4}}, {"p", {3}}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes(entries), isShared
                                                                     ? "test-1532-84-shared-journal"
                                                                     : "test-1532-PM1234-journal"));
        const Step profile = memory.step("p", {1}).setByUser(
            {}, {}, [this](const Bytes& side, const Bytes& picked) {
                return picked[0] < memory.regions["list"][0] ? picked : side;
            });
        // On a shared unit the memory is the whole new side apart from the pick: completed, and
        // the new list holds profile 3; with a serial the roll-back's list of 2 does not.
        EXPECT_EQ(store.recover({memory.step("list", {4}), profile}),
                  isShared ? Recovery::completed : Recovery::rolledBack);
        EXPECT_EQ(memory.regions["list"], isShared ? Bytes{4} : Bytes{2});
        EXPECT_EQ(memory.regions["p"], isShared ? Bytes{3} : Bytes{0});
        const std::vector<std::string> written =
            isShared ? std::vector<std::string>() : std::vector<std::string>({"write list", "write p"});
        EXPECT_EQ(memory.writes(), written);
    }
}

// A read-back excuses the user's bytes only for what a press can have left there. "a" holds a
// DPI, a stage count and the stage its button steps round four stages; "w" is wholly the user's,
// the profile its button runs, of three. The device refuses a write, acknowledges it and keeps its
// content, or stores other bytes: a recovery then ends damaged, a write is not done, unless what
// it stored is one press from what was written, which no read tells from a press between the
// write and its read-back.
TEST_F(PersistentStoreTest, AReadBackExcusesTheUsersBytesOnlyWhereAPressCanHaveLeftThem) {
    const auto stage = [this](const Bytes& wanted) {
        return memory.step("a", wanted).setByUser({{2, 1}}, {}, {}, Step::stepsRound(2, 4));
    };
    const auto profile = [this](const Bytes& wanted) {
        return Step(
                   "w", wanted, [](const Bytes& bytes) { return bytes.size() == 1 && bytes[0] < 3; },
                   memory.reader("w"), memory.writer("w"), memory.settler("w"))
            .setByUser();
    };
    enum class Device { refuses, keepsContent, stores };
    struct Row {
        const char* name;
        const char* region;
        Device device;
        Bytes stored;
        Result<Recovery> recovered;
    };
    // The journal took the stage from 1 to 3 (the profile from 0 to 2) and the cut left it whole.
    using R = Recovery;
    const Row recoveries[] = {
        {"the stage's write refused", "a", Device::refuses, {}, fail(E::damaged)},
        {"the stage's write acknowledged, not stored", "a", Device::keepsContent, {},
         fail(E::damaged)},
        {"a stage byte of no stage stored", "a", Device::stores, {10, 20, 0xEE}, fail(E::damaged)},
        {"the stage one press from the written one", "a", Device::stores, {10, 20, 2},
         R::rolledBack},
        {"the profile's write refused", "w", Device::refuses, {}, fail(E::damaged)},
        {"a profile of none stored", "w", Device::stores, {0x7F}, fail(E::damaged)},
        {"another profile stored", "w", Device::stores, {1}, R::rolledBack},
    };
    for (const Row& row : recoveries) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        const bool isStage = std::string(row.region) == "a";
        const Journal::Entry entry = isStage ? Journal::Entry{"a", {10, 20, 1}, {10, 20, 3}}
                                             : Journal::Entry{"w", {0}, {2}};
        memory.regions = {{entry.region, entry.wanted}};
        if (row.device == Device::refuses) memory.writeErrors[entry.region] = E::failure;
        if (row.device == Device::keepsContent) memory.keepsContent.insert(entry.region);
        if (row.device == Device::stores) memory.garbles[entry.region] = row.stored;
        UnitOriginals originals(std::make_shared<MemoryOriginals>(), "test", unit);
        ASSERT_TRUE(originals.setJournal(*Journal::bytes({entry}), PersistentStore::journal));
        PersistentStore store(originals);
        EXPECT_EQ(store.recover({isStage ? stage(entry.wanted) : profile(entry.wanted)}),
                  row.recovered);
        EXPECT_EQ(memory.writes(), std::vector<std::string>{"write " + entry.region});
    }

    // A write of the DPI alone, the stage 1 left as it was, which the device stores with another
    // stage: two presses away from it, or of no stage, the write is not done.
    const Row writes[] = {
        {"the stage two presses away", "a", Device::stores, {30, 20, 3}, fail(E::damaged)},
        {"a stage byte of no stage", "a", Device::stores, {30, 20, 0xEE}, fail(E::damaged)},
        {"the stage one press away", "a", Device::stores, {30, 20, 2}, R::rolledBack},
    };
    for (const Row& row : writes) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        memory.regions = {{"a", {10, 20, 1}}};
        memory.garbles["a"] = row.stored;
        PersistentStore store(UnitOriginals(std::make_shared<MemoryOriginals>(), "test", unit));
        const Status written = store.transaction({stage({30, 20, 1})});
        EXPECT_EQ(written.has_value(), row.recovered.has_value());
        if (!written) {
            EXPECT_EQ(written.error(), row.recovered.error());
        }
    }
}

TEST_F(PersistentStoreTest, ASharedUnitsRecordsOfTheirOwnLengthsAreJudgedLaidOut) {
    // A region of numbers in text, "1,200", written one number at a time: each number is a
    // piece, whose text has a length of its own, so the pieces are judged laid out as one byte
    // per number.
    const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    const Step::LayOut numbers = [](const Bytes& bytes) -> std::optional<Bytes> {
        const std::string all(bytes.begin(), bytes.end());
        Bytes laid;
        for (std::size_t start = 0;;) {
            const std::size_t end = std::min(all.find(',', start), all.size());
            int value = 0;
            const auto [stop, error] = std::from_chars(all.data() + start, all.data() + end, value);
            if (error != std::errc() || stop != all.data() + end || value > 255)
                return std::nullopt;
            laid.push_back(static_cast<std::uint8_t>(value));
            if (end == all.size()) return laid;
            start = end + 1;
        }
    };
    const Bytes before = text("1,200");
    const Bytes after = text("100,2");
    using R = Recovery;
    const struct {
        const char* name;
        std::string content;
        Result<R> outcome;
    } rows[] = {
        {"old", "1,200", R::untouched},
        {"new", "100,2", R::completed},
        {"the first number written", "100,200", R::rolledBack},
        {"the second number written", "1,2", R::rolledBack},
        {"a number of neither side", "7,200", fail(E::stale)},
        {"more numbers", "1,200,3", fail(E::stale)},
        {"no numbers", "1;200", fail(E::stale)},
    };
    unit = UnitKey(0x1532, 0x0084, std::nullopt);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        memory = FakeMemory();
        memory.regions = {{"a", text(row.content)}};
        auto store = makeStore();
        ASSERT_TRUE(files->setJournal(*Journal::bytes({{"a", before, after}}),
                                      "test-1532-84-shared-journal"));
        EXPECT_EQ(store.recover({memory.step("a", after).inPiecesLaidOut(numbers, {1, 1})}),
                  row.outcome);
        EXPECT_EQ(memory.regions["a"], row.outcome == R::rolledBack ? before : text(row.content));
        if (!row.outcome) {
            ASSERT_TRUE(files->setJournal(std::nullopt, "test-1532-84-shared-journal"));
        }
    }

    // A roll-back cut at its write, over a text of neither side's length: the next recovery
    // judges it laid out against the record and ends it.
    memory = FakeMemory();
    memory.regions = {{"a", text("100,200")}};
    memory.writeErrors = {{"a", E::timeout}};
    auto store = makeStore();
    ASSERT_TRUE(files->setJournal(*Journal::bytes({{"a", before, after}}),
                                  "test-1532-84-shared-journal"));
    const Step step = memory.step("a", after).inPiecesLaidOut(numbers, {1, 1});
    EXPECT_FALSE(store.recover({step}).has_value());
    memory.writeErrors.clear();
    EXPECT_EQ(store.recover({step}), R::rolledBack);
    EXPECT_EQ(memory.regions["a"], before);
}

TEST(Step, PiecesOfALength) {
    const Step step("a", {}, nullptr, nullptr, nullptr);
    EXPECT_EQ(step.inPiecesOf(4, 10).pieces, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(step.inPiecesOf(4, 8).pieces, (std::vector<std::size_t>{4, 4}));
    EXPECT_TRUE(step.inPiecesOf(4, 0).pieces.empty());
}

TEST_F(PersistentStoreTest, SetAsideTakesTheFirstFreeNumber) {
    auto store = makeStore();
    EXPECT_EQ(store.setAside(), fail(E::failure)) << "no journal";
    for (int n = 1; n <= 99; ++n) {
        if (n == 3) continue;
        ASSERT_TRUE(files->keep(Bytes{1}, "test-1532-PM1234-journal." + std::to_string(n)));
    }
    // An unreadable journal is set aside byte for byte.
    const Bytes odd{7, 7, 7};
    ASSERT_TRUE(files->setJournal(odd, "test-1532-PM1234-journal"));
    EXPECT_EQ(store.setAside(), ok());
    EXPECT_EQ(files->original("test-1532-PM1234-journal.3"), odd);
    EXPECT_FALSE(journalFile());
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));

    ASSERT_TRUE(files->setJournal(Bytes{0}, "test-1532-PM1234-journal"));
    EXPECT_EQ(store.setAside(), fail(E::failure)) << "all 99 names taken";
    EXPECT_TRUE(journalFile());
}

TEST_F(PersistentStoreTest, SetAsideCountsNamesUnderFormerPrefixes) {
    ASSERT_TRUE(files->keep(Bytes{1}, "old-journal.1"));
    auto store = makeStore({"old-"});
    ASSERT_TRUE(files->setJournal(Bytes{0}, "test-1532-PM1234-journal"));
    EXPECT_EQ(store.setAside(), ok());
    EXPECT_EQ(files->original("test-1532-PM1234-journal.2"), Bytes{0});
    EXPECT_FALSE(files->original("test-1532-PM1234-journal.1"));
}

TEST_F(PersistentStoreTest, SecuringRegions) {
    ASSERT_TRUE(files->keep(Bytes{4, 4}, "old-keys"));
    auto store = makeStore({"old-"});
    memory.regions = {{"keys", {9, 9}}, {"lights", {3}}, {"empty", {}}};

    const auto keys = store.open("keys", memory.reader("keys"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->original(), (Bytes{4, 4})) << "kept under a former prefix";
    EXPECT_TRUE(memory.log.empty()) << "the device is not read";

    const auto lights = store.open("lights", memory.reader("lights"));
    ASSERT_TRUE(lights);
    EXPECT_EQ(lights->original(), Bytes{3});
    EXPECT_EQ(store.kept("lights")->original(), Bytes{3});
    EXPECT_EQ(store.kept("macros"), fail(E::failure));

    EXPECT_EQ(store.open("empty", memory.reader("empty")), fail(E::failure));
    EXPECT_TRUE(store.vacant("empty", memory.reader("empty")));
    EXPECT_EQ(store.vacant("lights", memory.reader("lights")), fail(E::failure));
    memory.scriptedReads["other"] = {{1}, {2}};
    EXPECT_EQ(store.open("other", memory.reader("other")), fail(E::invalidResponse));
    EXPECT_EQ(store.open("made", memory.reader("lights")), fail(E::invalidValue));
}

TEST_F(PersistentStoreTest, TheMadeRecord) {
    auto store = makeStore();
    EXPECT_EQ(store.made(), Bytes{});
    EXPECT_TRUE(store.setMade(Bytes{1, 2}));
    EXPECT_EQ(store.made(), (Bytes{1, 2}));
    EXPECT_EQ(files->journal("test-1532-PM1234-made"), (Bytes{1, 2}));
    EXPECT_TRUE(store.setMade(Bytes{}));
    EXPECT_FALSE(files->journal("test-1532-PM1234-made"));
}

TEST(PersistentStore, WithoutCopiesEverythingFails) {
    PersistentStore store(std::nullopt);
    FakeMemory memory;
    memory.regions = {{"a", {1}}};
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    EXPECT_EQ(store.made(), Bytes{});
    EXPECT_FALSE(store.setMade(Bytes{1}));
    EXPECT_FALSE(store.original("a"));
    EXPECT_EQ(store.transaction({memory.step("a", {2})}), fail(E::failure));
    EXPECT_EQ(store.open("a", memory.reader("a")), fail(E::failure));
    EXPECT_EQ(store.recover(std::vector<Step>{}), fail(E::failure));
    EXPECT_EQ(store.setAside(), fail(E::failure));
    EXPECT_TRUE(memory.log.empty());
}
