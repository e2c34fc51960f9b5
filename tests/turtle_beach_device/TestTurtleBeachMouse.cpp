#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "KoneAirRig.h"
#include "peripherals/EnumNames.h"
#include "tests/support/RestoreOffer.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using cobaltine::turtlebeach::testing::KoneAirRig;

namespace {

KoneAirEmulator::Model koneAirOverReceiver() {
    KoneAirEmulator::Model model;
    model.isWireless = true;
    return model;
}

bool isKoneAirSelect(ByteView report) {
    return report.size() > 1 && report[0] == 0x10 && report[1] == 0x13;
}

// The record the requests from the `from`-th on wrote: the table entry, then each block as sent.
Bytes koneAirWrittenRecord(const std::vector<Bytes>& requests, std::size_t from) {
    Bytes entry;
    Bytes blocks;
    for (std::size_t i = from; i < requests.size(); ++i) {
        const Bytes& r = requests[i];
        if (r[0] != 0x10) continue;
        if (r[1] == 0x11) entry.assign(r.begin() + 5, r.begin() + 10);
        if (r[1] == 0x50) blocks.insert(blocks.end(), r.begin() + 4, r.begin() + 4 + r[2]);
    }
    entry.insert(entry.end(), blocks.begin(), blocks.end());
    return entry;
}

// Profile 1 under the automatic effect, whose colours the mouse turns by itself.
void runKoneAirAutomatic(KoneAirEmulator& mouse) {
    mouse.setBlock(1, 1, Bytes{0x09, 0, 0, 80, 5, 10, 20, 30, 40, 50, 60});
    mouse.setFaults({.drivesAutomatic = true});
}

}  // namespace

TEST(TurtleBeachMouse, IdentifiesOnTheCableAndThroughTheReceiver) {
    for (const bool wireless : {false, true}) {
        SCOPED_TRACE(wireless);
        KoneAirRig rig(wireless ? koneAirOverReceiver() : KoneAirEmulator::Model{});
        EXPECT_EQ(rig.device->workerSuffix(), ".turtlebeach.device");
        EXPECT_EQ(rig.sent(), 0u);  // building it sends nothing
        const auto identity = rig.device->identify();
        ASSERT_TRUE(identity) << toText(identity.error());
        EXPECT_EQ(identity->name, "Kone Pro Air");
        EXPECT_EQ(identity->connection, wireless ? Connection::wireless : Connection::wired);
        EXPECT_EQ(identity->firmware, "1.27");
        EXPECT_EQ(identity->serialNumber, "KA0001");
        EXPECT_TRUE(identity->isRecognized);
        EXPECT_EQ(identity->product, (ProductID{0x1E7D, 0x2C92}));
        EXPECT_EQ(identity->unit, UnitKey(0x1E7D, 0x2C92, "KA0001"));
        // The first request synchronises.
        EXPECT_EQ(rig.commands().front(), (std::pair{0x90, 0x00}));
        EXPECT_EQ(rig.device->product(), 0x2C92);
    }
}

TEST(TurtleBeachMouse, AReceiverWithoutItsMouseIsATimeout) {
    KoneAirRig rig;
    rig.mouse->setFaults({.emptyInfo = true});
    const auto identity = rig.device->identify();
    ASSERT_FALSE(identity);
    EXPECT_EQ(identity.error(), PeripheralError::timeout);
    EXPECT_EQ(rig.device->product(), std::nullopt);
    // Nothing is journaled or kept without a product.
    EXPECT_EQ(rig.device->journalState().error(), PeripheralError::notSupported);
}

TEST(TurtleBeachMouse, RefusalsAndSilenceReachTheCaller) {
    const std::tuple<const char*, KoneAirEmulator::Faults, PeripheralError> cases[] = {
        {"asleep", {.asleep = true}, PeripheralError::asleep},
        {"refused", {.refusal = 0x05}, PeripheralError::failure},
        {"silent", {.silent = true}, PeripheralError::timeout},
    };
    for (const auto& [name, faults, error] : cases) {
        SCOPED_TRACE(name);
        KoneAirRig rig;
        rig.mouse->setFaults(faults);
        EXPECT_EQ(rig.device->identify().error(), error);
    }
}

