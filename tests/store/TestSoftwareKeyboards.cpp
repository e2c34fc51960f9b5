#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "store/SoftwareKeyboards.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/FakeKeyMapping.h"
#include "tests/support/ManualExecutor.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Json = nlohmann::json;
using Call = FakeKeyMapping::Call;
using LeftMapped = SoftwareKeyboards::LeftMapped;

namespace {

constexpr std::uint64_t keyA = 0x700000004;

InputAction key(std::uint8_t usage) {
    return InputAction::key(0, usage);
}

// Slot 1 prints A, slot 2 B; slot 3 prints nothing.
KeyboardArrangement drawing() {
    KeyboardArrangement a;
    for (int slot = 1; slot <= 3; ++slot)
        a.keys.push_back({.slot = slot, .x = double(slot)});
    a.caps = {{1, key(0x04)}, {2, key(0x05)}};
    return a;
}

// A keyboard named `name`, its unit at `location` (keyboards of a test that are not one unit
// have locations of their own).
SoftwareKeyboards::Attached keyboard(const std::string& name, const std::string& connection,
                                     std::int64_t location = 20) {
    return {DeviceCandidate{.id = 1, .source = "hid", .location = location, .name = name},
            connection, drawing(), "The " + name};
}

struct Keys {
    TemporaryFolder folder;
    ManualExecutor executor;
    Defaults defaults{folder.store()};
    FakeKeyMapping mapping;
    std::shared_ptr<SoftwareKeyboards> keyboards =
        SoftwareKeyboards::make(executor, defaults, mapping);

    // Remapping on, and the keyboard of usb-1 under hid.20 mapped: its A sends C.
    void mapA(const std::string& name) {
        keyboards->setEnabled(true);
        keyboards->assign(key(0x06), 1, "usb-1");
        keyboards->attach(keyboard(name, "usb-1"), "hid.20");
    }
};

}  // namespace

TEST(SoftwareKeyboards, TheSwitchWritesRemapsAndClearsThemOnce) {
    Keys k;
    k.keyboards->assign(key(0x05), 1, "usb-1");
    k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
    EXPECT_TRUE(k.mapping.calls.empty());  // off: nothing written

    k.keyboards->setEnabled(true);
    k.keyboards->setEnabled(false);
    k.keyboards->setEnabled(false);
    EXPECT_EQ(k.mapping.calls,
              (std::vector<Call>{{"board", {{keyA, 0x700000005}}}, {"board", {}}}));
}

TEST(SoftwareKeyboards, RemapsToKeysAndConsumerUsages) {
    struct Case {
        InputAction action;
        KeyRemap remap;
    };
    const Case cases[] = {
        {key(0x05), {keyA, 0x700000005}},
        {InputAction::media(0xCD), {keyA, 0xC000000CD}},
    };
    for (const Case& c : cases) {
        Keys k;
        k.keyboards->setEnabled(true);
        k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
        k.keyboards->assign(c.action, 1, "usb-1");
        EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {c.remap}}}));
    }
}

TEST(SoftwareKeyboards, AKeyboardWithoutRemapsIsWrittenOnlyToClearAnEarlierMapping) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
    k.keyboards->assign(key(0x04), 1, "usb-1");  // A stays A: no remap
    EXPECT_TRUE(k.mapping.calls.empty());

    k.keyboards->assign(key(0x06), 1, "usb-1");
    k.keyboards->assign(key(0x04), 1, "usb-1");
    k.keyboards->assign(key(0x05), 2, "usb-1");  // B stays B: still nothing to write
    EXPECT_EQ(k.mapping.calls,
              (std::vector<Call>{{"board", {{keyA, 0x700000006}}}, {"board", {}}}));
}

