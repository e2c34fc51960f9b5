// Setting writes that go through the unit's journal: the rate of a high-frequency keyboard and the
// key travel of an analog keyboard. Originals are kept before the first change and the journal is
// gone once the transaction is done.
#include <variant>

#include <gtest/gtest.h>

#include "tests/razer_device/EmulatedUnit.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using Setting = RazerEmulator::Setting;

// The first keys of the batches the requests of one command addressed, in order.
std::vector<std::uint8_t> batchesOf(const RazerEmulator& device, std::uint8_t commandID) {
    std::vector<std::uint8_t> firstKeys;
    for (const Report& request : device.requests())
        if (request.commandClass == 0x02 && request.commandID == commandID)
            firstKeys.push_back(request.arguments[2]);
    return firstKeys;
}

bool hasNoJournal(Channel& channel) {
    return std::holds_alternative<Journal::None>(channel.memory().value().state());
}

TEST(ChannelJournaledSettings, AHighFrequencyKeyboardsRateGoesThroughThePollingSlots) {
    Model model = Model::highFrequencyKeyboard();
    model.storedProfiles = {1, 2};
    model.activeProfile = 2;
    EmulatedUnit unit(model);
    Channel& channel = *unit.channel;
    const auto rate = *PollingRate::make(pollingOptions(PollingKind::highFrequency), 2000);
    ASSERT_EQ(channel.setPollingRate(rate), ok());
    EXPECT_EQ(unit.device->stored(Setting::pollingSlot, {0}), (Bytes{0x00, 0x04}));
    EXPECT_EQ(unit.device->stored(Setting::pollingSlot, {2}), (Bytes{0x02, 0x04}));
    EXPECT_EQ(unit.device->stored(Setting::pollingSlot, {1}), (Bytes{0x01, 0x01}));
    auto memory = channel.memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(memory->original("rate.0"), Bytes{0x01});
    EXPECT_EQ(memory->original("rate.2"), Bytes{0x01});
    EXPECT_EQ(memory->original("rate.1"), std::nullopt);
    EXPECT_TRUE(hasNoJournal(channel));
    EXPECT_EQ(channel.rateState().value()->polling, rate);
}

TEST(ChannelJournaledSettings, OneKeyChangesOnlyTheBatchThatHoldsIt) {
    EmulatedUnit unit(Model::analogKeyboard());
    Channel& channel = *unit.channel;
    ASSERT_EQ(channel.setActuation(20, std::vector{0x1F}, std::nullopt), ok());
    // Every read and the one write address the batch that starts with key 0x1F.
    const auto reads = batchesOf(*unit.device, 0x99);
    EXPECT_FALSE(reads.empty());
    EXPECT_EQ(reads, std::vector<std::uint8_t>(reads.size(), 0x1F));
    EXPECT_EQ(batchesOf(*unit.device, 0x19), std::vector<std::uint8_t>{0x1F});

    EXPECT_EQ(channel.keyTravel(0x1F).value().actuation, 20);
    EXPECT_EQ(channel.keyTravel(0x20).value().actuation, 15);
    auto memory = channel.memory();
    ASSERT_TRUE(memory.has_value());
    const auto original = memory->original("actuation.1.1f");
    ASSERT_TRUE(original.has_value());
    EXPECT_EQ(original->size(), 15U * 5U);
    EXPECT_EQ(memory->original("actuation.1.10"), std::nullopt);
    EXPECT_TRUE(hasNoJournal(channel));

    // The same value again reads the batch and touches nothing.
    const int writes = unit.device->writeCount();
    ASSERT_EQ(channel.setActuation(20, std::vector{0x1F}, 1), ok());
    EXPECT_EQ(unit.device->writeCount(), writes);
}

TEST(ChannelJournaledSettings, ATravelWriteThatDoesNotStickIsUndone) {
    EmulatedUnit unit(Model::analogKeyboard());
    Channel& channel = *unit.channel;
    unit.device->setFaults({.clamps = {{Setting::rapidTrigger, 5}}});
    EXPECT_EQ(channel.setRapidTrigger(RapidTrigger(true, 8), std::vector{0x1F, 0x6E}, 1),
              fail(PeripheralError::unverified));
    EXPECT_EQ(channel.keyTravel(0x1F).value().rapidTrigger, RapidTrigger(false, 3));
    EXPECT_EQ(channel.keyTravel(0x6E).value().rapidTrigger, RapidTrigger(false, 3));
    EXPECT_TRUE(hasNoJournal(channel));
}

TEST(ChannelJournaledSettings, TheReferenceBatchIsRewrittenAsItIs) {
    EmulatedUnit unit(Model::analogKeyboard());
    Channel& channel = *unit.channel;
    ASSERT_EQ(channel.rewriteTravel(TravelBatch::Kind::rapidTrigger), ok());
    // The batch holding key 0x1F starts with 0x19.
    EXPECT_EQ(batchesOf(*unit.device, 0x1A), std::vector<std::uint8_t>{0x19});
    EXPECT_TRUE(channel.memory().value().original("rapidTrigger.1.19").has_value());

    // Without originals nothing is written.
    EmulatedUnit other(Model::analogKeyboard());
    Channel bare(other.device, std::nullopt, std::nullopt, nullptr, other.log.pause());
    EXPECT_EQ(bare.rewriteTravel(TravelBatch::Kind::actuation), fail(PeripheralError::failure));
    EXPECT_EQ(other.device->writeCount(), 0);
}

}  // namespace
}  // namespace cobaltine::razer
