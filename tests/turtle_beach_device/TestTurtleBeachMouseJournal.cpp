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
    // A mouse with a serial rolls its own journal back from wherever the cut left it. One
    // without shares its journal with every unit of the model, so recovery rolls back only a
    // memory cut between the write's two sides, and leaves one on a whole side as it is.
    for (const char* serial : {"KA0001", ""}) {
        const bool isShared = *serial == 0;
        // Cuts that left the memory between the write's two sides, to be rolled back.
        int rolledBack = 0;
        for (const KoneAirCut& cut : koneAirCuts()) {
            SCOPED_TRACE(std::string(cut.name) + (isShared ? ", no serial" : ""));
            // How many reports the whole operation has the mouse accept, how many of them (the
            // selections of the reads) come before its first record write opens the
            // transaction, and the slots it leaves.
            int reports = 0;
            int reading = 0;
            std::vector<Bytes> written;
            {
                KoneAirRig rig({.serialNumber = serial});
                ASSERT_TRUE(rig.device->identify());
                cut.prepare(rig);
                const int before = rig.mouse->writesStored();
                const std::size_t sent = rig.sent();
                ASSERT_EQ(cut.operation(*rig.device), ok());
                reports = rig.mouse->writesStored() - before;
                written = rig.slots();
                for (const auto& [prefix, command] : rig.commands(sent)) {
                    if (prefix != 0x10) continue;
                    if (command == 0x11) break;
                    ++reading;
                }
            }
            ASSERT_GT(reports, reading);
            for (int k = 0; k < reports; ++k) {
                SCOPED_TRACE(k);
                KoneAirRig rig({.serialNumber = serial});
                ASSERT_TRUE(rig.device->identify());
                cut.prepare(rig);
                const auto slots = rig.slots();
                rig.mouse->setFaults({.powerCutAfter = rig.mouse->writesStored() + k});
                EXPECT_FALSE(cut.operation(*rig.device));
                rig.mouse->powerCycle();
                rig.reopen();
                ASSERT_TRUE(rig.device->identify());
                const auto cutSlots = rig.slots();
                const auto pending = rig.device->journalState();
                ASSERT_TRUE(pending);
                const bool isPending = std::holds_alternative<Journal::Pending>(*pending);
                EXPECT_EQ(isPending, k >= reading);
                if (isPending) {
                    const auto recovered = rig.device->recoverJournal();
                    ASSERT_TRUE(recovered.has_value()) << toText(recovered.error());
                }
                const auto after = rig.device->journalState();
                ASSERT_TRUE(after);
                EXPECT_TRUE(std::holds_alternative<Journal::None>(*after));
                if (isShared && cutSlots == written) {
                    EXPECT_EQ(rig.slots(), written);
                } else {
                    EXPECT_EQ(rig.slots(), slots);
                    if (cutSlots != slots) ++rolledBack;
                }
            }
        }
        EXPECT_GT(rolledBack, 0) << "some cut leaves the memory between its two sides";
    }
}