TEST(SoftwareKeyboards, StoresPairsUnderTheConnectionAndSlot) {
    Keys k;
    k.keyboards->assign(InputAction::media(0xE9), 12, "usb-1");
    k.keyboards->assign(key(0x05), 1, "usb-2");
    EXPECT_EQ(k.defaults.data("software.keys"),
              Json::parse(R"({"usb-1": {"12": [1, 233]}, "usb-2": {"1": [0, 5]}})"));
    EXPECT_EQ(k.keyboards->assigned("usb-1"),
              (std::map<int, InputAction>{{12, InputAction::media(0xE9)}}));

    // Clearing the last slot removes the connection; an action with no stored form clears too.
    k.keyboards->assign(std::nullopt, 12, "usb-1");
    k.keyboards->assign(InputAction::key(0x02, 0x05), 1, "usb-2");
    EXPECT_EQ(k.defaults.data("software.keys"), Json::object());
    // The assignments survive a restart.
    k.keyboards->assign(key(0x07), 3, "usb-3");
    Defaults restarted(k.folder.store());
    EXPECT_EQ(SoftwareKeyboards::make(k.executor, restarted, k.mapping)->assigned("usb-3"),
              (std::map<int, InputAction>{{3, key(0x07)}}));
}

TEST(SoftwareKeyboards, PairsOfNoKnownFormReadAsNone) {
    Keys k;
    k.defaults.setData("software.keys", Json::parse(R"({"usb-1": {
        "1": [0, 300], "2": [2, 4], "3": [0], "4": [1, 65535], "5": [0, 255]}})"));
    EXPECT_EQ(k.keyboards->assigned("usb-1"),
              (std::map<int, InputAction>{{4, InputAction::media(0xFFFF)}, {5, key(0xFF)}}));
}

TEST(SoftwareKeyboards, EveryKeyboardOfTheConnectionIsAppliedAgain) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->attach(keyboard("cable", "usb-1"), "hid.20");
    k.keyboards->attach(keyboard("receiver", "usb-1", 21), "hid.21");
    k.keyboards->attach(keyboard("other", "usb-2", 22), "hid.22");
    k.keyboards->assign(key(0x06), 1, "usb-1");
    EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"cable", {{keyA, 0x700000006}}},
                                                  {"receiver", {{keyA, 0x700000006}}}}));
}

TEST(SoftwareKeyboards, RemoveAllClearsOnlyTheKeyboardsWrittenHere) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->assign(key(0x06), 1, "usb-1");
    k.mapping.refusing = {"refusing"};
    k.keyboards->attach(keyboard("written", "usb-1"), "hid.20");
    k.keyboards->attach(keyboard("refusing", "usb-1", 21), "hid.21");  // refused: unwritten
    k.keyboards->attach(keyboard("plain", "usb-2", 22), "hid.22");     // nothing to write
    k.keyboards->attach(keyboard("gone", "usb-1", 23), "hid.23");
    k.keyboards->detachUnlisted({keyboard("written", "usb-1").candidate,
                                 keyboard("refusing", "usb-1", 21).candidate,
                                 keyboard("plain", "usb-2", 22).candidate});
    k.mapping.calls.clear();

    // None is left mapped: the refusing one never took a mapping.
    EXPECT_TRUE(k.keyboards->removeAll().empty());
    k.keyboards->removeAll();
    EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"written", {}}}));
}

