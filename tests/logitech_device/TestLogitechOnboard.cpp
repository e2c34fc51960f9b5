// The onboard memory of a Logitech mouse against the HID++ emulator: sector reads, the active
// profile, secured sector writes with their kept originals, reload, and restore.
#include <gtest/gtest.h>

#include <filesystem>

#include "logitech_device/protocol/OnboardProfile.h"
#include "tests/logitech_device/EmulatedMouse.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

// Sector numbers go out high byte first, so this is the sector the emulator keeps at 0x0001.
const Bytes first{0x00, 0x01};
const Bytes second{0x00, 0x02};

// Profile 2's sector with its stages changed.
Bytes editedSecond(LogitechMouse& mouse, int x) {
    // The sector is read through the mouse, which sends requests. Callers therefore build the
    // bytes before they set a read fault or clear the request log.
    const auto bytes = valueOf(mouse.sector(second)).value();
    return OnboardProfile::make(bytes)
        ->with(std::vector<OnboardProfile::Stage>{{x, x, 0}, {1600, 1600, 0}})
        ->bytes();
}

TEST(LogitechOnboard, ReadsASectorSixteenBytesAtATime) {
    EmulatedMouse unit;
    ASSERT_EQ(valueOf(unit.mouse->sector(first)), unit.memory(0x0001));
    std::vector<int> offsets;
    for (const auto& request : unit.onboard(5)) {
        EXPECT_EQ(Bytes(request.parameters.begin(), request.parameters.begin() + 3),
                  (Bytes{0x00, 0x01, 0x00}));
        offsets.push_back(request.parameters[3]);
    }
    // A sector has 255 bytes, not a multiple of 16. The last read starts at 255 - 16 = 239 instead
    // of 240, so it overlaps the one before by one byte and does not run past the end.
    EXPECT_EQ(offsets, (std::vector<int>{0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192,
                                         208, 224, 239}));

    // A short report holds 3 payload bytes: the read fails, nothing is kept or written.
    const Bytes wanted = editedSecond(*unit.mouse, 400);
    unit.device->setFaults({.readsShort = true});
    EXPECT_EQ(unit.mouse->sector(first), fail(PeripheralError::invalidResponse));
    // A write needs the present content first, to keep it as the original. When that read fails,
    // put must stop before it touches the store or the device.
    EXPECT_EQ(unit.mouse->put(wanted, second, std::nullopt, false),
              fail(PeripheralError::invalidResponse));
    unit.device->setFaults({});
    EXPECT_EQ(unit.device->writeCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(unit.folder.store()));
}