TEST(TurtleBeachMouse, AStaleAnswerIsPassedOver) {
    KoneAirRig rig;
    rig.mouse->setFaults({.stale = true});
    const auto identity = rig.device->identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    EXPECT_EQ(identity->name, "Kone Pro Air");
}

TEST(TurtleBeachMouse, ReadsAnotherProfileAndSelectsTheCurrentOneAgain) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    const auto table = rig.device->table();
    ASSERT_TRUE(table);
    const auto record = rig.device->stored(3, *table);
    ASSERT_TRUE(record) << toText(record.error());
    EXPECT_EQ(record->bytes(), rig.mouse->slot(3));
    EXPECT_EQ(rig.mouse->selected(), 1);
    EXPECT_EQ(rig.device->home(), std::nullopt);
    // An empty slot holds its entry alone.
    rig.mouse->setSlot(5, Bytes{0x00, 0x05, 0x00, 0x00, 0x00});
    EXPECT_EQ(rig.device->contents(5), (Bytes{0x00, 0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(rig.device->stored(5, *rig.device->table()).error(), PeripheralError::invalidValue);
}

TEST(TurtleBeachMouse, AFailedSwitchBackIsMadeGoodByTheNextOperation) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    const auto table = rig.device->table();
    ASSERT_TRUE(table);
    int selects = 0;
    rig.gate->drops = [&selects](ByteView report) {
        return isKoneAirSelect(report) && ++selects == 2;
    };
    EXPECT_EQ(rig.device->stored(2, *table).error(), PeripheralError::timeout);
    EXPECT_EQ(rig.device->home(), 1);
    EXPECT_EQ(rig.mouse->selected(), 2);

    rig.gate->drops = nullptr;
    const std::size_t before = rig.sent();
    const auto state = rig.device->sensorState();
    ASSERT_TRUE(state) << toText(state.error());
    EXPECT_EQ(rig.commands(before).front(), (std::pair{0x10, 0x13}));
    EXPECT_EQ(rig.mouse->selected(), 1);
    EXPECT_EQ(rig.device->home(), std::nullopt);
}

TEST(TurtleBeachMouse, AnUnsoundRecordIsNeverStored) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    Bytes record = rig.mouse->slot(2);
    const Bytes kept = record;
    record[5 + 20 + 11] = 0x00;  // functions byte 0: slot 0 disabled, no left click
    const std::size_t before = rig.sent();
    EXPECT_EQ(rig.device->store(record, 2), fail(PeripheralError::invalidValue));
    EXPECT_EQ(rig.sent(), before);
    EXPECT_EQ(rig.device->write(rig.device->step(2, record, std::nullopt)),
              fail(PeripheralError::invalidResponse));
    EXPECT_EQ(rig.writes(0x50, before), 0);
    EXPECT_EQ(rig.mouse->slot(2), kept);
    // Sound contents: the number must be the slot's and a 5-byte entry must not claim a profile.
    EXPECT_FALSE(TurtleBeachMouse::isSound(kept, 3));
    EXPECT_TRUE(TurtleBeachMouse::isSound(kept, 2));
    EXPECT_FALSE(TurtleBeachMouse::isSound(Bytes{1, 0, 0, 0, 0}, 4));
    EXPECT_TRUE(TurtleBeachMouse::isSound(Bytes{0, 0, 0, 0, 0}, 4));
    EXPECT_FALSE(TurtleBeachMouse::isSound(Bytes{0, 0, 0, 0, 0}, 6));
}

TEST(TurtleBeachMouse, Battery) {
    const std::tuple<std::uint8_t, bool, std::optional<BatteryStatus>> cases[] = {
        {55, true, BatteryStatus{55, true}},
        {100, false, BatteryStatus{100, false}},
        {101, false, std::nullopt},
    };
    for (const auto& [percent, charging, expected] : cases) {
        SCOPED_TRACE(percent);
        KoneAirRig rig;
        rig.mouse->setBattery(percent, charging);
        const auto battery = rig.device->battery();
        ASSERT_TRUE(battery);
        EXPECT_EQ(*battery, expected);
    }
}