TEST(SoftwareKeyboards, ARefusedReapplyKeepsTheKeyboardMarkedUntilItIsCleared) {
    const struct {
        const char* what;
        std::function<void(Keys&)> clear;  // once the keyboard takes mappings again
    } rows[] = {
        {"switched off", [](Keys& k) { k.keyboards->setEnabled(false); }},
        {"quit", [](Keys& k) { k.keyboards->removeAll(); }},
        {"a refused switch-off, then quit",
         [](Keys& k) {
             k.mapping.refusing = {"board"};
             k.keyboards->setEnabled(false);
             k.mapping.refusing.clear();
             k.keyboards->removeAll();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Keys k;
        k.keyboards->setEnabled(true);
        k.keyboards->assign(key(0x06), 1, "usb-1");
        k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
        // A new assignment the keyboard refuses: it still carries the first mapping.
        k.mapping.refusing = {"board"};
        k.keyboards->assign(key(0x07), 1, "usb-1");
        ASSERT_EQ(k.mapping.held["board"], (std::vector<KeyRemap>{{keyA, 0x700000006}}));

        k.mapping.refusing.clear();
        row.clear(k);
        EXPECT_TRUE(k.mapping.held.empty());
    }
}

// A mapping that waits for a held key is tried again on the executor's timers, so nothing
// waits meanwhile, and what is written once the key is up is what is wanted then.
TEST(SoftwareKeyboards, AMappingWaitsForAHeldKeyAndWritesWhatIsWantedOnceItIsUp) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->assign(key(0x06), 1, "usb-1");
    k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
    k.mapping.keyHeld = {"board"};
    k.keyboards->assign(key(0x07), 1, "usb-1");
    k.executor.advance(SoftwareKeyboards::heldKeyRetry);  // still held
    k.keyboards->assign(key(0x08), 1, "usb-1");           // one try waiting, not two
    EXPECT_EQ(k.executor.pendingTimers(), 1u);
    EXPECT_EQ(k.mapping.held["board"], (std::vector<KeyRemap>{{keyA, 0x700000006}}));

    k.mapping.keyHeld.clear();
    k.mapping.calls.clear();
    k.executor.advance(SoftwareKeyboards::heldKeyRetry);
    k.executor.advance(SoftwareKeyboards::heldKeyRetry);
    EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {{keyA, 0x700000008}}}}));
    EXPECT_EQ(k.executor.pendingTimers(), 0u);

    // Switched off while held: cleared once the key is up. A keyboard that left waits no more.
    k.mapping.keyHeld = {"board"};
    k.keyboards->setEnabled(false);
    k.mapping.keyHeld.clear();
    k.executor.advance(SoftwareKeyboards::heldKeyRetry);
    EXPECT_TRUE(k.mapping.held.empty());
    k.keyboards->setEnabled(true);
    k.mapping.keyHeld = {"board"};
    k.keyboards->setEnabled(false);
    k.keyboards->detachUnlisted({});
    EXPECT_EQ(k.executor.pendingTimers(), 0u);
}

// A node of the keyboard that comes while a call runs may not have taken it: the call is tried
// again on the executor's timers until it is taken, a bounded number of times, and the quit
// tries again at once. The keyboard stays marked until a clearing is taken.
TEST(SoftwareKeyboards, ACallANodeCameDuringIsTriedAgain) {
    const struct {
        const char* what;
        int changes;  // the calls a node comes during
        int calls;    // the calls made in all
    } rows[] = {
        {"once", 1, 2},
        {"at every try", 100, 1 + SoftwareKeyboards::nodeChangeTries},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Keys k;
        k.mapping.changing["board"] = row.changes;
        k.mapA("board");
        for (int i = 0; i < 2 * SoftwareKeyboards::nodeChangeTries; ++i)
            k.executor.advance(SoftwareKeyboards::heldKeyRetry);
        EXPECT_EQ(k.mapping.calls.size(), static_cast<std::size_t>(row.calls));
        EXPECT_EQ(k.executor.pendingTimers(), 0u);
    }
    for (const bool isQuit : {false, true}) {
        SCOPED_TRACE(isQuit ? "the quit" : "switched off");
        Keys k;
        k.mapA("board");
        k.mapping.changing["board"] = 1;
        k.mapping.calls.clear();
        if (isQuit) {
            int waited = 0;
            EXPECT_TRUE(k.keyboards->removeAll([&] { return ++waited <= 3; }).empty());
            EXPECT_EQ(waited, 0);
        } else {
            k.keyboards->setEnabled(false);
            EXPECT_TRUE(k.defaults.data(SoftwareKeyboards::mappedKey).has_value());
            k.executor.advance(SoftwareKeyboards::heldKeyRetry);
        }
        EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {}}, {"board", {}}}));
        EXPECT_FALSE(k.defaults.data(SoftwareKeyboards::mappedKey).has_value());
    }
}

