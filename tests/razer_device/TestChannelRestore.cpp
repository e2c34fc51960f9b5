// Restoring the active profile to the originals kept before the driver's first writes: which
// regions differ, the order of the writes, what stays, and the journal of a restore that the
// power cut short.
#include <stop_token>
#include <variant>

#include <gtest/gtest.h>

#include "peripherals/contract/JobCancellation.h"
#include "razer_device/ButtonFiles.h"
#include "tests/razer_device/EmulatedModels.h"
#include "tests/razer_device/EmulatedUnit.h"
#include "tests/razer_device/RazerCutUnit.h"
#include "tests/support/RestoreOffer.h"

namespace cobaltine::razer {
namespace {

using cobaltine::testing::readFile;
using cobaltine::testing::writeFile;
using testing::changeTable;
using testing::EmulatedChannel;
using testing::EmulatedUnit;
using testing::RazerCutUnit;
using testing::twoProfiles;
using testing::withActiveProfile;
using testing::withProfileKey;
using Model = RazerEmulator::Model;
using A = ButtonAction;

const std::string mousePrefix = "razer-1532-PM2313H12345678-";
const std::string keyboardPrefix = "razer-1532-PM2405K00000042-";
const Bytes slotCode8000{0x01};
const Bytes slotCode4000{0x02};

// A keyboard's polling slots and both kinds of travel batch changed in profile 1.
Status changeMemory(Channel& channel) {
    if (auto s = channel.setPolling(slotCode4000); !s) return s;
    if (auto s = channel.setActuation(20, std::vector{0x6E, 0x7E}, std::nullopt); !s) return s;
    return channel.setRapidTrigger(RapidTrigger(true, 5), std::vector{0x6E}, std::nullopt);
}

// The same and its keys.
Status changeKeyboard(Channel& channel) {
    if (auto s = changeMemory(channel); !s) return s;
    return changeTable(channel, 1, {{0x6E, A::chord(0, 0x05)}});
}

int slotWrite(const Report& r) {
    return r.commandClass == 0x00 && r.commandID == 0x40 ? r.arguments[0] : -1;
}

TEST(ChannelRestore, EveryChangedRegionOfTheActiveProfileGoesBackByteForByte) {
    struct Case {
        std::string name;
        Model model;
        std::function<Status(Channel&)> change;
    };
    const std::vector<Case> cases{
        {"mouse buttons", Model::nagaV3ProWired(),
         [](Channel& channel) {
             return changeTable(channel, 1, {{4, A::dpiUp()}, {5, A::dpiDown()}});
         }},
        {"keyboard keys, polling and travel", Model::analogKeyboard(), changeKeyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(c.model);
        const auto original = unit.device->contents();
        ASSERT_EQ(c.change(*unit.channel), ok());
        ASSERT_NE(unit.device->contents(), original);

        // A new channel, as after a restart: the originals are on disk.
        Channel& channel = unit.connect();
        EXPECT_EQ(channel.canRestore(), true);

        ASSERT_EQ(channel.restoreOriginal(), ok());
        EXPECT_EQ(unit.device->contents(), original);
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*channel.journalState()));
        EXPECT_EQ(channel.canRestore(), false);
    }
}

// Every whole reading judges the restore offer against what the device holds then: this program
// changed a mouse's button, a keyboard's key or its polling slots, another program (a channel of
// its own on the same device) puts the original back or changes it again.
TEST(ChannelRestore, EveryReadingJudgesTheRestoreOfferAgainstTheDevice) {
    struct Case {
        std::string name;
        Model model;
        std::function<Status(Channel&)> change;
        std::function<Status(Channel&, const ButtonTable& original)> putBack;
        std::function<Status(Channel&)> moveAway;
    };
    // The original action of `id` in profile 1 put back.
    const auto originalOf = [](std::uint8_t id) {
        return [id](Channel& other, const ButtonTable& original) {
            return changeTable(other, 1, {{id, *original.action(id)}});
        };
    };
    const std::vector<Case> cases{
        {"mouse button", Model::nagaV3ProWired(),
         [](Channel& channel) {
             return changeTable(channel, 1, {{4, A::dpiUp()}});
         },
         originalOf(4),
         [](Channel& other) {
             return changeTable(other, 1, {{4, A::dpiDown()}});
         }},
        {"keyboard key", Model::analogKeyboard(),
         [](Channel& channel) {
             return changeTable(channel, 1, {{0x6E, A::chord(0, 0x05)}});
         },
         originalOf(0x6E),
         [](Channel& other) {
             return changeTable(other, 1, {{0x6E, A::chord(0, 0x06)}});
         }},
        {"keyboard polling slots", Model::highFrequencyKeyboard(),
         [](Channel& channel) { return channel.setPolling(slotCode4000); },
         [](Channel& other, const ButtonTable&) { return other.setPolling(slotCode8000); },
         [](Channel& other) { return other.setPolling(slotCode4000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(c.model);
        Channel& channel = *unit.channel;
        const ButtonTable original = *channel.buttonTable(1).value();
        cobaltine::testing::TemporaryFolder elsewhere;
        Channel other(unit.device, unit.device->model().productID, unit.device->model().name,
                      std::make_shared<OriginalFiles>(elsewhere.store()), unit.log.pause());
        ASSERT_EQ(c.change(channel), ok());
        cobaltine::testing::expectRestoreOfferAtEveryReading(
            channel, [&] { ASSERT_EQ(c.putBack(other, original), ok()); },
            [&] { ASSERT_EQ(c.moveAway(other), ok()); });
    }
}

TEST(ChannelRestore, TheMemorySlotIsWrittenFirstAndOnlyWhenItDiffers) {
    struct Case {
        std::string name;
        bool memoryHoldsOriginal;
        std::vector<int> writes;
    };
    for (const Case& c :
         {Case{"both differ", false, {0, 1}}, Case{"memory slot already back", true, {1}}}) {
        SCOPED_TRACE(c.name);
        EmulatedUnit unit(Model::highFrequencyKeyboard());
        Channel& channel = *unit.channel;
        ASSERT_EQ(channel.setPolling(slotCode4000), ok());
        if (c.memoryHoldsOriginal) {
            ASSERT_TRUE(channel.send(PollingSlot::memory.write(slotCode8000)).has_value());
        }
        const std::size_t from = unit.device->requests().size();
        ASSERT_EQ(channel.restoreOriginal(), ok());
        std::vector<int> writes;
        const auto requests = unit.device->requests();
        for (std::size_t i = from; i < requests.size(); ++i)
            if (const int slot = slotWrite(requests[i]); slot >= 0) writes.push_back(slot);
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(unit.device->stored(RazerEmulator::Setting::pollingSlot, {0}),
                  (Bytes{0x00, 0x01}));
        EXPECT_EQ(unit.device->stored(RazerEmulator::Setting::pollingSlot, {1}),
                  (Bytes{0x01, 0x01}));
    }
}

TEST(ChannelRestore, OnlyTheActiveProfileIsRestored) {
    EmulatedUnit unit(twoProfiles());
    Channel& channel = *unit.channel;
    ASSERT_EQ(changeTable(channel, 1, {{4, A::dpiUp()}}), ok());
    ASSERT_EQ(changeTable(channel, 2, {{4, A::profile()}}), ok());
    ASSERT_EQ(channel.restoreOriginal(), ok());
    EXPECT_EQ(channel.buttonTable(1).value()->action(4), A::mouse(MouseFunction::back));
    EXPECT_EQ(channel.buttonTable(2).value()->action(4), A::profile());
    EXPECT_EQ(channel.canRestore(), false);

    // Once profile 2 is active it is restored too.
    ASSERT_EQ(channel.activateProfile(2), ok());
    EXPECT_EQ(channel.canRestore(), true);
    ASSERT_EQ(channel.restoreOriginal(), ok());
    EXPECT_EQ(channel.buttonTable(2).value()->action(4), A::mouse(MouseFunction::back));
}

TEST(ChannelRestore, AKeptTableThatNoLongerParsesGivesNoButtonStep) {
    EmulatedUnit unit(Model::nagaV3ProWired());
    ASSERT_EQ(changeTable(*unit.channel, 1, {{4, A::dpiUp()}}), ok());
    writeFile(unit.file(mousePrefix, "1.json"), Bytes{'{'});
    Channel& channel = unit.connect();
    const auto steps = channel.changed();
    ASSERT_TRUE(steps.has_value());
    EXPECT_TRUE(steps->empty());
    EXPECT_EQ(channel.canRestore(), false);
    const int writes = unit.device->writeCount();
    EXPECT_EQ(channel.restoreOriginal(), ok());
    EXPECT_EQ(unit.device->writeCount(), writes);
}

TEST(ChannelRestore, APollingOriginalThatIsNoCodeGivesNoPollingStep) {
    for (const Bytes& kept : {Bytes{}, Bytes{0x03}, Bytes{0x01, 0x01}}) {
        SCOPED_TRACE(kept.size());
        EmulatedUnit unit(Model::highFrequencyKeyboard());
        ASSERT_EQ(unit.channel->setPolling(slotCode4000), ok());
        writeFile(unit.file(keyboardPrefix, "rate.1"), kept);
        const auto steps = unit.connect().changed();
        ASSERT_TRUE(steps.has_value());
        EXPECT_TRUE(steps->empty());
    }
}

TEST(ChannelRestore, WithoutOriginalsOrANameThereIsNothingToRestore) {
    EmulatedChannel withoutOriginals(Model::nagaV3ProWired());
    EmulatedUnit named(Model::nagaV3ProWired());
    Channel withoutName(named.device, named.device->model().productID, std::nullopt, named.files,
                        named.log.pause());
    for (Channel* channel : {&withoutOriginals.channel, &withoutName}) {
        EXPECT_EQ(channel->canRestore(), false);
        EXPECT_EQ(channel->restoreOriginal(), fail(PeripheralError::notSupported));
        // No journal, and nowhere to keep or recover one.
        EXPECT_TRUE(std::holds_alternative<Journal::None>(channel->journalState().value()));
        EXPECT_EQ(channel->recoverJournal(), fail(PeripheralError::failure));
        EXPECT_EQ(channel->setJournalAside(), fail(PeripheralError::failure));
    }
    EXPECT_TRUE(withoutOriginals.device->requests().empty());
    EXPECT_TRUE(named.device->requests().empty());
}

TEST(ChannelRestore, AStoppedJobNeverLeavesARestoreDamaged) {
    struct Case {
        std::string name;
        RazerEmulator::Faults faults;
        Status whole;  // how the restore ends when nothing stops it
    };
    const std::vector<Case> cases{
        {"every write sticks", {}, ok()},
        // The transaction is undone, its reads and writes again under the stopped job.
        {"a write does not stick",
         {.buttonWrites = {{5, {RazerEmulator::ButtonWrite::Kind::notStored}}}},
         fail(PeripheralError::unverified)},
    };
    const std::vector<ButtonEntry> changes{{4, A::dpiUp()}, {5, A::dpiDown()}};
    for (const Case& c : cases) {
        int writes = 0;
        {
            EmulatedUnit unit(Model::nagaV3ProWired());
            ASSERT_EQ(changeTable(*unit.channel, 1, changes), ok());
            Channel& channel = unit.connect();
            unit.device->setFaults(c.faults);
            const int from = unit.device->writeCount();
            ASSERT_EQ(channel.restoreOriginal(), c.whole);
            writes = unit.device->writeCount() - from;
        }
        // The job is stopped once the device took each write of the restore in turn (0: at its
        // first pause). Before the transaction the restore ends cancelled with nothing written;
        // once the transaction runs, it runs to its end.
        for (int stop = 0; stop <= writes; ++stop) {
            SCOPED_TRACE(c.name + ", stopped after " + std::to_string(stop) + " writes");
            EmulatedUnit unit(Model::nagaV3ProWired());
            const auto original = unit.device->contents();
            ASSERT_EQ(changeTable(*unit.channel, 1, changes), ok());
            const auto changed = unit.device->contents();
            Channel& channel = unit.connect();
            unit.device->setFaults(c.faults);

            std::stop_source job;
            const int from = unit.device->writeCount();
            unit.log.then = [&] {
                if (unit.device->writeCount() - from == stop) job.request_stop();
            };
            Status restored = ok();
            {
                const JobCancellation running(job.get_token());
                restored = channel.restoreOriginal();
            }
            unit.log.then = nullptr;
            EXPECT_TRUE(std::holds_alternative<Journal::None>(channel.journalState().value()));
            if (restored == fail(PeripheralError::cancelled)) {
                EXPECT_EQ(unit.device->contents(), changed);
            } else {
                EXPECT_EQ(restored, c.whole);
                EXPECT_EQ(unit.device->contents(), c.whole ? original : changed);
            }
        }
    }
}

TEST(ChannelRestore, ARestoreCutShortByThePowerIsRecoveredFromItsJournal) {
    // The writes of a whole restore when the power stays.
    EmulatedUnit whole(Model::analogKeyboard());
    ASSERT_EQ(changeMemory(*whole.channel), ok());
    const int before = whole.device->writeCount();
    ASSERT_EQ(whole.channel->restoreOriginal(), ok());
    const int writes = whole.device->writeCount() - before;
    ASSERT_EQ(writes, 5);

    for (int k = 0; k < writes; ++k) {
        SCOPED_TRACE("power cut after " + std::to_string(k) + " writes");
        EmulatedUnit unit(Model::analogKeyboard());
        ASSERT_EQ(changeMemory(*unit.channel), ok());
        const auto changed = unit.device->contents();
        unit.device->setFaults({.powerCutAfter = k});
        EXPECT_FALSE(unit.channel->restoreOriginal().has_value());

        unit.device->powerCycle();
        Channel& channel = unit.connect();
        const auto state = channel.journalState();
        ASSERT_TRUE(state.has_value());
        if (k == 0) {
            // The power went before the first write: no journal, nothing changed.
            EXPECT_TRUE(std::holds_alternative<Journal::None>(*state));
            EXPECT_EQ(unit.device->contents(), changed);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*state));
        std::set<std::string> regions;
        for (const Journal::Entry& entry : std::get<Journal::Pending>(*state).entries)
            regions.insert(entry.region);
        EXPECT_EQ(regions, (std::set<std::string>{"rate.0", "rate.1", "actuation.1.6e",
                                                  "actuation.1.7e", "rapidTrigger.1.6e"}));

        channel.tables().emplace(1, ButtonTable(1, {}));
        ASSERT_EQ(channel.recoverJournal(), Recovery::rolledBack);
        EXPECT_EQ(unit.device->contents(), changed);
        EXPECT_TRUE(channel.tables().empty());
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*channel.journalState()));
        // The originals are still kept, so the restore can run again.
        EXPECT_EQ(channel.canRestore(), true);
    }
}

// A restore of the active profile cut after each report, with a serial and with a serial of
// zeros: a mouse's buttons, mirrored into the settings in effect, with profile 1 or 2 active; a
// keyboard's polling slots, travel batches and keys.
TEST(ChannelRestore, ARestoreCutAfterEachReportEndsWhole) {
    const std::vector<ButtonEntry> buttons{{4, A::dpiUp()}, {5, A::dpiDown()}};
    const struct {
        std::string name;
        Model model;
        RazerCutUnit::Operation setUp;
    } restores[] = {
        {"mouse buttons", Model::nagaV3ProWired(),
         [&](Channel& channel) { return changeTable(channel, 1, buttons); }},
        {"mouse buttons, profile 2 active, profile 1 changed too",
         withActiveProfile(Model::nagaV3ProWired(), 2),
         [&](Channel& channel) {
             if (auto s = changeTable(channel, 1, {{4, A::profile()}}); !s) return s;
             return changeTable(channel, 2, buttons);
         }},
        {"keyboard keys, polling and travel", Model::analogKeyboard(), changeKeyboard},
        // Its profile key switches to profile 1, whose rate the keyboard then uses.
        {"keyboard polling and travel, profile 2 active, a profile key",
         withProfileKey(Model::analogKeyboard(), 2), changeMemory},
    };
    for (const auto& restore : restores)
        for (const bool isShared : {false, true})
            cobaltine::testing::sweepCuts(RazerCutUnit::row(
                restore.name, restore.model, restore.setUp,
                [](Channel& channel) { return channel.restoreOriginal(); }, isShared));
}

// A keyboard's memory changed, then a restore of it cut short by the power, which leaves its
// journal pending; the keyboard is powered up again.
void cutRestoreOfChangedKeyboard(EmulatedUnit& unit) {
    ASSERT_EQ(changeMemory(*unit.channel), ok());
    unit.device->setFaults({.powerCutAfter = 2});
    ASSERT_FALSE(unit.channel->restoreOriginal().has_value());
    unit.device->powerCycle();
}

TEST(ChannelRestore, AJournalThatCannotBeRecoveredIsSetAside) {
    EmulatedUnit unit(Model::analogKeyboard());
    ASSERT_NO_FATAL_FAILURE(cutRestoreOfChangedKeyboard(unit));
    // The recovery is cut short too: the journal stays.
    unit.device->setFaults({.powerCutAfter = 0});
    ASSERT_FALSE(unit.connect().recoverJournal().has_value());
    unit.device->powerCycle();
    Channel& channel = unit.connect();
    const auto stuck = channel.journalState();
    ASSERT_TRUE(stuck.has_value() && std::holds_alternative<Journal::Pending>(*stuck));
    const Bytes journal = readFile(unit.file(keyboardPrefix, "journal"));

    ASSERT_EQ(channel.setJournalAside(), ok());
    EXPECT_EQ(readFile(unit.file(keyboardPrefix, "journal.1")), journal);
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*channel.journalState()));
    EXPECT_EQ(channel.recoverJournal(), fail(PeripheralError::failure));
}

TEST(ChannelRestore, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    EmulatedUnit unit(Model::analogKeyboard());
    // The changes the cut restore left stay to be restored.
    ASSERT_NO_FATAL_FAILURE(cutRestoreOfChangedKeyboard(unit));
    cobaltine::testing::expectNoRestoreOfferBesideJournal(unit.connect(),
                                                          unit.file(keyboardPrefix, "journal"));
}

}  // namespace
}  // namespace cobaltine::razer
