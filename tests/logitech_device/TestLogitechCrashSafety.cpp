// Power cuts in the middle of a Logitech mouse's sector writes. A restore of two sectors is one
// journaled transaction: after the power comes back, a new mouse object on the same originals
// folder finds the journal pending, whatever profile the device now runs, and its recovery brings
// every sector back whole and makes the mouse run the profile it ran before, which the journal
// names for a mouse the cut made fall back to its factory profile (or the one the user picked
// on it between two cut recoveries). A single-sector
// write has a journal of its own; a sector left unusable without one is put back by restore.
#include <gtest/gtest.h>

#include <variant>

#include "logitech_device/protocol/OnboardProfile.h"
#include "logitech_device/protocol/RunningNote.h"
#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

const Bytes profileOne{0x00, 0x01};
const Bytes profileTwo{0x00, 0x02};

// The sector with its first stage's x changed.
Bytes withFirstStage(LogitechMouse& mouse, const Bytes& address, int x) {
    const auto profile = OnboardProfile::make(valueOf(mouse.sector(address)).value()).value();
    auto stages = profile.stages();
    stages[0] = {x, x, 0};
    return profile.with(stages)->bytes();
}

// Profiles 1 (active) and 2 written once each, so both differ from their kept originals.
void changeTwoProfiles(EmulatedMouse& unit) {
    LogitechMouse& mouse = *unit.mouse;
    ASSERT_EQ(mouse.put(withFirstStage(mouse, profileOne, 500), profileOne, std::nullopt, false),
              ok());
    ASSERT_EQ(mouse.put(withFirstStage(mouse, profileTwo, 900), profileTwo, std::nullopt, false),
              ok());
}

// The middle click on button 3 of profile 1, which runs, and 1200 DPI on profile 2, made through
// the mouse, so that its restore puts both sectors back in one transaction.
void changeInputAndDPI(EmulatedMouse& unit) {
    LogitechMouse& mouse = *unit.mouse;
    ASSERT_EQ(mouse.setInput({3, InputAction::mouse(MouseButton::middle)}, 1), ok());
    ASSERT_EQ(mouse.activateProfile(2), ok());
    ASSERT_EQ(mouse.setDPI(1200, std::nullopt), ok());
    ASSERT_EQ(mouse.activateProfile(1), ok());
}

std::shared_ptr<LogitechEmulator> receiverOf(const std::array<std::uint8_t, 4>& unitID) {
    LogitechEmulator::Model model;
    model.unitID = unitID;
    return std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, std::move(model)}});
}

// The restore of changeInputAndDPI's two sectors while the profile runs, cut after `cut`
// requests, and the power back: the unit with a new mouse object.
void cutRestore(EmulatedMouse& unit, std::uint8_t runs, int cut) {
    changeInputAndDPI(unit);
    if (runs != 1) {
        ASSERT_EQ(unit.mouse->activateProfile(runs), ok());
    }
    unit.device->setFaults({.powerCutAfter = cut});
    EXPECT_FALSE(unit.mouse->restoreOriginal().has_value());
    unit.device->powerCycle();
    unit.connect();
}