// The quit's clearing waits for a held key as long as the quit lets it, and names the keyboard
// whose key is still held then by its name; from then on nothing but clearing is written.
TEST(SoftwareKeyboards, RemoveAllWaitsForAHeldKeyWhileTheQuitLetsIt) {
    const struct {
        const char* what;
        int waits;       // how often the quit lets it wait
        int releasedAt;  // the wait after which the key is up; 0: never
        std::vector<LeftMapped> left;
    } rows[] = {
        {"released in time", 5, 2, {}},
        {"held past the limit", 3, 0, {{"The board", LeftMapped::Cause::keyHeld}}},
        {"no wait at all", 0, 0, {{"The board", LeftMapped::Cause::keyHeld}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Keys k;
        k.keyboards->setEnabled(true);
        k.keyboards->assign(key(0x06), 1, "usb-1");
        k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
        k.keyboards->attach(keyboard("other", "usb-1", 21), "hid.21");
        k.mapping.keyHeld = {"board"};
        k.keyboards->setEnabled(false);  // waits for the key too
        int waited = 0;
        const auto left = k.keyboards->removeAll([&] {
            if (waited == row.waits) return false;
            if (++waited == row.releasedAt) k.mapping.keyHeld.clear();
            return true;
        });
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(waited, row.releasedAt == 0 ? row.waits : row.releasedAt);
        EXPECT_EQ(k.mapping.held.contains("board"), !row.left.empty());
        EXPECT_FALSE(k.mapping.held.contains("other"));
        EXPECT_EQ(k.executor.pendingTimers(), 0u);

        // A keyboard left mapped is cleared by the next apply, and none is mapped again.
        k.mapping.keyHeld.clear();
        k.keyboards->setEnabled(true);
        k.keyboards->assign(key(0x07), 1, "usb-1");
        EXPECT_TRUE(k.mapping.held.empty());
    }
}

// A keyboard with several HID devices has a candidate for each; the one the store linked may go
// while another stays, and with it the nodes and the keymap. The keyboard is let go only when no
// candidate of its unit (its vendor, product and place, on its source) is listed.
TEST(SoftwareKeyboards, AKeyboardIsLetGoOnlyWhenNoCandidateOfItsUnitIsListed) {
    const auto linked = [] {
        auto board = keyboard("board", "usb-1");
        board.candidate.vendorID = 0x1532;
        board.candidate.productID = 0x0227;
        return board.candidate;
    };
    const auto changed = [&](const std::function<void(DeviceCandidate&)>& change) {
        DeviceCandidate candidate = linked();
        change(candidate);
        return candidate;
    };
    const struct {
        const char* what;
        std::vector<DeviceCandidate> listed;
        bool isKept;
    } rows[] = {
        {"the linked HID device", {linked()}, true},
        {"another HID device of the unit",
         {changed([](DeviceCandidate& c) {
             c.id = 2;
             c.name = "board, second interface";
         })},
         true},
        {"nothing", {}, false},
        {"a twin at another place", {changed([](DeviceCandidate& c) { c.location = 21; })}, false},
        {"another product at its place",
         {changed([](DeviceCandidate& c) { ++c.productID; })},
         false},
        {"another vendor at its place", {changed([](DeviceCandidate& c) { ++c.vendorID; })}, false},
        {"its place on another source",
         {changed([](DeviceCandidate& c) { c.source = "ble"; })},
         false},
        {"another slot at its place", {changed([](DeviceCandidate& c) { c.slot = 1; })}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Keys k;
        k.keyboards->setEnabled(true);
        k.keyboards->assign(key(0x06), 1, "usb-1");
        auto board = keyboard("board", "usb-1");
        board.candidate = linked();
        k.keyboards->attach(board, "hid.20");
        ASSERT_TRUE(k.mapping.held.contains("board"));
        k.keyboards->detachUnlisted(row.listed);

        // Kept: an edit, switching off and the quit reach it; let go: nothing does.
        k.mapping.calls.clear();
        k.keyboards->assign(key(0x07), 1, "usb-1");
        k.keyboards->setEnabled(false);
        k.keyboards->setEnabled(true);
        k.mapping.keyHeld = {"board"};
        const auto left = k.keyboards->removeAll();
        if (!row.isKept) {
            EXPECT_TRUE(k.mapping.calls.empty());
            EXPECT_TRUE(left.empty());
            continue;
        }
        EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {{keyA, 0x700000007}}},
                                                      {"board", {}},
                                                      {"board", {{keyA, 0x700000007}}},
                                                      {"board", {}}}));
        EXPECT_EQ(left, (std::vector<LeftMapped>{{"The board", LeftMapped::Cause::keyHeld}}));
    }
}

