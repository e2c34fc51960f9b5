// Writing a batch of button or key assignments into a profile: the order that keeps a primary
// click reachable, the account of refused, unconfirmed and interrupted writes, the copy into the
// settings in effect, and the rewrite that tests whether assignments stick.
#include <gtest/gtest.h>

#include "razer_device/ButtonFiles.h"
#include "razer_protocol/ButtonCommands.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/MouseActions.h"

namespace cobaltine::razer {
namespace {

using testing::actionWrites;
using testing::EmulatedChannel;
using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Fault = RazerEmulator::ButtonWrite::Kind;
using A = ButtonAction;

using cobaltine::razer::testing::back;
using cobaltine::razer::testing::forward;
using cobaltine::razer::testing::left;
using cobaltine::razer::testing::middle;
using cobaltine::razer::testing::right;

using testing::nagaFilePrefix;

// A Naga V3 Pro with five buttons and profiles 1 and 2, profile 1 active.
Model fiveButtons(std::vector<std::pair<std::uint8_t, ButtonAction>> buttons = {
                      {1, left}, {2, right}, {3, middle}, {4, back}, {5, forward}}) {
    Model model = Model::nagaV3ProWired();
    model.storedProfiles = {1, 2};
    model.buttons = std::move(buttons);
    return model;
}

// The ids of the button reads of one profile.
std::vector<int> buttonReads(const RazerEmulator& device, std::size_t from, int profile) {
    std::vector<int> ids;
    const auto requests = device.requests();
    for (std::size_t i = from; i < requests.size(); ++i)
        if (requests[i].commandClass == 0x02 && requests[i].commandID == 0x8C &&
            requests[i].arguments[0] == profile)
            ids.push_back(requests[i].arguments[1]);
    return ids;
}

// What the device holds on a button of a store.
A heldOn(const RazerEmulator& device, std::uint8_t store, std::uint8_t id) {
    const auto bytes = device.stored(RazerEmulator::Setting::buttons, Bytes{store, id});
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return A::disabled();
    return A::fromBlock(ByteView(*bytes).subspan(3, A::blockLength));
}

struct Batch {
    explicit Batch(Model model) : unit(std::move(model)), channel(*unit.channel) {}

    Result<ApplyResult> apply(const std::vector<ButtonEntry>& entries, const ButtonTable& table) {
        const auto door = channel.door(table);
        if (!door) return fail(door.error());
        return channel.apply(entries, table, *door);
    }
    [[nodiscard]] ButtonTable table(std::uint8_t profile) {
        return *channel.buttonTable(profile).value();
    }

    EmulatedUnit unit;
    Channel& channel;
};

TEST(ApplyButtons, MovingThePrimaryClickTakesTwoBatches) {
    Batch batch(fiveButtons());
    const ButtonTable before = batch.table(1);

    // The new primary click is written; the old one is withheld, since the batch touches both.
    const auto first = batch.apply({{1, right}, {2, left}}, before);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->applied, std::vector<std::uint8_t>{2});
    EXPECT_EQ(first->withheld, std::vector<std::uint8_t>{1});
    EXPECT_EQ(first->table, before.applying({{2, left}}));
    EXPECT_EQ(heldOn(*batch.unit.device, 1, 2), left);
    EXPECT_EQ(heldOn(*batch.unit.device, 0, 2), left);  // the active profile's copy in effect

    // The rest alone: button 2 reads back as the primary click, so button 1 may change.
    const std::size_t mark = batch.unit.device->requests().size();
    const auto second = batch.apply({{1, right}}, first->table);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->applied, std::vector<std::uint8_t>{1});
    EXPECT_TRUE(second->withheld.empty());
    EXPECT_EQ(buttonReads(*batch.unit.device, mark, 1).front(), 2);
    EXPECT_EQ(heldOn(*batch.unit.device, 1, 1), right);

    // Both entries again: the only primary click is in the batch, so button 1 is withheld again.
    const auto third = batch.apply({{1, right}, {2, left}}, second->table);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->withheld, std::vector<std::uint8_t>{1});
    EXPECT_EQ(third->applied, std::vector<std::uint8_t>{2});
}