TEST(LogitechCrashSafety, ARecoveredRestoreRunsTheProfileItRanBefore) {
    // Profile 1's sector is written first, profile 2's second: a cut inside the running one's
    // write, after its first differing chunk, leaves it unsealed and the mouse on its factory
    // profile; the recovery must bring back the one that ran, not the first one it rewrote.
    const struct {
        std::uint8_t runs;
        int firstFallback, lastFallback;
    } rows[] = {{1, 5, 16}, {2, 20, 34}};
    for (const auto& row : rows) {
        for (const auto& unitID : {std::array<std::uint8_t, 4>{0x1A, 0x2B, 0x3C, 0x4D},
                                   std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x00}}) {
            const bool isShared = unitID[0] == 0;
            SCOPED_TRACE(std::string("profile ") + std::to_string(row.runs) + " runs, " +
                         (isShared ? "unit id all zeros" : "with a unit id"));
            const std::array<std::uint8_t, 2> running{0x00, row.runs};
            // The writes of the whole restore when the power stays: two sectors of 18 requests
            // each, then the re-activation of the running profile, which is not journaled.
            EmulatedMouse whole(receiverOf(unitID));
            changeInputAndDPI(whole);
            if (row.runs != 1) {
                ASSERT_EQ(whole.mouse->activateProfile(row.runs), ok());
            }
            const int before = whole.device->writeCount();
            ASSERT_EQ(whole.mouse->restoreOriginal(), ok());
            const int writes = whole.device->writeCount() - before;
            ASSERT_EQ(writes, 2 * 18 + 1);
            EXPECT_EQ(whole.model().activeProfile, running);
            const Bytes restoredOne = whole.memory(0x0001);
            const Bytes restoredTwo = whole.memory(0x0002);

            for (int k = 0; k < writes; ++k) {
                SCOPED_TRACE("power cut after " + std::to_string(k) + " writes");
                EmulatedMouse unit(receiverOf(unitID));
                changeInputAndDPI(unit);
                const Bytes one = unit.memory(0x0001);
                const Bytes two = unit.memory(0x0002);
                const Bytes another = withFirstStage(*unit.mouse, profileTwo, 700);
                cutRestore(unit, row.runs, k);
                LogitechMouse& mouse = *unit.mouse;
                const bool runsFactory = unit.model().activeProfile[0] == 0x01;
                EXPECT_EQ(runsFactory, !OnboardProfile::isSealed(unit.memory(row.runs)));
                EXPECT_EQ(runsFactory, k >= row.firstFallback && k <= row.lastFallback);
                const auto state = valueOf(mouse.journalState());
                if (k == writes - 1) {
                    // Only the re-activation was cut: the device loaded the profile at power-up.
                    EXPECT_TRUE(std::holds_alternative<Journal::None>(state));
                } else {
                    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
                    // Every further write waits for the recovery.
                    EXPECT_EQ(mouse.put(another, profileTwo, std::nullopt, true),
                              fail(PeripheralError::damaged));
                    const auto outcome = valueOf(mouse.recoverJournal());
                    EXPECT_TRUE(
                        std::holds_alternative<Journal::None>(valueOf(mouse.journalState())));
                    const bool isNew = outcome == Recovery::completed;
                    EXPECT_TRUE(isShared || outcome == Recovery::rolledBack);
                    EXPECT_EQ(unit.memory(0x0001), isNew ? restoredOne : one);
                    EXPECT_EQ(unit.memory(0x0002), isNew ? restoredTwo : two);
                }
                // The profile that ran runs again, with the settings its memory holds.
                EXPECT_EQ(unit.model().activeProfile, running);
                EXPECT_EQ(unit.model().inEffect, unit.memory(row.runs));
            }
        }
    }
}

TEST(LogitechCrashSafety, ARestoreJournalWithoutItsRunningProfileRecoversAsBefore) {
    // A journal of an older version of this driver names no running profile: its recovery
    // brings every sector back and, on a mouse fallen back to its factory profile, runs the
    // first rewritten profile that is enabled.
    EmulatedMouse unit;
    changeInputAndDPI(unit);
    const Bytes one = unit.memory(0x0001);
    const Bytes two = unit.memory(0x0002);
    cutRestore(unit, 2, 27);
    ASSERT_EQ(unit.model().activeProfile[0], 0x01);
    LogitechMouse& mouse = *unit.mouse;
    auto entries = std::get<Journal::Pending>(valueOf(mouse.journalState())).entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(RunningNote::make(Journal::note(entries).value(), 5), RunningNote{2});
    entries.pop_back();
    const auto prefix = valueOf(mouse.copies()).prefix();
    cobaltine::testing::writeFile(unit.folder.store() / (prefix + "journal"),
                                  Journal::bytes(entries).value());

    ASSERT_EQ(mouse.recoverJournal(), Recovery::rolledBack);
    EXPECT_EQ(unit.memory(0x0001), one);
    EXPECT_EQ(unit.memory(0x0002), two);
    EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
    EXPECT_EQ(unit.model().inEffect, one);
}