// The quit's clearing goes round while a key stays held on one keyboard (so the quit waits all
// its rounds), and another keyboard leaves, comes back or is let go at any round, before the
// first included. The quit names exactly the keyboards left mapped after the last round: one
// whose nodes are gone carries nothing (its mark stays for its return), one cleared at any
// round is not named and its mark goes, and "refused" is only where nodes that are there refused.
TEST(SoftwareKeyboards, TheQuitNamesWhatIsLeftMappedWhicheverRoundAKeyboardLeavesOrComesBack) {
    constexpr int waits = 3;  // rounds 0 to 3
    enum class Mark { kept, dropped };
    const struct {
        const char* what;
        std::function<void(Keys&)> before;  // the moving keyboard's state as the quit begins
        std::function<void(Keys&)> change;  // what happens to it at the round
        std::optional<LeftMapped::Cause> cause;
        Mark mark;
    } rows[] = {
        {"unplugged, its key held before", [](Keys& k) { k.mapping.keyHeld.insert("moving"); },
         [](Keys& k) { k.mapping.absent.insert("moving"); }, std::nullopt, Mark::kept},
        {"unplugged, refusing before", [](Keys& k) { k.mapping.refusing.insert("moving"); },
         [](Keys& k) { k.mapping.absent.insert("moving"); }, std::nullopt, Mark::kept},
        {"let go by the sources, its key held before",
         [](Keys& k) { k.mapping.keyHeld.insert("moving"); },
         [](Keys& k) { k.keyboards->detachUnlisted({keyboard("held", "usb-1", 21).candidate}); },
         std::nullopt, Mark::kept},
        {"back at its place, its key up", [](Keys& k) { k.mapping.absent.insert("moving"); },
         [](Keys& k) { k.mapping.absent.clear(); }, std::nullopt, Mark::dropped},
        {"back at its place, its key held", [](Keys& k) { k.mapping.absent.insert("moving"); },
         [](Keys& k) {
             k.mapping.absent.clear();
             k.mapping.keyHeld.insert("moving");
         },
         LeftMapped::Cause::keyHeld, Mark::kept},
        {"back at its place, refusing", [](Keys& k) { k.mapping.absent.insert("moving"); },
         [](Keys& k) {
             k.mapping.absent.clear();
             k.mapping.refusing.insert("moving");
         },
         LeftMapped::Cause::refused, Mark::kept},
        {"refusing, then taking it", [](Keys& k) { k.mapping.refusing.insert("moving"); },
         [](Keys& k) { k.mapping.refusing.clear(); }, std::nullopt, Mark::dropped},
        {"its key held, then let go", [](Keys& k) { k.mapping.keyHeld.insert("moving"); },
         [](Keys& k) { k.mapping.keyHeld.erase("moving"); }, std::nullopt, Mark::dropped},
    };
    for (const auto& row : rows)
        for (int round = 0; round <= waits; ++round) {
            SCOPED_TRACE(::testing::Message() << row.what << ", at round " << round);
            Keys k;
            k.keyboards->setEnabled(true);
            k.keyboards->assign(key(0x06), 1, "usb-1");
            k.keyboards->attach(keyboard("moving", "usb-1"), "hid.20");
            k.keyboards->attach(keyboard("held", "usb-1", 21), "hid.21");
            k.mapping.keyHeld = {"held"};
            row.before(k);
            if (round == 0) row.change(k);
            int waited = 0;
            const auto left = k.keyboards->removeAll([&] {
                if (waited == waits) return false;
                if (++waited == round) row.change(k);
                return true;
            });
            EXPECT_EQ(waited, waits);
            std::vector<LeftMapped> expected;
            if (row.cause) expected.push_back({"The moving", *row.cause});
            expected.push_back({"The held", LeftMapped::Cause::keyHeld});
            EXPECT_EQ(left, expected);
            const auto marks = k.defaults.data(SoftwareKeyboards::mappedKey);
            ASSERT_TRUE(marks.has_value());
            EXPECT_EQ((*marks)["usb-1"], row.mark == Mark::kept
                                             ? Json::parse(R"(["hid.20", "hid.21"])")
                                             : Json::parse(R"(["hid.21"])"));
        }
}

