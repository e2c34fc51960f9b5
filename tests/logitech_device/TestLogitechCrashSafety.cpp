// Power cuts in the middle of a Logitech mouse's sector writes. A restore of two sectors is one
// journaled transaction: after the power comes back, a new mouse object on the same originals
// folder finds the journal pending, whatever profile the device now runs, and its recovery brings
// every sector back whole and makes the mouse run the profile it ran before. A single-sector
// write has a journal of its own; a sector left unusable without one is put back by restore.
#include <gtest/gtest.h>

#include <variant>

#include "logitech_device/protocol/OnboardProfile.h"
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

TEST(LogitechCrashSafety, ARecoveredRestoreRunsTheProfileItRanBefore) {
    const std::array<std::uint8_t, 2> profileOneRuns{0x00, 0x01};
    for (const auto& unitID : {std::array<std::uint8_t, 4>{0x1A, 0x2B, 0x3C, 0x4D},
                               std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0x00}}) {
        const bool isShared = unitID[0] == 0;
        SCOPED_TRACE(isShared ? "unit id all zeros" : "with a unit id");
        // The writes of the whole restore when the power stays: two sectors of 18 requests
        // each, then the re-activation of profile 1, which is not journaled.
        EmulatedMouse whole(receiverOf(unitID));
        changeInputAndDPI(whole);
        const int before = whole.device->writeCount();
        ASSERT_EQ(whole.mouse->restoreOriginal(), ok());
        const int writes = whole.device->writeCount() - before;
        ASSERT_EQ(writes, 2 * 18 + 1);
        const Bytes restoredOne = whole.memory(0x0001);
        const Bytes restoredTwo = whole.memory(0x0002);

        for (int k = 0; k < writes; ++k) {
            SCOPED_TRACE("power cut after " + std::to_string(k) + " writes");
            EmulatedMouse unit(receiverOf(unitID));
            changeInputAndDPI(unit);
            const Bytes one = unit.memory(0x0001);
            const Bytes two = unit.memory(0x0002);
            const Bytes another = withFirstStage(*unit.mouse, profileTwo, 700);
            unit.device->setFaults({.powerCutAfter = k});
            EXPECT_FALSE(unit.mouse->restoreOriginal().has_value());

            unit.device->powerCycle();
            LogitechMouse& mouse = unit.connect();
            // A cut inside profile 1's write, after its first differing chunk, leaves it
            // unsealed: the factory profile runs now, and the journal still shows.
            const bool runsFactory = unit.model().activeProfile[0] == 0x01;
            EXPECT_EQ(runsFactory, !OnboardProfile::isSealed(unit.memory(0x0001)));
            EXPECT_EQ(runsFactory, k >= 5 && k <= 16);
            const auto state = valueOf(mouse.journalState());
            if (k == writes - 1) {
                // Only the re-activation was cut: the device loaded profile 1 at power-up.
                EXPECT_TRUE(std::holds_alternative<Journal::None>(state));
            } else {
                ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
                // Every further write waits for the recovery.
                EXPECT_EQ(mouse.put(another, profileTwo, std::nullopt, true),
                          fail(PeripheralError::damaged));
                const auto outcome = valueOf(mouse.recoverJournal());
                EXPECT_TRUE(std::holds_alternative<Journal::None>(valueOf(mouse.journalState())));
                const bool isNew = outcome == Recovery::completed;
                EXPECT_TRUE(isShared || outcome == Recovery::rolledBack);
                EXPECT_EQ(unit.memory(0x0001), isNew ? restoredOne : one);
                EXPECT_EQ(unit.memory(0x0002), isNew ? restoredTwo : two);
            }
            // Profile 1 runs again, with the settings its memory holds.
            EXPECT_EQ(unit.model().activeProfile, profileOneRuns);
            EXPECT_EQ(unit.model().inEffect, unit.memory(0x0001));
        }
    }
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
        Journal::Entry entry;
    };
    Bytes unsealed = state.entries[0].previous;
    unsealed[10] ^= 1;
    const std::vector<Case> cases{
        {"a region without a step", {"0009", state.entries[0].previous, state.entries[0].wanted}},
        {"previous bytes that are not usable", {"0001", unsealed, state.entries[0].wanted}},
        {"the factory sector", {"0101", state.entries[0].previous, state.entries[0].wanted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto journal = Journal::bytes({c.entry}).value();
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