TEST(ApplyButtons, OnlyTheFirstPrimaryClickOutsideTheBatchIsReadBack) {
    Batch batch(fiveButtons({{1, left}, {2, right}, {3, middle}, {4, left}}));
    const ButtonTable table = batch.table(1);
    ASSERT_TRUE(batch.channel.door(table).has_value());  // the original, kept before
    const std::size_t mark = batch.unit.device->requests().size();
    const auto result = batch.apply({{2, A::dpiUp()}}, table);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, std::vector<std::uint8_t>{2});
    // Button 1 is read to decide, then button 2 by its own verified write; button 4 never.
    EXPECT_EQ(buttonReads(*batch.unit.device, mark, 1), (std::vector<int>{1, 2}));
}

TEST(ApplyButtons, ABatchThatCannotBeWrittenSendsNothing) {
    struct Case {
        std::string name;
        std::vector<ButtonEntry> entries;
        std::uint8_t profile;
        PeripheralError error;
    };
    const std::vector<Case> cases{
        // Checked before the first write: the valid entry before it is not written either.
        {"an id the table lacks",
         {{2, A::dpiUp()}, {9, A::dpiDown()}},
         1,
         PeripheralError::invalidValue},
        {"a profile not in effect", {{2, A::dpiUp()}}, 2, PeripheralError::stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch(fiveButtons());
        const ButtonTable table = batch.table(c.profile);
        const auto result = batch.apply(c.entries, table);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(actionWrites(*batch.unit.device).empty());
    }
}

TEST(ApplyButtons, ARefusalIsListedAndATimeoutStopsTheBatch) {
    Batch batch(fiveButtons());
    batch.unit.device->setFaults({.buttonWrites = {{3, {Fault::refused}}, {4, {Fault::timeout}}}});
    const ButtonTable table = batch.table(1);
    const auto result = batch.apply(
        {{2, A::dpiUp()}, {3, A::dpiDown()}, {4, A::profile()}, {5, A::wheelMode()}}, table);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, std::vector<std::uint8_t>{2});
    EXPECT_EQ(result->rejected, std::vector<std::uint8_t>{3});
    EXPECT_TRUE(result->unverified.empty());
    EXPECT_EQ(result->interruption, PeripheralError::timeout);
    EXPECT_EQ(result->table, table.applying({{2, A::dpiUp()}}));
    // Button 5 was never attempted.
    for (const auto& write : actionWrites(*batch.unit.device))
        EXPECT_NE(write.second, 5);
    EXPECT_EQ(heldOn(*batch.unit.device, 1, 3), middle);
}

TEST(ApplyButtons, AnUnconfirmedWriteIsPutBack) {
    struct Case {
        std::string name;
        std::optional<std::uint8_t> store;  // where the write does not stick
    };
    for (const Case& c : {Case{"the profile", 1}, Case{"the settings in effect", 0}}) {
        SCOPED_TRACE(c.name);
        Batch batch(fiveButtons());
        batch.unit.device->setFaults({.buttonWrites = {{4, {Fault::notStored, c.store}}}});
        const ButtonTable table = batch.table(1);
        const auto result = batch.apply({{4, A::dpiUp()}, {5, A::dpiDown()}}, table);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->unverified, std::vector<std::uint8_t>{4});
        EXPECT_EQ(result->applied, std::vector<std::uint8_t>{5});
        EXPECT_EQ(result->interruption, std::nullopt);
        EXPECT_EQ(heldOn(*batch.unit.device, 1, 4), back);
        EXPECT_EQ(heldOn(*batch.unit.device, 1, 5), A::dpiDown());
    }
}