// One unit listed by two sources (a Bluetooth keyboard seen over LE and classic) is attached
// twice, with one keymap: a key held on it through the quit names it once. Two units that show
// the same name are two keyboards, each named.
TEST(SoftwareKeyboards, TheQuitNamesAUnitAttachedTwiceOnce) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->assign(key(0x06), 1, "bt-1");
    for (const auto& [source, id] : {std::pair{"ble", "ble.20"}, std::pair{"classic", "bt.20"}}) {
        auto board = keyboard("board", "bt-1");
        board.candidate.source = source;
        k.keyboards->attach(board, id);
    }
    auto twin = keyboard("twin", "bt-1", 21);
    twin.name = "The board";
    k.keyboards->attach(twin, "ble.21");
    k.mapping.keyHeld = {"board", "twin"};
    k.mapping.calls.clear();
    EXPECT_EQ(k.keyboards->removeAll(),
              (std::vector<LeftMapped>{{"The board", LeftMapped::Cause::keyHeld},
                                       {"The board", LeftMapped::Cause::keyHeld}}));
    // Each attachment was asked to clear, by id.
    EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {}}, {"twin", {}}, {"board", {}}}));
}

TEST(SoftwareKeyboards, AKeyboardOnItsWorkerAssignsOnTheMainExecutor) {
    Keys k;
    k.keyboards->setEnabled(true);
    k.keyboards->attach(keyboard("board", "usb-1"), "hid.20");
    std::thread worker([assignments = k.keyboards->assignments("usb-1")]() mutable {
        assignments.assign(key(0x06), 1);
    });
    // The mapping is written only once the main executor runs what the worker posted.
    while (k.mapping.calls.empty())
        ASSERT_TRUE(k.executor.runPosted(Seconds{5}));
    worker.join();
    EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {{keyA, 0x700000006}}}}));
    EXPECT_EQ(k.keyboards->assigned("usb-1"), (std::map<int, InputAction>{{1, key(0x06)}}));
}

TEST(SoftwareKeyboards, KeyboardsAssigningFromTwoWorkersLoseNoChange) {
    Keys k;
    std::atomic<int> finished = 0;
    const auto assignSlots = [&finished](Assignments assignments) {
        for (int slot = 1; slot <= 6; ++slot)
            assignments.assign(key(static_cast<std::uint8_t>(0x04 + slot)), slot);
        ++finished;
    };
    std::thread first(assignSlots, k.keyboards->assignments("usb-1"));
    std::thread second(assignSlots, k.keyboards->assignments("usb-2"));
    while (finished < 2)
        (void)k.executor.runPosted(Seconds{0.05});
    first.join();
    second.join();
    for (const char* connection : {"usb-1", "usb-2"})
        EXPECT_EQ(k.keyboards->assigned(connection).size(), 6u) << connection;
}