TEST(LogitechCrashSafety, AProfilePickedBetweenTwoCutRecoveriesRunsAfterTheOneThatEnds) {
    // The restore runs while profile 2 does and is cut once profile 1's sector is written; its
    // recovery is cut, the user switches to profile 1 with the profile button, and the next
    // recovery is cut inside profile 1's sector, so the mouse falls back to its factory profile.
    // The recovery that ends runs profile 1, the user's pick, not the profile 2 the restore ran.
    auto memory = receiverOf({0x1A, 0x2B, 0x3C, 0x4D})->model(1)->memory;
    constexpr std::size_t profileButton = 6;
    for (const std::uint16_t profile : {0x0001, 0x0002})
        memory[profile] = withBinding(memory[profile], profileButton, profileCycleBinding);
    LogitechEmulator::Model model;
    model.memory = std::move(memory);
    EmulatedMouse unit(std::make_shared<LogitechEmulator>(
        LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, LogitechEmulator::Model>{{1, std::move(model)}}));
    changeInputAndDPI(unit);
    const Bytes one = unit.memory(0x0001);
    const Bytes two = unit.memory(0x0002);
    cutRestore(unit, 2, 19);
    const auto cutRecovery = [&unit](int cut) {
        unit.device->setFaults({.powerCutAfter = cut});
        EXPECT_FALSE(unit.mouse->recoverJournal().has_value());
        unit.device->powerCycle();
        unit.connect();
    };
    cutRecovery(1);
    ASSERT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x02}));
    unit.device->press(1, profileButton);
    ASSERT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
    // Profile 2 is on its old side; profile 1's start and four chunks, the fourth holding button
    // 3's binding, leave its sector unsealed.
    cutRecovery(5);
    ASSERT_EQ(unit.model().activeProfile[0], 0x01) << "the cut leaves the factory profile";

    ASSERT_EQ(unit.mouse->recoverJournal(), Recovery::rolledBack);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(valueOf(unit.mouse->journalState())));
    EXPECT_EQ(unit.memory(0x0001), one);
    EXPECT_EQ(unit.memory(0x0002), two);
    EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
    EXPECT_EQ(unit.model().inEffect, one);
}

