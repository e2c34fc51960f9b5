// Power cuts in the middle of the channel's journaled writes. After the power comes back, a new
// channel on the same originals folder finds the journal pending and its recovery, through the
// steps named in the journal, brings every region back byte for byte.
#include <functional>
#include <variant>

#include <gtest/gtest.h>

#include "razer_device/ButtonFiles.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedUnit;
using testing::nagaFilePrefix;
using testing::twoProfiles;
using Model = RazerEmulator::Model;
using A = ButtonAction;

struct Transaction {
    std::string name;
    Model model;
    std::function<Status(Channel&)> run;
};

Bytes fileOf(const ButtonTable& table) {
    return ButtonFiles::data(table.entries()).value();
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

TEST(ChannelCrashSafety, RecoveryAfterAPowerCutBringsEveryRegionBack) {
    const std::vector<Transaction> transactions{
        {"polling slots", Model::highFrequencyKeyboard(),
         [](Channel& channel) { return channel.setPolling(Bytes{0x02}); }},
        {"two button tables", twoProfiles(), twoTables},
        {"two travel batches", Model::analogKeyboard(),
         [](Channel& channel) {
             return channel.setActuation(20, std::vector{0x6E, 0x7E}, std::nullopt);
         }},
    };
    for (const Transaction& t : transactions) {
        SCOPED_TRACE(t.name);
        // The writes of the whole transaction when the power stays.
        EmulatedUnit whole(t.model);
        const auto unchanged = whole.device->contents();
        ASSERT_EQ(t.run(*whole.channel), ok());
        const int writes = whole.device->writeCount();
        ASSERT_GE(writes, 2);
        EXPECT_NE(whole.device->contents(), unchanged);
        EXPECT_TRUE(std::holds_alternative<Journal::None>(whole.channel->memory()->state()));

        for (int k = 0; k < writes; ++k) {
            SCOPED_TRACE("power cut after " + std::to_string(k) + " writes");
            EmulatedUnit unit(t.model);
            const auto before = unit.device->contents();
            unit.device->setFaults({.powerCutAfter = k});
            EXPECT_FALSE(t.run(*unit.channel).has_value());
            EXPECT_EQ(unit.device->writeCount(), k);

            unit.device->powerCycle();
            Channel& channel = unit.connect();
            auto memory = channel.memory();
            ASSERT_TRUE(memory.has_value());
            // No write, no journal: the cut came before the transaction began.
            const bool begun = k > 0;
            ASSERT_EQ(std::holds_alternative<Journal::Pending>(memory->state()), begun);
            if (begun) {
                EXPECT_EQ(
                    memory->recover(
                        [&channel](const Journal::Entry& entry) -> Result<std::optional<Step>> {
                            return channel.step(entry.region, entry.wanted);
                        }),
                    Recovery::rolledBack);
                EXPECT_TRUE(std::holds_alternative<Journal::None>(memory->state()));
            }
            EXPECT_EQ(unit.device->contents(), before);
        }
    }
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
