// A power cut after every accepted report of each journaled write: once the transaction has begun
// the journal stays pending, and recovery puts every slot back byte for byte.
#include <gtest/gtest.h>

#include "KoneAirRig.h"
#include "peripherals/EnumNames.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using cobaltine::turtlebeach::testing::KoneAirRig;

namespace {

using KoneAirOperation = std::function<Status(TurtleBeachMouse&)>;

struct KoneAirCut {
    const char* name;
    std::function<void(KoneAirRig&)> prepare;
    KoneAirOperation operation;
};

std::vector<KoneAirCut> koneAirCuts() {
    const auto nothing = [](KoneAirRig&) {};
    return {
        {"setDPI", nothing, [](TurtleBeachMouse& m) { return m.setDPI(1200, std::nullopt); }},
        {"debounce over three profiles", nothing,
         [](TurtleBeachMouse& m) { return m.setSwitch(SwitchSetting::debounce, 7); }},
        {"createProfile", nothing, [](TurtleBeachMouse& m) { return m.createProfile(4); }},
        {"deleteProfile", nothing, [](TurtleBeachMouse& m) { return m.deleteProfile(3); }},
        {"restoreOriginal",
         [](KoneAirRig& rig) {
             ASSERT_TRUE(rig.device->setDPI(1500, std::nullopt));
             ASSERT_TRUE(rig.device->deleteProfile(3));
         },
         [](TurtleBeachMouse& m) { return m.restoreOriginal(); }},
    };
}

}  // namespace

TEST(TurtleBeachMouseJournal, EveryCutIsPendingAndRecovered) {
    for (const KoneAirCut& cut : koneAirCuts()) {
        SCOPED_TRACE(cut.name);
        // How many reports the whole operation has the mouse accept, and how many of them (the
        // selections of the reads) come before its first record write opens the transaction.
        int reports = 0;
        int reading = 0;
        {
            KoneAirRig rig;
            ASSERT_TRUE(rig.device->identify());
            cut.prepare(rig);
            const int before = rig.mouse->writesStored();
            const std::size_t sent = rig.sent();
            ASSERT_EQ(cut.operation(*rig.device), ok());
            reports = rig.mouse->writesStored() - before;
            for (const auto& [prefix, command] : rig.commands(sent)) {
                if (prefix != 0x10) continue;
                if (command == 0x11) break;
                ++reading;
            }
        }
        ASSERT_GT(reports, reading);
        for (int k = 0; k < reports; ++k) {
            SCOPED_TRACE(k);
            KoneAirRig rig;
            ASSERT_TRUE(rig.device->identify());
            cut.prepare(rig);
            const auto slots = rig.slots();
            rig.mouse->setFaults({.powerCutAfter = rig.mouse->writesStored() + k});
            EXPECT_FALSE(cut.operation(*rig.device));
            rig.mouse->powerCycle();
            rig.reopen();
            ASSERT_TRUE(rig.device->identify());
            const auto pending = rig.device->journalState();
            ASSERT_TRUE(pending);
            const bool isPending = std::holds_alternative<Journal::Pending>(*pending);
            EXPECT_EQ(isPending, k >= reading);
            if (isPending) {
                const Status recovered = rig.device->recoverJournal();
                ASSERT_EQ(recovered, ok()) << toText(recovered.error());
            }
            const auto after = rig.device->journalState();
            ASSERT_TRUE(after);
            EXPECT_TRUE(std::holds_alternative<Journal::None>(*after));
            EXPECT_EQ(rig.slots(), slots);
        }
    }
}
