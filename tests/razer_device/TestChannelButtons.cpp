// Reading one profile's button table: through the device's id list, by a scan of every id, for a
// keyboard's keys, and stopped by a cancelled job.
#include <stop_token>

#include <gtest/gtest.h>

#include "peripherals/contract/JobCancellation.h"
#include "tests/razer_device/ChannelFixtures.h"
#include "tests/razer_device/MouseActions.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using Model = RazerEmulator::Model;
using A = ButtonAction;

using cobaltine::razer::testing::left;
using cobaltine::razer::testing::middle;
using cobaltine::razer::testing::right;

constexpr RazerEmulator::CommandID buttonList{0x02, 0x84};

// A mouse with profiles 1 and 2, profile 2 active, and the buttons 1, 2, 3.
Model threeButtons() {
    Model model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    model.activeProfile = 2;
    model.buttons = {{1, left}, {2, right}, {3, middle}};
    return model;
}

Model unlisted(Model model) {
    model.commands.erase(buttonList);
    return model;
}

std::vector<Report> buttonReads(const RazerEmulator& device) {
    std::vector<Report> reads;
    for (const Report& r : device.requests())
        if (r.commandClass == 0x02 && (r.commandID == 0x8C || r.commandID == 0x8D))
            reads.push_back(r);
    return reads;
}

TEST(ChannelButtons, ReadsTheListedButtonsOfTheActiveProfile) {
    EmulatedChannel mouse(threeButtons());
    const auto table = mouse.channel.buttonTable();
    ASSERT_TRUE(table.has_value() && table->has_value());
    EXPECT_EQ(**table, ButtonTable(2, {{1, left}, {2, right}, {3, middle}}));
    EXPECT_EQ(mouse.channel.store(), 2);
    EXPECT_EQ(mouse.channel.scanned(), std::nullopt);
    // One read per listed button, all of profile 2.
    const auto reads = buttonReads(*mouse.device);
    ASSERT_EQ(reads.size(), 3U);
    for (const Report& read : reads)
        EXPECT_EQ(read.arguments[0], 2);

    // Another profile when asked for; a device without profiles keeps its buttons as profile 1.
    EXPECT_EQ(mouse.channel.buttonTable(1).value()->profile(), 1);
    EmulatedChannel profileless(Model::withoutProductID());
    EXPECT_EQ(profileless.channel.buttonProfile().value(), 1);
    EXPECT_EQ(profileless.channel.buttonTable().value()->entries().size(), 5U);
}

TEST(ChannelButtons, WithoutAListEveryIDIsScanned) {
    EmulatedChannel mouse(unlisted(threeButtons()));
    const auto table = mouse.channel.buttonTable(1);
    ASSERT_TRUE(table.has_value() && table->has_value());
    EXPECT_EQ(**table, ButtonTable(1, {{1, left}, {2, right}, {3, middle}}));
    EXPECT_EQ(mouse.channel.scanned(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(buttonReads(*mouse.device).size(), 255U);

    // A device that answers no id: no table, and an empty scan replaces the earlier one.
    auto silent = unlisted(threeButtons());
    silent.buttons.clear();
    EmulatedChannel none(silent);
    EXPECT_EQ(none.channel.buttonTable().value(), std::nullopt);
    EXPECT_EQ(none.channel.scanned(), std::vector<std::uint8_t>{});
}

TEST(ChannelButtons, NothingIsReadOutsideTheProfilesOrWithoutAnAddressedProfile) {
    EmulatedChannel mouse(threeButtons());
    for (std::uint8_t profile : {0, 9})
        EXPECT_EQ(mouse.channel.buttonTable(profile).value(), std::nullopt);
    // Neither profiles nor a button list: no profile to address, nothing scanned.
    auto bare = unlisted(Model::withoutProductID());
    EmulatedChannel anonymous(bare);
    EXPECT_EQ(anonymous.channel.buttonProfile().value(), std::nullopt);
    EXPECT_EQ(anonymous.channel.buttonTable().value(), std::nullopt);
    EXPECT_EQ(anonymous.channel.scanned(), std::nullopt);
    EXPECT_TRUE(buttonReads(*mouse.device).empty());
    EXPECT_TRUE(buttonReads(*anonymous.device).empty());
}

TEST(ChannelButtons, ACancelledJobStopsTheScanBeforeTheNextButton) {
    auto device = std::make_shared<RazerEmulator>(unlisted(threeButtons()));
    std::stop_source job;
    // The job is cancelled while the tenth button is being read.
    Channel channel(device, device->model().productID, device->model().name, nullptr, [&](Seconds) {
        if (buttonReads(*device).size() == 10) job.request_stop();
    });
    const JobCancellation running(job.get_token());
    EXPECT_EQ(channel.buttonTable(1).error(), PeripheralError::cancelled);
    EXPECT_EQ(buttonReads(*device).size(), 10U);
    EXPECT_EQ(channel.scanned(), std::nullopt);

    // Already cancelled: not a single button is read.
    EXPECT_EQ(channel.buttonTable(1).error(), PeripheralError::cancelled);
    EXPECT_EQ(buttonReads(*device).size(), 10U);
}

TEST(ChannelButtons, AKeyboardReadsItsKeysAndControls) {
    EmulatedChannel keyboard(Model::highFrequencyKeyboard());
    const auto table = keyboard.channel.buttonTable();
    ASSERT_TRUE(table.has_value() && table->has_value());
    std::vector<std::uint8_t> expected = keyboard.channel.travelKeys();
    expected.insert(expected.end(), KeyTravel::controls.begin(), KeyTravel::controls.end());
    std::ranges::sort(expected);
    std::vector<std::uint8_t> ids;
    for (const ButtonEntry& entry : (*table)->entries())
        ids.push_back(entry.id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ((*table)->action(0x3B), A::fn());
    // Key reads, never button reads, and no scan.
    for (const Report& read : buttonReads(*keyboard.device))
        EXPECT_EQ(read.commandID, 0x8D);
    EXPECT_EQ(keyboard.channel.scanned(), std::nullopt);
}

}  // namespace
}  // namespace cobaltine::razer