TEST(TurtleBeachMouse, RestoresOnlyTheSlotsWithOriginals) {
    KoneAirRig rig;
    // Nothing kept, nothing to offer.
    EXPECT_EQ(rig.device->canRestore(), false);
    ASSERT_TRUE(rig.device->identify());
    EXPECT_EQ(rig.device->restoreOriginal(), fail(PeripheralError::notSupported));

    const auto before = rig.slots();
    ASSERT_TRUE(rig.device->setSensor(SensorSetting::angleSnapping, 1));
    ASSERT_TRUE(rig.device->activateProfile(2));
    ASSERT_TRUE(rig.device->setSensor(SensorSetting::angleSnapping, 1));
    ASSERT_TRUE(rig.device->activateProfile(1));
    rig.mouse->setBlock(3, 0, Bytes(20, 3));  // changed behind the driver's back, no original
    const Bytes third = rig.mouse->slot(3);
    ASSERT_NE(rig.mouse->slot(1), before[0]);
    EXPECT_EQ(rig.device->canRestore(), true);

    ASSERT_EQ(rig.device->restoreOriginal(), ok());
    EXPECT_EQ(rig.mouse->slot(1), before[0]);
    EXPECT_EQ(rig.mouse->slot(2), before[1]);
    EXPECT_EQ(rig.mouse->slot(3), third);
    // A slot without an original is no difference: the offer is gone.
    EXPECT_EQ(rig.device->canRestore(), false);
}

// Every whole reading judges the restore offer against the running slot as the mouse holds it
// then: this program changed its DPI, another program puts the slot back as it was or changes
// the DPI again (a mouse object of its own, with its own originals).
TEST(TurtleBeachMouse, EveryReadingJudgesTheRestoreOfferAgainstTheRunningSlot) {
    KoneAirRig rig;
    const Bytes original = rig.mouse->slot(1);
    cobaltine::testing::TemporaryFolder elsewhere;
    TurtleBeachMouse other(
        rig.gate, "ROCCAT Kone Pro Air", rig.mouse->model().serialNumber,
        std::make_shared<OriginalFiles>(elsewhere.store()), [](Seconds) {}, rig.clock);
    ASSERT_TRUE(other.identify());
    ASSERT_TRUE(rig.device->identify());
    ASSERT_EQ(rig.device->setDPI(1500, std::nullopt), ok());
    cobaltine::testing::expectRestoreOfferAtEveryReading(
        *rig.device, [&] { rig.mouse->setSlot(1, original); },
        [&] { ASSERT_EQ(other.setDPI(1000, std::nullopt), ok()); });
}

TEST(TurtleBeachMouse, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->setDPI(1500, std::nullopt));
    // A DPI change cut after its third report leaves the journal pending.
    rig.mouse->cutPowerAfter(3);
    ASSERT_FALSE(rig.device->setDPI(1200, std::nullopt));
    rig.mouse->powerCycle();
    rig.reopen();
    cobaltine::testing::expectNoRestoreOfferBesideJournal(
        *rig.device, rig.folder.store() / "kone-1e7d-KA0001-journal");
}

// A probe rewrites the active record unchanged: its original is kept, and equal.
TEST(TurtleBeachMouse, AProbeRewriteOffersNoRestore) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    ASSERT_TRUE(rig.device->rewrite(Stored::pointer(PointerSetting::liftOff)));
    EXPECT_EQ(rig.device->canRestore(), false);
    // The original is kept: the restore runs, with nothing to write.
    const std::size_t mark = rig.sent();
    EXPECT_EQ(rig.device->restoreOriginal(), ok());
    EXPECT_EQ(
        std::ranges::count_if(rig.commands(mark), [](const auto& c) { return c.first == 0x10; }),
        0);
}

