// Power cuts in the middle of the channel's writes of its memory (journaled transactions, and a
// profile created or deleted by one verified write), cut after each report, with a serial and with
// a serial of zeros: after the power comes back a new channel on the same originals folder ends
// the write whole, and the device runs what its memory holds.
#include <functional>
#include <variant>

#include <gtest/gtest.h>

#include "razer_device/ButtonFiles.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/RazerCutUnit.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedUnit;
using testing::nagaFilePrefix;
using testing::RazerCutUnit;
using testing::twoProfiles;
using testing::withActiveProfile;
using testing::withProfileKey;
using Model = RazerEmulator::Model;
using A = ButtonAction;

Bytes fileOf(const ButtonTable& table) {
    return ButtonFiles::data(table.entries()).value();
}

Status nothing(Channel&) {
    return ok();
}

// Profile 1 (active, so mirrored into the settings in effect) and profile 2 change together.
Status twoTables(Channel& channel) {
    const auto first = channel.buttonTable(1);
    if (!first || !*first) return fail(PeripheralError::invalidResponse);
    const auto second = channel.buttonTable(2);
    if (!second || !*second) return fail(PeripheralError::invalidResponse);
    const ButtonTable one = (*first)->applying({{4, A::dpiUp()}, {5, A::dpiDown()}});
    const ButtonTable two = (*second)->applying({{4, A::profile()}});
    auto memory = channel.memory();
    if (!memory) return fail(memory.error());
    return memory->transaction(
        {channel.tableStep(1, fileOf(one)), channel.tableStep(2, fileOf(two))});
}

TEST(ChannelCrashSafety, EveryWriteOfMemoryCutAfterEachReportEndsWhole) {
    const struct {
        std::string name;
        Model model;
        RazerCutUnit::Operation operation;
    } operations[] = {
        {"two button tables, the active profile's and another's", twoProfiles(), twoTables},
        {"polling slots", Model::analogKeyboard(),
         [](Channel& channel) { return channel.setPolling(Bytes{0x02}); }},
        {"polling slots, profile 2 active", withActiveProfile(Model::analogKeyboard(), 2),
         [](Channel& channel) { return channel.setPolling(Bytes{0x02}); }},
        {"actuation of two travel batches", Model::analogKeyboard(),
         [](Channel& channel) {
             return channel.setActuation(20, std::vector{0x6E, 0x7E}, std::nullopt);
         }},
        {"a profile created", twoProfiles(),
         [](Channel& channel) { return channel.createProfile(3); }},
        {"a profile deleted", withActiveProfile(Model::nagaV3ProWired(), 1),
         [](Channel& channel) { return channel.deleteProfile(2); }},
        {"rapid trigger, profile 2 active", withActiveProfile(Model::analogKeyboard(), 2),
         [](Channel& channel) {
             return channel.setRapidTrigger(RapidTrigger(true, 5), std::vector{0x6E}, std::nullopt);
         }},
    };
    for (const auto& operation : operations)
        for (const bool isShared : {false, true})
            cobaltine::testing::sweepCuts(RazerCutUnit::row(
                operation.name, operation.model, nothing, operation.operation, isShared));
}

// A keyboard whose profile key the user presses between the cut and the recovery: the keyboard
// reloads its rate in use from the profile it switches to. The recovery keeps that rate and
// refuses no journal for it, with a serial and without one.
TEST(ChannelCrashSafety, TheRateInUseAProfileKeyReloadsIsKept) {
    Model oneProfile = Model::analogKeyboard();
    for (auto& [id, action] : oneProfile.buttons)
        if (id == 0xD6) action = ButtonAction::profile();
    const struct {
        std::string name;
        Model model;
    } keyboards[] = {
        {"profile 1 active, profile 2 at 1000 Hz", withProfileKey(Model::analogKeyboard(), 1)},
        {"profile 2 active, profile 1 at 1000 Hz", withProfileKey(Model::analogKeyboard(), 2)},
        {"one profile, switched to again", oneProfile},
    };
    for (const auto& keyboard : keyboards)
        for (const bool isShared : {false, true})
            cobaltine::testing::sweepCuts(RazerCutUnit::row(
                "polling slots, " + keyboard.name, keyboard.model, nothing,
                [](Channel& channel) { return channel.setPolling(Bytes{0x02}); }, isShared));
}

TEST(ChannelCrashSafety, ACutDuringADeletionLeavesTheTableKept) {
    Model model = twoProfiles();
    model.storedProfiles = {1, 2, 3};
    EmulatedUnit unit(model);
    const ButtonTable table = *unit.channel->buttonTable(3).value();
    // The deletion lands; the power goes before it is read back.
    unit.device->setFaults({.powerCutAfter = 1});
    EXPECT_EQ(unit.channel->deleteProfile(3), fail(PeripheralError::transport));

    unit.device->powerCycle();
    Channel& channel = unit.connect();
    EXPECT_EQ(channel.isStored(3), false);
    EXPECT_EQ(cobaltine::testing::readFile(unit.file(nagaFilePrefix, "3.json")), fileOf(table));
    EXPECT_EQ(channel.original(ButtonTable(3, {}), false).value(), table);
}

}  // namespace
}  // namespace cobaltine::razer
