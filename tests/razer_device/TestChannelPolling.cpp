// The polling slots of a high-frequency keyboard: which slots a rate write touches, and the
// rewrite of the current codes.
#include <gtest/gtest.h>

#include "tests/razer_device/EmulatedUnit.h"

namespace cobaltine::razer {
namespace {

using cobaltine::testing::namesIn;
using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;

const std::string keyboardFilePrefix = "razer-1532-PM2405K00000042-";
// A code is the number that 8000 Hz is divided by: 8000 / 2 = 4000 and 8000 / 8 = 1000.
const Bytes hz8000{0x01};
const Bytes hz4000{0x02};
const Bytes hz1000{0x08};

// The slots written, in order.
std::vector<int> slotWrites(const RazerEmulator& device) {
    std::vector<int> slots;
    // The requests run from the unit's creation, so writes that a test sends itself are listed
    // too. The first argument is the slot.
    for (const Report& r : device.requests())
        if (r.commandClass == 0x00 && r.commandID == 0x40) slots.push_back(r.arguments[0]);
    return slots;
}

Bytes slot(const RazerEmulator& device, std::uint8_t id) {
    const auto value = device.stored(Setting::pollingSlot, {id});
    // The first stored byte is left out so that the rest compares directly with a code. A slot the
    // device does not hold reads as empty.
    return value ? Bytes(value->begin() + 1, value->end()) : Bytes{};
}

TEST(ChannelPolling, OnlyAStoredActiveProfileOfAKeyboardHasASlot) {
    struct Case {
        std::string name;
        Model model;
    };
    Model unstored = Model::highFrequencyKeyboard();
    unstored.activeProfile = 3;  // not among the stored profiles
    Model seventh = Model::highFrequencyKeyboard();
    seventh.storedProfiles = {1, 7};
    // Raised so that profile 7 lies within the device's limit and the missing slot remains the
    // reason for the refusal.
    seventh.profileMaximum = 8;
    seventh.activeProfile = 7;  // profiles beyond 6 have no slot
    Model profileless = Model::highFrequencyKeyboard();
    // Without this command the keyboard cannot tell its active profile.
    profileless.commands.erase({0x05, 0x84});
    const std::vector<Case> cases{
        {"active profile not stored", unstored},
        {"profile without a slot", seventh},
        {"no active profile", profileless},
        {"a mouse", Model::nagaV3ProWired()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(c.model);
        EXPECT_EQ(unit.channel->activePolling().error(), PeripheralError::notSupported);
        EXPECT_EQ(unit.channel->setPolling(hz4000), fail(PeripheralError::notSupported));
        EXPECT_EQ(unit.channel->rewritePolling(), fail(PeripheralError::notSupported));
        // The refusal comes before any slot is read (0xC0) or written (0x40).
        EXPECT_EQ(unit.requestsOf(0x00, 0xC0) + unit.requestsOf(0x00, 0x40), 0);
    }
}

TEST(ChannelPolling, OnlyTheSlotsThatDifferAreWritten) {
    struct Case {
        std::string name;
        Bytes memory;  // what the memory slot holds before; profile 1's slot holds 8000 Hz
        Bytes code;
        std::vector<int> writes;
        std::set<std::string> kept;
    };
    // In the second case the memory slot already holds 1000 Hz while profile 1 holds 8000 Hz, so a
    // change to 1000 Hz writes slot 1 alone.
    const std::vector<Case> cases{
        {"both hold the code", hz8000, hz8000, {}, {}},
        {"only the profile's slot differs", hz1000, hz1000, {1}, {keyboardFilePrefix + "rate.1"}},
        {"both differ",
         hz8000,
         hz4000,
         {0, 1},
         {keyboardFilePrefix + "rate.0", keyboardFilePrefix + "rate.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(Model::highFrequencyKeyboard());
        Channel& channel = *unit.channel;
        // Sent straight to the device, past the journal, so this write keeps no original and the
        // kept files below stem from setPolling alone.
        ASSERT_TRUE(channel.send(PollingSlot::memory.write(c.memory)).has_value());
        const auto before = slotWrites(*unit.device);

        ASSERT_EQ(channel.setPolling(c.code), ok());
        std::vector<int> writes = slotWrites(*unit.device);
        // Cuts off the writes made before setPolling, among them the one that prepared the memory
        // slot.
        writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(before.size()));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(slot(*unit.device, 0), c.code);
        EXPECT_EQ(slot(*unit.device, 1), c.code);
        // An original is kept just for a slot that is written; a slot that already matches leaves
        // no file.
        EXPECT_EQ(namesIn(unit.folder.store()), c.kept);
    }
}

TEST(ChannelPolling, TheRewriteWritesBothSlotsAgain) {
    EmulatedUnit unit(Model::highFrequencyKeyboard());
    Channel& channel = *unit.channel;
    ASSERT_TRUE(channel.send(PollingSlot::memory.write(hz1000)).has_value());
    ASSERT_EQ(channel.rewritePolling(), ok());
    // The first 0 is the test's own write; the rewrite adds slot 0 and then slot 1.
    EXPECT_EQ(slotWrites(*unit.device), (std::vector<int>{0, 0, 1}));
    // Each slot gets its own code back, so the two rates stay different.
    EXPECT_EQ(slot(*unit.device, 0), hz1000);
    EXPECT_EQ(slot(*unit.device, 1), hz8000);
    // Originals are kept for both slots even though their codes do not change.
    EXPECT_EQ(namesIn(unit.folder.store()), (std::set<std::string>{keyboardFilePrefix + "rate.0",
                                                                   keyboardFilePrefix + "rate.1"}));

    // A slot that holds no known code is not rewritten.
    ASSERT_TRUE(channel.send(PollingSlot::memory.write(Bytes{0x03})).has_value());
    EXPECT_EQ(channel.rewritePolling(), fail(PeripheralError::notSupported));
    // Three writes from before plus the one that stored 0x03. The unknown code in slot 0 stops the
    // whole rewrite, so slot 1 is not written either.
    EXPECT_EQ(slotWrites(*unit.device).size(), 4U);
}

}  // namespace
}  // namespace cobaltine::razer