// The colours the mouse turns by itself are no change of the user's: a probe that writes the
// record back unchanged leaves nothing to restore, and a restore writes no block.
TEST(TurtleBeachMouse, LightTheMouseDrivesOffersNoRestore) {
    KoneAirRig rig;
    runKoneAirAutomatic(*rig.mouse);
    ASSERT_TRUE(rig.device->identify());
    ASSERT_EQ(rig.device->rewrite(Stored::pointer(PointerSetting::liftOff)), ok());
    ASSERT_TRUE(rig.originals->original("kone-1e7d-KA0001-p1"));
    EXPECT_EQ(rig.device->canRestore(), false);
    // Asked afresh, not from what the probe left behind.
    rig.reopen();
    ASSERT_TRUE(rig.device->identify());
    EXPECT_EQ(rig.device->canRestore(), false);
    const std::size_t mark = rig.sent();
    EXPECT_EQ(rig.device->restoreOriginal(), ok());
    EXPECT_EQ(rig.writes(0x11, mark), 0);
    EXPECT_EQ(rig.writes(0x50, mark), 0);
}

// Under the same moving colours a setting the user changed is offered, the restore writes the
// kept record byte for byte, and then nothing is offered any more.
TEST(TurtleBeachMouse, ARestoreUnderLightTheMouseDrivesPutsBackTheKeptRecord) {
    const std::pair<const char*, std::function<Status(TurtleBeachMouse&)>> changes[] = {
        {"angle snapping",
         [](TurtleBeachMouse& m) { return m.setSensor(SensorSetting::angleSnapping, 1); }},
        {"brightness",
         [](TurtleBeachMouse& m) {
             return m.setBrightness(40, {LightZone(0), LightZone(1)}, 1);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        KoneAirRig rig;
        runKoneAirAutomatic(*rig.mouse);
        ASSERT_TRUE(rig.device->identify());
        ASSERT_EQ(change(*rig.device), ok());
        const auto kept = rig.originals->original("kone-1e7d-KA0001-p1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(rig.device->canRestore(), true);

        const std::size_t mark = rig.sent();
        ASSERT_EQ(rig.device->restoreOriginal(), ok());
        EXPECT_EQ(rig.writes(0x50, mark), 5);
        EXPECT_EQ(koneAirWrittenRecord(rig.mouse->requests(), mark), *kept);
        EXPECT_EQ(rig.device->canRestore(), false);
    }
}

TEST(TurtleBeachMouse, ReportLines) {
    KoneAirRig rig;
    const auto lines = rig.device->report();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "kone firmware 1.27 product 2c92 wireless false");
    EXPECT_EQ(lines[1].rfind("kone sensor 01 00 00 01 08 00 10 00", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2],
              "kone table 01 01 00 00 00 01 02 00 00 00 01 03 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00");
    EXPECT_EQ(lines[3], "kone light 01 00 00 50 05 ff 00 00 ff 00 00");
    EXPECT_EQ(lines[4].rfind("kone functions ff ff", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("kone entries 00", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("kone shifted 00", 0), 0u) << lines[6];

    // The mouse stops answering after the table line.
    rig.gate->drops = [](ByteView report) { return report[0] == 0x90 && report[1] == 0x01; };
    const auto cut = rig.device->report();
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[2].rfind("kone table", 0), 0u);
    EXPECT_EQ(cut[3], "kone -> timeout");
}

TEST(TurtleBeachMouse, KeepsOriginalsUnderItsUnitAndFindsThemUnderTheFormerPrefix) {
    KoneAirRig rig;
    ASSERT_TRUE(rig.device->identify());
    const Bytes first = rig.mouse->slot(1);
    ASSERT_TRUE(rig.device->setSensor(SensorSetting::angleSnapping, 1));
    EXPECT_EQ(rig.originals->original("kone-1e7d-KA0001-p1"), first);

    // A folder from before units were keyed by serial.
    KoneAirRig older;
    ASSERT_TRUE(older.originals->keep(first, "kone-2c92-p2"));
    ASSERT_TRUE(older.device->identify());
    const auto copies = older.device->copies();
    ASSERT_TRUE(copies);
    EXPECT_EQ(copies->original("p2"), first);
}