TEST(LogitechOnboard, InformationThatDoesNotFitOffersNoOnboardOperation) {
    struct Case {
        const char* what;
        void (*change)(Emulator::Model&);
    };
    // Each case changes one field of a model that is otherwise accepted, so a refusal can only
    // come from that field.
    const std::vector<Case> cases{
        {"sector size 256", [](Emulator::Model& m) { m.sectorSize = 256; }},
        {"format 5", [](Emulator::Model& m) { m.profileFormat = 5; }},
        {"17 user profiles", [](Emulator::Model& m) { m.userProfiles = 17; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        c.change(model);
        EmulatedMouse unit(std::make_shared<Emulator>(
            Emulator::Mode::receiver, std::map<std::uint8_t, Emulator::Model>{{1, model}}));
        EXPECT_EQ(valueOf(unit.mouse->activeSector()), std::nullopt);
        EXPECT_EQ(unit.mouse->userProfiles(), 0);
        EXPECT_FALSE(valueOf(unit.mouse->onboardProfile()));
        // The query answers a plain false, while the command itself fails as not supported.
        EXPECT_EQ(valueOf(unit.mouse->canRestore()), false);
        EXPECT_EQ(unit.mouse->restoreOriginal(), fail(PeripheralError::notSupported));
        EXPECT_EQ(valueOf(unit.mouse->profileState()), std::nullopt);
        EXPECT_EQ(unit.device->writeCount(), 0);
    }
}

TEST(LogitechOnboard, TheActiveProfileIsUsedOnlyWhenTheSensorRunsIt) {
    EmulatedMouse unit;
    const auto active = valueOf(unit.mouse->onboardProfile());
    ASSERT_TRUE(active);
    EXPECT_EQ(active->sector, first);
    EXPECT_EQ(active->contents.stages().size(), 4u);
    unit.device->clearRequests();
    EXPECT_TRUE(valueOf(unit.mouse->onboardProfile()));
    EXPECT_TRUE(unit.onboard(5).empty());  // cached

    // Another sector runs in the sensor: not used, and not cached.
    EmulatedMouse other;
    // The sensor now reports two stages while the sector holds four, so the sector cannot be the
    // profile that runs. The result must not be remembered: once the fault is gone, the sector is
    // read again in full, which takes 16 requests.
    other.device->setFaults({.sensorStages = std::vector<std::uint16_t>{400, 800}});
    EXPECT_FALSE(valueOf(other.mouse->onboardProfile()));
    other.device->setFaults({});
    other.device->clearRequests();
    EXPECT_TRUE(valueOf(other.mouse->onboardProfile()));
    EXPECT_EQ(other.onboard(5).size(), 16u);

    // A factory profile runs: no active sector.
    EmulatedMouse factory;
    auto model = factory.model();
    // A first byte of 1 means a factory profile. Its second byte equals that of user sector
    // 0x0001, so both bytes have to be compared.
    model.activeProfile = {0x01, 0x01};
    factory.device->setModel(1, model);
    EXPECT_EQ(valueOf(factory.mouse->activeSector()), std::nullopt);
    EXPECT_FALSE(valueOf(factory.mouse->onboardProfile()));
}

TEST(LogitechOnboard, NothingIsWrittenWithoutTheLeftClickFirst) {
    EmulatedMouse unit;
    Bytes bytes = editedSecond(*unit.mouse, 400);
    bytes[51] = 0x02;  // the right click on button 0
    // The checksum is made anew over the first 253 bytes. Without that the sector would be refused
    // for its checksum and the test would not reach the button rule.
    const Bytes sealed = OnboardProfile::sealed(Bytes(bytes.begin(), bytes.begin() + 253));
    unit.device->clearRequests();
    EXPECT_EQ(unit.mouse->put(sealed, second, std::nullopt, false),
              fail(PeripheralError::invalidResponse));
    // Sending the sector raw shows that the device itself would take these bytes, so the refusals
    // come from the checks in put and in the write step.
    EXPECT_EQ(unit.mouse->send(sealed, second), ok());  // the raw write is not guarded
    unit.device->clearRequests();
    // The step checks its bytes again just before writing, with an error of its own, and no
    // request of function 6 starts a write.
    EXPECT_EQ(unit.mouse->step(second, sealed).write(sealed), fail(PeripheralError::invalidValue));
    EXPECT_TRUE(unit.onboard(6).empty());
}

TEST(LogitechOnboard, TheFirstOriginalIsKeptAndRestoreBringsItBack) {
    EmulatedMouse unit;
    const Bytes before = unit.memory(0x0002);
    // No original kept yet: nothing to compare.
    EXPECT_EQ(valueOf(unit.mouse->changed()), std::nullopt);
    EXPECT_EQ(valueOf(unit.mouse->canRestore()), false);

    // Two writes in a row: the second finds 500 on the device, but the kept original must remain
    // the content from before the first. Otherwise restore would only bring back 500.
    ASSERT_EQ(unit.mouse->put(editedSecond(*unit.mouse, 500), second, std::nullopt, false), ok());
    ASSERT_EQ(unit.mouse->put(editedSecond(*unit.mouse, 600), second, std::nullopt, false), ok());
    EXPECT_EQ(OnboardProfile::make(unit.memory(0x0002))->stages()[0].x, 600);
    // There is one file per sector, named after the vendor, the unit and the sector number. No
    // journal is left after a finished write.
    EXPECT_EQ(cobaltine::testing::namesIn(unit.folder.store()),
              (std::set<std::string>{"logitech-46d-1a2b3c4d-0002"}));

    // No value means that no original is kept, an empty list that the kept ones equal the device.
    // Only a list with entries makes a restore possible.
    const auto list = valueOf(unit.mouse->changed());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].original, before);
    EXPECT_EQ(valueOf(unit.mouse->canRestore()), true);
    ASSERT_EQ(unit.mouse->restoreOriginal(), ok());
    EXPECT_EQ(unit.memory(0x0002), before);
    // Originals equal to the device: an empty list, nothing to restore.
    EXPECT_EQ(valueOf(unit.mouse->changed()), std::vector<LogitechMouse::Change>{});
    EXPECT_EQ(valueOf(unit.mouse->canRestore()), false);
}

TEST(LogitechOnboard, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    EmulatedMouse unit;
    // The write leaves a kept original that differs from the device. Without it there would be no
    // offer for the journal to hold back.
    ASSERT_EQ(unit.mouse->put(editedSecond(*unit.mouse, 500), second, std::nullopt, false), ok());
    cobaltine::testing::expectNoRestoreOfferBesideJournal(
        *unit.mouse, unit.folder.store() / "logitech-46d-1a2b3c4d-journal");
}