TEST(SoftwareKeyboards, AWorkerDoesNotWaitForAMainExecutorThatIsGone) {
    TemporaryFolder folder;
    Defaults defaults(folder.store());
    FakeKeyMapping mapping;
    auto executor = std::make_unique<ManualExecutor>();
    const auto keyboards = SoftwareKeyboards::make(*executor, defaults, mapping);
    executor.reset();
    std::thread worker([assignments = keyboards->assignments("usb-1")]() mutable {
        assignments.assign(key(0x06), 1);
    });
    worker.join();
    EXPECT_TRUE(keyboards->assigned("usb-1").empty());
}

// A run that ends without clearing a mapping it wrote leaves its mark on disk: the next start
// clears the keyboard when it wants no mapping and replaces the mapping when it wants one.
TEST(SoftwareKeyboards, TheNextStartClearsAMappingARunLeft) {
    const struct {
        const char* what;
        std::function<void(Keys&)> end;  // how the first run ends, the mapping still on
    } ends[] = {
        {"killed", [](Keys&) {}},
        {"a key held through the quit",
         [](Keys& k) {
             k.mapping.keyHeld = {"board"};
             k.keyboards->setEnabled(false);
             EXPECT_EQ(k.keyboards->removeAll(),
                       (std::vector<LeftMapped>{{"The board", LeftMapped::Cause::keyHeld}}));
         }},
        {"every assignment removed, a key held through the quit",
         [](Keys& k) {
             k.mapping.keyHeld = {"board"};
             k.keyboards->assign(std::nullopt, 1, "usb-1");
             (void)k.keyboards->removeAll();
         }},
        {"the quit's clearing refused",
         [](Keys& k) {
             k.mapping.refusing = {"board"};
             EXPECT_EQ(k.keyboards->removeAll(),
                       (std::vector<LeftMapped>{{"The board", LeftMapped::Cause::refused}}));
         }},
    };
    for (const auto& end : ends)
        for (const bool wantsOne : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << end.what << (wantsOne ? ", then on" : ", then off"));
            Keys k;
            k.mapA("board");
            end.end(k);
            ASSERT_EQ(k.mapping.held["board"], (std::vector<KeyRemap>{{keyA, 0x700000006}}));
            k.mapping.keyHeld.clear();
            k.mapping.refusing.clear();
            k.mapping.calls.clear();

            Defaults restarted(k.folder.store());
            const auto next = SoftwareKeyboards::make(k.executor, restarted, k.mapping);
            next->setEnabled(wantsOne);
            if (wantsOne) next->assign(key(0x07), 1, "usb-1");
            next->attach(keyboard("board", "usb-1"), "hid.20");
            if (!wantsOne) {
                EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {}}}));
                EXPECT_TRUE(k.mapping.held.empty());
                EXPECT_FALSE(restarted.data(SoftwareKeyboards::mappedKey).has_value());
                continue;
            }
            EXPECT_EQ(k.mapping.held["board"], (std::vector<KeyRemap>{{keyA, 0x700000007}}));
            // Still marked: switching off in this run clears it.
            next->setEnabled(false);
            EXPECT_TRUE(k.mapping.held.empty());
        }
}

