#include <gtest/gtest.h>

#include "peripherals/input/InputLayout.h"
#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Idle = DeviceStore::Status;
using LeftMapped = SoftwareKeyboards::LeftMapped;

namespace {

// The sources list only `listed` now: the other links' candidates departed.
void listOnly(StoreFixture& f, std::vector<DeviceCandidate> listed) {
    f.store->discovered = {{"hid", std::move(listed)}};
    f.store->update();
    f.executor.runUntilIdle();
}

}  // namespace

TEST(DeviceStoreArrival, ADeviceBackWithinTheGraceKeepsItsPlace) {
    DiscoveryFixture f;
    const auto first = f.candidate(1, 1);
    const auto second = f.candidate(2, 2);
    f.answer(first);
    f.answer(second);
    f.report({first, second});
    f.report({second});
    ASSERT_TRUE(f.store->links.get()[0].absence.has_value());
    EXPECT_TRUE(f.store->isBusy());  // the selected device is away
    f.step(3);
    f.report({first, second});
    EXPECT_EQ(f.linkedIDs(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_FALSE(f.store->links.get()[0].absence.has_value());
    f.step(8);  // the grace ends and finds the link back
    EXPECT_EQ(f.linkedIDs(), (std::vector<std::uint64_t>{1, 2}));
}

TEST(DeviceStoreArrival, ADeviceBackAfterTheGraceIsAppendedAndSorted) {
    DiscoveryFixture f;
    const auto first = f.candidate(1, 1, "First");
    const auto second = f.candidate(2, 2);
    f.answer(first);
    f.answer(second);
    f.report({first, second});
    f.report({second});
    f.step(8);
    EXPECT_EQ(f.linkedIDs(), std::vector<std::uint64_t>{2});
    f.report({first, second});
    EXPECT_EQ(f.linkedIDs(), (std::vector<std::uint64_t>{1, 2}));
}

TEST(DeviceStoreArrival, AChangeThatDidNotStickIsRejectedOnReturn) {
    struct Case {
        const char* name;
        bool isAfterWrite;
        bool isStateShownChanged;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"after a write, changed", true, true, "change.rejected"},
        {"after a write, the same", true, false, std::nullopt},
        {"no write, changed", false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        DiscoveryFixture f;
        const auto mouse = f.candidate(1, 1);
        const auto script = f.answer(mouse);
        f.report({mouse});
        const std::string id = f.store->links.get()[0].device.id;
        if (c.isStateShownChanged)
            f.store->update(id,
                            [](DeviceStore::Device& device) { device.state.canRestore = true; });
        f.store->notices.change([&](auto& notices) { notices[id] = "pending"; });
        f.store->leave(f.store->links.get()[0], c.isAfterWrite);
        // The pending notice goes at once.
        EXPECT_FALSE(f.store->notices.get().contains(id)) << c.name;
        f.settled();  // leaving looks for candidates at once: the device answers again
        ASSERT_EQ(f.store->links.get().size(), 1u) << c.name;
        EXPECT_FALSE(f.store->links.get()[0].absence.has_value()) << c.name;
        const auto notice = f.store->notices.get().find(id);
        EXPECT_EQ(
            notice == f.store->notices.get().end() ? std::nullopt : std::optional(notice->second),
            c.notice)
            << c.name;
    }
}

TEST(DeviceStoreArrival, ASecondDepartureOnlyRaisesTheWriteFlag) {
    StoreFixture f;
    const DeviceStore::Link link = linkOf({.location = 1});
    f.store->links.set({link});
    f.store->leave(link, false);
    const auto absence = f.store->links.get()[0].absence;
    ASSERT_TRUE(absence.has_value());
    EXPECT_FALSE(absence->isAfterWrite);
    f.store->leave(link, true);
    f.store->leave(link, false);
    const auto raised = f.store->links.get()[0].absence;
    EXPECT_EQ(raised->serial, absence->serial);
    EXPECT_TRUE(raised->isAfterWrite);
    f.executor.runUntilIdle();
    EXPECT_EQ(f.executor.pendingTimers(), 1u);  // one grace period

    // A departure of a candidate that has no link starts nothing.
    f.store->leave(linkOf({.location = 2}), true);
    f.executor.runUntilIdle();
    EXPECT_EQ(f.executor.pendingTimers(), 1u);
    EXPECT_EQ(f.store->links.get().size(), 1u);
}

TEST(DeviceStoreArrival, TheGraceEndsOnlyTheAbsenceItBeganWith) {
    StoreFixture f;
    // Not listed (asleep, never answered), so the idle status shows what is left.
    const DeviceStore::Link link =
        linkOf({.location = 1, .name = "Gone", .isPartial = true, .isAsleep = true});
    f.store->links.set({link});
    f.store->candidates = {link.candidate, candidateOf({.location = 2, .name = "Other"})};
    f.store->leave(link, false);
    f.executor.advance(Seconds{4});
    // Back and away again: the later absence has its own grace period.
    f.store->arrive(link);
    f.store->leave(link, false);
    f.store->idle.set(Idle::noDevice());
    f.executor.advance(Seconds{4});
    ASSERT_EQ(f.store->links.get().size(), 1u);
    // The first grace still publishes the idle status, with the name of the device that left.
    EXPECT_EQ(f.store->idle.get(), Idle::unresponsive("Gone"));
    f.executor.advance(Seconds{4});
    EXPECT_TRUE(f.store->links.get().empty());
}

TEST(DeviceStoreArrival, SoftwareKeyboardsAreAttachedOnArrivalAndDetachedAsTheyDepart) {
    StoreFixture f;
    KeyboardArrangement drawing;
    drawing.keys.push_back({.slot = 1, .x = 1});
    drawing.caps = {{1, InputAction::key(0, 0x04)}};
    const auto keyboardOf = [&](const std::string& name, bool isSoftware,
                                std::optional<KeyboardArrangement> arrangement, int location) {
        DeviceStore::Link link = linkOf({.location = location, .name = name});
        link.device.state.inputs =
            InputLayout({.arrangement = std::move(arrangement), .isSoftware = isSoftware});
        f.store->keyboards->assign(InputAction::key(0, 0x05), 1, link.device.connectionKey.text);
        return link;
    };
    const auto board = keyboardOf("Board", true, drawing, 1);
    const auto onBoard = keyboardOf("OnBoard", false, drawing, 2);
    const auto undrawn = keyboardOf("Undrawn", true, std::nullopt, 3);
    f.store->keyboards->setEnabled(true);
    for (const auto& link : {board, onBoard, undrawn})
        f.store->arrive(link);
    const std::vector<FakeKeyMapping::Call> written{{"Board", {{0x700000004, 0x700000005}}}};
    EXPECT_EQ(f.keyMapping.calls, written);

    // Away and back within the grace: still attached, so switching off clears its mapping.
    f.store->leave(board, false);
    f.executor.advance(Seconds{4});
    f.store->arrive(board);
    f.executor.advance(Seconds{8});
    f.keyMapping.calls.clear();
    f.store->keyboards->setEnabled(false);
    EXPECT_EQ(f.keyMapping.calls, (std::vector<FakeKeyMapping::Call>{{"Board", {}}}));

    // Its candidate gone from the lists: forgotten, nothing more is written for it.
    listOnly(f, {onBoard.candidate, undrawn.candidate});
    f.executor.advance(Seconds{8});
    f.keyMapping.calls.clear();
    f.store->keyboards->setEnabled(true);
    EXPECT_TRUE(f.keyMapping.calls.empty());

    // Back, a key held through the quit: the quit names the keyboard as the user sees it.
    auto renamed = board;
    renamed.device.name = "Board Pro";
    f.store->arrive(renamed);
    f.keyMapping.keyHeld = {"Board"};
    EXPECT_EQ(f.store->keyboards->removeAll(),
              (std::vector<LeftMapped>{{"Board Pro", LeftMapped::Cause::keyHeld}}));
}

// Two keyboards of one model, K with assignments, L without: while K is away, within its grace
// and after it, no change (an edit, a key held on K, switching on or off, the quit) writes a
// thing, to K's unit or to L. K's mark stays, and its return clears what it carries.
TEST(DeviceStoreArrival, ADepartedKeyboardTakesNoWriteAndIsClearedAtItsReturn) {
    StoreFixture f;
    KeyboardArrangement drawing;
    drawing.keys.push_back({.slot = 1, .x = 1});
    drawing.keys.push_back({.slot = 2, .x = 2});
    drawing.caps = {{1, InputAction::key(0, 0x04)}, {2, InputAction::key(0, 0x39)}};
    const auto keyboardOf = [&](const std::string& name, int location, const std::string& serial) {
        DeviceStore::Link link = linkOf({.location = location, .name = name, .serial = serial});
        link.device.connectionKey = ConnectionKey{"1532-227-" + serial};
        link.device.state.inputs = InputLayout({.arrangement = drawing, .isSoftware = true});
        return link;
    };
    const auto k = keyboardOf("K", 1, "S2");
    const auto l = keyboardOf("L", 2, "S3");
    const std::string kKey = k.device.connectionKey.text;
    f.store->keyboards->assign(InputAction::key(0, 0x05), 1, kKey);
    f.store->keyboards->setEnabled(true);
    f.store->arrive(k);
    f.store->arrive(l);
    EXPECT_EQ(f.keyMapping.calls,
              (std::vector<FakeKeyMapping::Call>{{"K", {{0x700000004, 0x700000005}}}}));
    const auto marks = f.defaults->data(SoftwareKeyboards::mappedKey);
    ASSERT_TRUE(marks.has_value());

    // An edit waits for a key held on K, which then leaves: its try again stops with it.
    f.keyMapping.keyHeld = {"K"};
    f.store->keyboards->assign(InputAction::key(0, 0xE0), 2, kKey);
    f.keyMapping.calls.clear();
    listOnly(f, {l.candidate});
    f.executor.advance(Seconds{2});
    EXPECT_TRUE(f.keyMapping.calls.empty());

    // Within the grace and after it: switching on and off, an edit, the quit write nothing.
    for (const double after : {0.0, Refresh::absence}) {
        f.executor.advance(Seconds{after});
        f.store->keyboards->setEnabled(false);
        f.store->keyboards->setEnabled(true);
        f.store->keyboards->assign(InputAction::key(0, 0x06), 1, kKey);
        EXPECT_TRUE(f.keyMapping.calls.empty()) << after;
        EXPECT_EQ(f.defaults->data(SoftwareKeyboards::mappedKey), marks) << after;
    }
    EXPECT_TRUE(f.store->keyboards->removeAll().empty());
    EXPECT_TRUE(f.keyMapping.calls.empty());
    EXPECT_EQ(f.defaults->data(SoftwareKeyboards::mappedKey), marks);

    // K back, its key up: what it still carries is cleared and its mark dropped; L is never told.
    f.keyMapping.keyHeld.clear();
    f.store->arrive(k);
    EXPECT_EQ(f.keyMapping.calls, (std::vector<FakeKeyMapping::Call>{{"K", {}}}));
    EXPECT_TRUE(f.keyMapping.held.empty());
    EXPECT_FALSE(f.defaults->data(SoftwareKeyboards::mappedKey).has_value());
}

// A keyboard the store lets go while the sources still list it (out of reach at a refresh,
// asleep behind its receiver, a read-back that failed) keeps its nodes and its keymap: switching
// off, an edit and the quit still clear it, within the grace and after it, while the store cannot
// open it again.
TEST(DeviceStoreArrival, AKeyboardLetGoWhileStillListedKeepsItsClearing) {
    using Keyboard = FakeDevice<SoftwareKeysDevice>;
    KeyboardArrangement drawing;
    drawing.keys.push_back({.slot = 1, .x = 1});
    drawing.caps = {{1, InputAction::key(0, 0x04)}};
    const std::vector<KeyRemap> mapped{{0x700000004, 0x700000005}};
    enum class Way { unreachable, readBackFailed };
    for (const Way way : {Way::unreachable, Way::readBackFailed}) {
        DiscoveryFixture f;
        const auto keyboard = f.candidate(1, 1, "Board");
        auto script = std::make_shared<FakeScript>();
        script->softwareKeys = std::optional(drawing);
        f.hid->answer(keyboard, std::make_shared<Keyboard>(script));
        f.store->keyboards->setEnabled(true);
        f.report({keyboard});
        ASSERT_EQ(f.store->links.get().size(), 1u);
        const DeviceStore::Link link = f.store->links.get()[0];
        const std::string connection = link.device.connectionKey.text;
        f.store->keyboards->assign(InputAction::key(0, 0x05), 1, connection);
        ASSERT_EQ(f.keyMapping.held["Board"], mapped);

        // Asleep from now on: it answers nothing, and its openings again fail.
        script->battery = fail(PeripheralError::asleep);
        script->identity = fail(PeripheralError::asleep);
        if (way == Way::unreachable) {
            bool done = false;
            spawn(f.executor, [](DeviceStore* store, bool* done) -> Task<void> {
                co_await store->refresh(DeviceStore::Pace::everything);
                *done = true;
            }(f.store.get(), &done));
            ASSERT_TRUE(f.executor.runUntil([&] { return done; }, Seconds{5}));
        } else {
            f.store->leave(link, true);
        }
        f.settled();

        for (const double after : {0.0, Refresh::absence + 1}) {
            f.executor.advance(Seconds{after});
            f.keyMapping.calls.clear();
            f.store->keyboards->setEnabled(false);
            EXPECT_EQ(f.keyMapping.calls, (std::vector<FakeKeyMapping::Call>{{"Board", {}}}))
                << after;
            f.store->keyboards->assign(InputAction::key(0, 0x05), 1, connection);
            f.store->keyboards->setEnabled(true);
            EXPECT_EQ(f.keyMapping.held["Board"], mapped) << after;
        }
        EXPECT_TRUE(f.store->keyboards->removeAll().empty());
        EXPECT_FALSE(f.keyMapping.held.contains("Board"));
        EXPECT_FALSE(f.defaults->data(SoftwareKeyboards::mappedKey).has_value());
    }
}

// A keyboard with two HID devices is listed as two candidates of one unit, and the store links
// the first. When that one leaves the lists and the second stays, the keyboard's nodes and keymap
// are still there: within the grace and after it, switching off, an edit and the quit clear it,
// and the quit names it while a key stays held.
TEST(DeviceStoreArrival, AKeyboardStaysAttachedWhileAnyHIDDeviceOfItsUnitIsListed) {
    using Keyboard = FakeDevice<SoftwareKeysDevice>;
    KeyboardArrangement drawing;
    drawing.keys.push_back({.slot = 1, .x = 1});
    drawing.caps = {{1, InputAction::key(0, 0x39)}};
    const std::vector<KeyRemap> mapped{{0x700000039, 0x7000000E0}};
    DiscoveryFixture f;
    const auto first = f.candidate(1, 1, "Board");
    const auto second = f.candidate(2, 1, "Board, second interface");
    auto script = std::make_shared<FakeScript>();
    script->softwareKeys = std::optional(drawing);
    f.hid->answer(first, std::make_shared<Keyboard>(script));
    f.store->keyboards->setEnabled(true);
    f.report({first, second});
    ASSERT_EQ(f.linkedIDs(), std::vector<std::uint64_t>{1});
    const std::string connection = f.store->links.get()[0].device.connectionKey.text;
    const std::string shown = f.store->links.get()[0].device.name;
    f.store->keyboards->assign(InputAction::key(0, 0xE0), 1, connection);
    ASSERT_EQ(f.keyMapping.held["Board"], mapped);

    f.report({second});
    for (const double after : {0.0, Refresh::absence + 1}) {
        f.executor.advance(Seconds{after});
        f.keyMapping.calls.clear();
        f.store->keyboards->setEnabled(false);
        EXPECT_EQ(f.keyMapping.calls, (std::vector<FakeKeyMapping::Call>{{"Board", {}}})) << after;
        f.store->keyboards->setEnabled(true);
        f.store->keyboards->assign(InputAction::key(0, 0xE0), 1, connection);
        EXPECT_EQ(f.keyMapping.held["Board"], mapped) << after;
    }
    f.keyMapping.keyHeld = {"Board"};
    EXPECT_EQ(f.store->keyboards->removeAll(),
              (std::vector<LeftMapped>{{shown, LeftMapped::Cause::keyHeld}}));
    f.keyMapping.keyHeld.clear();
    EXPECT_TRUE(f.store->keyboards->removeAll().empty());
    EXPECT_FALSE(f.keyMapping.held.contains("Board"));
}