// Every whole reading judges the restore offer against the sectors the mouse holds then: this
// program moved the running profile's first stage from 400 to 800, another program puts 400 back
// or moves it to 100.
TEST(LogitechOnboard, EveryReadingJudgesTheRestoreOfferAgainstTheMouse) {
    EmulatedMouse unit;
    const Bytes original = unit.memory(0x0001);
    // Starts from the original each time, not from the present memory, so 800 and 100 differ from
    // it in the first stage alone. Both axes are set to the same value.
    const auto firstStageAt = [&original](int dpi) {
        const auto profile = OnboardProfile::make(original);
        std::vector<OnboardProfile::Stage> stages = profile->stages();
        stages.front().x = dpi;
        stages.front().y = dpi;
        return profile->with(stages)->bytes();
    };
    // The 400 is a condition of the cases below: if the standard model changed, writing 800 or 100
    // would no longer mean what they assume.
    ASSERT_EQ(OnboardProfile::make(original)->stages().front().x, 400);
    ASSERT_EQ(unit.mouse->put(firstStageAt(800), first, std::nullopt, false), ok());
    cobaltine::testing::expectRestoreOfferAtEveryReading(
        *unit.mouse, [&] { unit.setMemory(0x0001, original); },
        [&] { unit.setMemory(0x0001, firstStageAt(100)); });
    // Readings must not write: the 100 from the other program is still there.
    EXPECT_EQ(unit.memory(0x0001), firstStageAt(100));
}

TEST(LogitechOnboard, AWriteTheDeviceDoesNotKeepIsReported) {
    struct Case {
        const char* what;
        Emulator::Faults faults;
        std::optional<Bytes> base;
        PeripheralError error;
    };
    // The read-back tells the first two apart: the old bytes mean that the write was not stored,
    // bytes that are neither old nor new mean damage. In the last case the caller planned on 255
    // zero bytes, which the sector does not hold, so put refuses to overwrite content that the
    // caller has not seen.
    const std::vector<Case> cases{
        {"written but not stored",
         {.dropsWrites = true},
         std::nullopt,
         PeripheralError::unverified},
        {"read back with another byte",
         {.readBackDiffers = true},
         std::nullopt,
         PeripheralError::damaged},
        {"planned on other bytes", {}, Bytes(255, 0), PeripheralError::stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedMouse unit;
        const Bytes before = unit.memory(0x0002);
        const Bytes wanted = editedSecond(*unit.mouse, 500);
        unit.device->setFaults(c.faults);
        EXPECT_EQ(unit.mouse->put(wanted, second, c.base, false), fail(c.error));
        // Only the damaged case makes no promise about what the memory holds afterwards.
        if (c.error != PeripheralError::damaged) {
            EXPECT_EQ(unit.memory(0x0002), before);
        }
    }
}

TEST(LogitechOnboard, ReloadPutsTheUsersStageBack) {
    EmulatedMouse unit;
    // Stages count from 0 here, so 3 is the last of four and 4 is refused. Stage 3 also differs
    // from the stage 0 that runs at first, so keeping it proves that reload restored it.
    ASSERT_EQ(unit.mouse->select(3), ok());
    EXPECT_EQ(unit.mouse->select(4), fail(PeripheralError::invalidValue));  // it has four
    unit.device->clearRequests();
    ASSERT_EQ(unit.mouse->reload(first), ok());
    EXPECT_EQ(unit.model().activeStage, 3);
    // Exactly one request loads the profile and one selects the stage. A repeated request would
    // change these counts.
    EXPECT_EQ(unit.onboard(3).size(), 1u);
    EXPECT_EQ(unit.onboard(0x0C).size(), 1u);
    // An erased sector cannot run.
    EXPECT_EQ(unit.mouse->reload(Bytes{0x00, 0x04}), fail(PeripheralError::invalidValue));
}

TEST(LogitechOnboard, AStoreThatCannotKeepTheOriginalStopsTheWriteBeforeItsFirstChunk) {
    EmulatedMouse unit;
    // A regular file where the originals folder should be.
    cobaltine::testing::writeFile(unit.folder.store(), Bytes{1});
    const Bytes wanted = editedSecond(*unit.mouse, 500);
    unit.device->clearRequests();
    // The original has to be on disk before the device is changed, because a write that stops
    // halfway could not be undone without it. Neither function 6 nor function 7 may therefore be
    // sent when the store fails.
    EXPECT_EQ(unit.mouse->put(wanted, second, std::nullopt, false), fail(PeripheralError::failure));
    EXPECT_TRUE(unit.onboard(6).empty());
    EXPECT_TRUE(unit.onboard(7).empty());
    EXPECT_EQ(unit.device->writeCount(), 0);
}

}  // namespace
}  // namespace cobaltine::logitech