// A first mapping the system refuses, and whose putting back it refuses too, may be left on the
// keyboard: it keeps its mark and is not tried again on a timer; the quit clears it, or names it
// where its clearing is refused too (or left changed), and the next start clears it.
TEST(SoftwareKeyboards, AFirstMappingLeftPartlyWrittenKeepsItsMarkForTheQuitAndTheNextStart) {
    using Answer = SystemKeyMapping::Answer;
    for (const Answer quit : {Answer::taken, Answer::refused, Answer::leftChanged}) {
        SCOPED_TRACE(::testing::Message()
                     << "the quit's clearing answers " << static_cast<int>(quit));
        Keys k;
        k.mapping.leftChanging = {"board"};
        k.mapA("board");
        EXPECT_EQ(k.defaults.data(SoftwareKeyboards::mappedKey),
                  Json::parse(R"({"usb-1": ["hid.20"]})"));
        EXPECT_EQ(k.executor.pendingTimers(), 0u);
        k.mapping.leftChanging.clear();
        if (quit == Answer::refused) k.mapping.refusing = {"board"};
        if (quit == Answer::leftChanged) k.mapping.leftChanging = {"board"};
        k.mapping.calls.clear();
        const std::vector<LeftMapped> named = k.keyboards->removeAll();
        EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {}}}));
        if (quit == Answer::taken) {
            EXPECT_TRUE(named.empty());
            EXPECT_FALSE(k.defaults.data(SoftwareKeyboards::mappedKey).has_value());
            continue;
        }
        EXPECT_EQ(named, (std::vector<LeftMapped>{{"The board", LeftMapped::Cause::refused}}));
        k.mapping.refusing.clear();
        k.mapping.leftChanging.clear();
        k.mapping.calls.clear();

        Defaults restarted(k.folder.store());
        const auto next = SoftwareKeyboards::make(k.executor, restarted, k.mapping);
        next->attach(keyboard("board", "usb-1"), "hid.20");
        EXPECT_EQ(k.mapping.calls, (std::vector<Call>{{"board", {}}}));
        EXPECT_TRUE(k.mapping.held.empty());
        EXPECT_FALSE(restarted.data(SoftwareKeyboards::mappedKey).has_value());
    }
}

// Only the keyboard a mapping was written to carries a mark: another of the same connection
// elsewhere, and any keyboard whose mapping some other program wrote, is not written to by a
// start that wants no mapping on it, nor by its quit.
TEST(SoftwareKeyboards, AStartTouchesNoKeyboardItDidNotMap) {
    Keys k;
    k.mapA("cable");
    EXPECT_EQ(k.defaults.data(SoftwareKeyboards::mappedKey),
              Json::parse(R"({"usb-1": ["hid.20"]})"));
    k.mapping.held["receiver"] = {{keyA, 0x700000008}};  // by another program
    k.mapping.held["other"] = {{keyA, 0x700000008}};
    k.mapping.calls.clear();

    Defaults restarted(k.folder.store());
    const auto next = SoftwareKeyboards::make(k.executor, restarted, k.mapping);
    next->attach(keyboard("receiver", "usb-1", 21), "hid.21");
    next->attach(keyboard("other", "usb-2", 22), "hid.22");
    next->setEnabled(false);
    next->assign(std::nullopt, 1, "usb-1");
    next->setEnabled(true);  // with no assignments left there is nothing to write
    (void)next->removeAll();
    EXPECT_TRUE(k.mapping.calls.empty());
    EXPECT_EQ(k.mapping.held["receiver"], (std::vector<KeyRemap>{{keyA, 0x700000008}}));
    EXPECT_EQ(k.mapping.held["other"], (std::vector<KeyRemap>{{keyA, 0x700000008}}));
    // The mapping left on the cable is still known to whichever start sees it next.
    EXPECT_EQ(restarted.data(SoftwareKeyboards::mappedKey),
              Json::parse(R"({"usb-1": ["hid.20"]})"));
}

// The mark is on disk before the mapping is written: when it cannot be saved, nothing is
// written, so no run can leave a mapping that the next start does not know of.
TEST(SoftwareKeyboards, NoMappingIsWrittenWhoseMarkCannotBeSaved) {
    TemporaryFolder folder;
    writeFile(folder.root() / "file", {});
    Defaults defaults(folder.root() / "file" / "store");  // its parent is a regular file
    ManualExecutor executor;
    FakeKeyMapping mapping;
    const auto keyboards = SoftwareKeyboards::make(executor, defaults, mapping);
    keyboards->setEnabled(true);
    keyboards->assign(key(0x06), 1, "usb-1");
    keyboards->attach(keyboard("board", "usb-1"), "hid.20");
    EXPECT_TRUE(mapping.calls.empty());
    EXPECT_FALSE(defaults.data(SoftwareKeyboards::mappedKey).has_value());
    keyboards->setEnabled(false);  // nothing to clear
    EXPECT_TRUE(mapping.calls.empty());
}