TEST(LogitechCrashSafety, AJournalThatCannotBeRecoveredStaysPendingUntilSetAside) {
    EmulatedMouse unit;
    changeTwoProfiles(unit);
    unit.device->setFaults({.powerCutAfter = 5});
    EXPECT_FALSE(unit.mouse->restoreOriginal().has_value());
    unit.device->powerCycle();
    LogitechMouse& mouse = unit.connect();
    const auto state = std::get<Journal::Pending>(valueOf(mouse.journalState()));

    struct Case {
        const char* what;
        std::vector<Journal::Entry> entries;
    };
    const Journal::Entry first = state.entries[0];
    Bytes unsealed = first.previous;
    unsealed[10] ^= 1;
    // The running profile a restore's journal names, read strictly.
    const auto noted = [&](std::string_view text) {
        return std::vector<Journal::Entry>{
            first, {std::string(Journal::noteRegion), {}, Bytes(text.begin(), text.end())}};
    };
    const std::vector<Case> cases{
        {"a region without a step", {{"0009", first.previous, first.wanted}}},
        {"previous bytes that are not usable", {{"0001", unsealed, first.wanted}}},
        {"the factory sector", {{"0101", first.previous, first.wanted}}},
        {"a running profile beyond the user profiles", noted(R"({"running":6})")},
        {"a running profile 0", noted(R"({"running":0})")},
        {"a running profile as text", noted(R"({"running":"2"})")},
        {"a running profile as a float", noted(R"({"running":2.0})")},
        {"a note with another member", noted(R"({"running":2,"stage":1})")},
        {"a note that is not JSON", noted("running 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto journal = Journal::bytes(c.entries).value();
        const auto prefix = valueOf(mouse.copies()).prefix();
        cobaltine::testing::writeFile(unit.folder.store() / (prefix + "journal"), journal);
        unit.device->clearRequests();
        EXPECT_EQ(mouse.recoverJournal(), fail(PeripheralError::damaged));
        EXPECT_TRUE(unit.onboard(6).empty());
        EXPECT_TRUE(std::holds_alternative<Journal::Pending>(valueOf(mouse.journalState())));
    }
    ASSERT_EQ(mouse.setJournalAside(), ok());
    EXPECT_TRUE(std::holds_alternative<Journal::None>(valueOf(mouse.journalState())));
}

TEST(LogitechCrashSafety, ACutInsideASingleSectorWriteIsRecoveredThroughItsJournal) {
    for (const Bytes& address : {profileOne, profileTwo}) {
        SCOPED_TRACE(LogitechMouse::part(address));
        EmulatedMouse unit;
        const std::uint16_t at = address[1];
        const Bytes before = unit.memory(at);
        const Bytes wanted = withFirstStage(*unit.mouse, address, 500);
        unit.device->setFaults({.powerCutAfter = 6});  // the start and five chunks
        EXPECT_EQ(unit.mouse->put(wanted, address, std::nullopt, false),
                  fail(PeripheralError::damaged));
        EXPECT_NE(unit.memory(at), before);

        unit.device->powerCycle();
        LogitechMouse& mouse = unit.connect();
        EXPECT_TRUE(std::holds_alternative<Journal::Pending>(valueOf(mouse.journalState())));
        EXPECT_EQ(valueOf(mouse.copies()).original(LogitechMouse::part(address)), before);
        // The restore waits for the recovery, which puts the sector back as it was.
        EXPECT_EQ(mouse.restoreOriginal(), fail(PeripheralError::damaged));
        ASSERT_EQ(mouse.recoverJournal(), Recovery::rolledBack);
        EXPECT_EQ(unit.memory(at), before);
        // The profile that could not run runs again.
        EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
        EXPECT_EQ(unit.model().inEffect, unit.memory(0x0001));
    }
}

TEST(LogitechCrashSafety, ASectorLeftHalfWrittenWithoutAJournalIsPutBackByRestore) {
    // Profile 1 written once (its original kept), then found half new and half old with no
    // journal, as a write outside the journal leaves it: the mouse falls back at power-up.
    EmulatedMouse unit;
    const Bytes before = unit.memory(0x0001);
    const Bytes wanted = withFirstStage(*unit.mouse, profileOne, 500);
    ASSERT_EQ(unit.mouse->put(withFirstStage(*unit.mouse, profileOne, 600), profileOne,
                              std::nullopt, false),
              ok());
    Bytes halfWritten = before;
    std::copy(wanted.begin(), wanted.begin() + 80, halfWritten.begin());
    unit.setMemory(0x0001, halfWritten);
    unit.device->powerCycle();
    ASSERT_EQ(unit.model().activeProfile[0], 0x01);

    LogitechMouse& mouse = unit.connect();
    EXPECT_TRUE(std::holds_alternative<Journal::None>(valueOf(mouse.journalState())));
    ASSERT_EQ(mouse.restoreOriginal(), ok());
    EXPECT_EQ(unit.memory(0x0001), before);
    EXPECT_EQ(unit.model().activeProfile, (std::array<std::uint8_t, 2>{0x00, 0x01}));
    EXPECT_EQ(unit.model().inEffect, before);
}

}  // namespace
}  // namespace cobaltine::logitech