TEST(ApplyButtons, OnlyTheActiveProfileOfAMouseIsCopiedIntoTheSettingsInEffect) {
    struct Case {
        std::string name;
        Model model;
        std::uint8_t id;
        std::uint8_t profile;
        std::vector<std::pair<int, int>> writes;
    };
    const std::vector<Case> cases{
        {"active profile of a mouse", fiveButtons(), 4, 1, {{0, 4}}},
        {"inactive profile of a mouse", fiveButtons(), 4, 2, {}},
        {"keyboard", Model::highFrequencyKeyboard(), 0x1F, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedChannel device(c.model);
        ASSERT_TRUE(device.channel.settleButton({c.id, A::dpiUp()}, c.profile).has_value());
        EXPECT_EQ(actionWrites(*device.device), c.writes);
    }

    // In a batch, the profile and then the settings in effect.
    Batch batch(fiveButtons());
    ASSERT_TRUE(batch.apply({{4, A::dpiUp()}}, batch.table(1)).has_value());
    EXPECT_EQ(actionWrites(*batch.unit.device), (std::vector<std::pair<int, int>>{{1, 4}, {0, 4}}));
}

TEST(ApplyButtons, RewriteWritesTheFirstButtonWhoseBytesMatchItsWrite) {
    Batch batch(fiveButtons({{1, left}, {2, right}, {3, middle}}));
    // Button 2 holds a stray byte behind its id that no write of its action would send.
    const Report odd(0x00, 0x1F, 0x0A, 0x02, 0x0C,
                     Bytes{1, 2, 0x01, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(batch.unit.device->send(odd.bytes()).has_value());
    const int writes = batch.unit.device->writeCount();

    ASSERT_TRUE(batch.channel.rewriteInput().has_value());
    EXPECT_EQ(actionWrites(*batch.unit.device).back(), (std::pair<int, int>{0, 3}));
    EXPECT_EQ(batch.unit.device->writeCount(), writes + 2);  // profile 1 and the copy in effect
    // The profile's table was kept before the write.
    EXPECT_EQ(cobaltine::testing::readFile(batch.unit.file(nagaFilePrefix, "1.json")),
              ButtonFiles::data(batch.table(1).entries()).value());
}

// A mouse runs its active profile's buttons from the settings in effect, which no reading shows
// and which the rewrite's settle writes after the profile: a button whose action in effect is
// another is not written again, the next one is. The settle used to write the profile's right
// click over the middle click the mouse ran there, unseen.
TEST(ApplyButtons, RewriteLeavesAButtonWhoseActionInEffectIsAnother) {
    Batch batch(fiveButtons({{1, left}, {2, right}, {3, middle}}));
    ASSERT_TRUE(batch.channel.send(commands::setButton(2, 0, middle)).has_value());
    const int writes = batch.unit.device->writeCount();

    ASSERT_TRUE(batch.channel.rewriteInput().has_value());
    EXPECT_EQ(actionWrites(*batch.unit.device).back(), (std::pair<int, int>{0, 3}));
    EXPECT_EQ(batch.unit.device->writeCount(), writes + 2);
    EXPECT_EQ(heldOn(*batch.unit.device, 0, 2), middle);

    // With no other button, nothing is written.
    Batch only(fiveButtons({{1, left}, {2, right}}));
    ASSERT_TRUE(only.channel.send(commands::setButton(2, 0, middle)).has_value());
    const int before = only.unit.device->writeCount();
    EXPECT_EQ(only.channel.rewriteInput(), fail(PeripheralError::notSupported));
    EXPECT_EQ(only.unit.device->writeCount(), before);
}

TEST(ApplyButtons, RewriteIsNotSupportedWithoutAMatchingButtonOrOriginals) {
    Batch batch(fiveButtons({{1, left}, {2, right}}));
    const Report odd(0x00, 0x1F, 0x0A, 0x02, 0x0C,
                     Bytes{1, 2, 0x01, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(batch.unit.device->send(odd.bytes()).has_value());
    const int writes = batch.unit.device->writeCount();
    EXPECT_EQ(batch.channel.rewriteInput(), fail(PeripheralError::notSupported));
    EXPECT_EQ(batch.unit.device->writeCount(), writes);

    EmulatedChannel withoutOriginals(fiveButtons());
    EXPECT_EQ(withoutOriginals.channel.rewriteInput(), fail(PeripheralError::notSupported));
    EXPECT_EQ(withoutOriginals.device->writeCount(), 0);
}

}  // namespace
}  // namespace cobaltine::razer
