/*
 * Covers how the mouse's memory is brought back to known contents, from kept originals and from a
 * journal left by an unfinished edit. An original is a copy of a region's bytes from before it was
 * edited; a journal lists regions with their previous and wanted bytes. Both lie in one store
 * under keys that share a prefix, and the tests plant them there or let real edits create them.
 * The device compares them with the emulator's memory to decide what to write, and the emulator's
 * log of written blocks shows whether it wrote more than it needed. The last tests cover the
 * report, the reads of a refresh, and power cuts during each journaled edit.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "BurstAirCutUnit.h"
#include "BurstAirMemoryRig.h"
#include "peripherals/policies/DeviceReading.h"
#include "tests/support/RestoreOffer.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;
using cobaltine::testing::expectNoRestoreOfferBesideJournal;

namespace {

constexpr std::uint8_t burstRestoreSensor = 0x02;
constexpr std::uint8_t burstRestoreButtons = 0x03;
// A key is this prefix followed by a region name or "journal". It holds vendor and product but no
// serial, since the mouse has none, so units of the same product meet in the same entries.
const std::string burstRestorePrefix = "burstair-10f5-5002-shared-";

// The emulator's bytes of a region ("s1", "b2", ...).
Bytes burstRestoreRegion(const BurstAirEmulator& mouse, const std::string& region) {
    // Region names count profiles from 1 and blocks count them from 0, so "b1" gives 0. The name
    // needs a number after its letter, because std::stoi throws without one; malformed names are
    // kept away from here.
    const auto profile = static_cast<std::uint8_t>(std::stoi(region.substr(1)) - 1);
    return region[0] == 's' ? mouse.block(burstRestoreSensor, profile, 1)
                            : mouse.block(burstRestoreButtons, profile, 0);
}

// A sound buttons block other than the factory's: slot 1 holds the middle click.
Bytes burstRestoreButtonsVariant(const BurstAirEmulator& mouse, std::uint8_t profile) {
    // Byte 2 is left alone: it holds the left click, without which a buttons block counts as
    // unsound.
    Bytes block = mouse.block(burstRestoreButtons, profile);
    block[6] = 0x03;
    return block;
}

std::string burstRestoreHex(const Bytes& bytes) {
    // The format applies to each byte in turn, so {0, 10} becomes "00 0a", as the report prints
    // it.
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

}  // namespace

TEST(BurstAirRestore, OriginalsThatDifferAreWrittenBackAlone) {
    {
        SCOPED_TRACE("no originals");
        BurstAirMemoryRig rig;
        EXPECT_EQ(rig.device->canRestore(), false);
        const Status done = rig.device->restoreOriginal();
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::notSupported);
        EXPECT_TRUE(rig.written().empty());
    }
    {
        SCOPED_TRACE("s1 as it is, b1 changed since");
        BurstAirMemoryRig rig;
        // The original of b1 differs from the mouse and that of s1 does not, so one restore can
        // show both cases: b1 is written and s1 is left alone.
        const Bytes b1 = burstRestoreButtonsVariant(*rig.mouse, 0);
        ASSERT_TRUE(rig.originals->keep(rig.mouse->block(burstRestoreSensor, 0, 1),
                                        burstRestorePrefix + "s1"));
        ASSERT_TRUE(rig.originals->keep(b1, burstRestorePrefix + "b1"));
        EXPECT_EQ(rig.device->canRestore(), true);
        ASSERT_TRUE(rig.device->restoreOriginal().has_value());
        EXPECT_EQ(rig.written(), (std::vector<std::pair<int, int>>{{burstRestoreButtons, 0}}));
        EXPECT_EQ(rig.mouse->block(burstRestoreButtons, 0), b1);
        // The originals are still in the store, but a restore is offered only while one of them
        // differs from the mouse.
        EXPECT_EQ(rig.device->canRestore(), false);
        // All alike now: nothing more is written.
        ASSERT_TRUE(rig.device->restoreOriginal().has_value());
        EXPECT_EQ(rig.written().size(), 1u);
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
    {
        SCOPED_TRACE("a buttons original without the left click");
        BurstAirMemoryRig rig;
        Bytes b1 = rig.mouse->block(burstRestoreButtons, 0);
        // Takes the left click out of the original. Writing it back would leave the mouse without
        // one, so it is refused before anything is sent.
        b1[2] = 0x02;
        ASSERT_TRUE(rig.originals->keep(b1, burstRestorePrefix + "b1"));
        const Status done = rig.device->restoreOriginal();
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), PeripheralError::invalidValue);
        EXPECT_TRUE(rig.written().empty());
    }
    {
        SCOPED_TRACE("a product the table lacks");
        BurstAirMemoryRig rig;
        // Shares the exchange and the originals with the rig's own device, so the unlisted product
        // number is the one thing that can rule out a restore.
        BurstAirMouse device(rig.exchange, 0x5009, "Burst II Air", rig.originals, rig.pause(),
                             rig.clock);
        EXPECT_EQ(device.canRestore(), false);
        EXPECT_TRUE(rig.mouse->received().empty());
    }
}

TEST(BurstAirRestore, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    BurstAirMemoryRig rig;
    // This original differs from the mouse and would by itself make a restore available, so the
    // journal must be what withholds the offer.
    ASSERT_TRUE(
        rig.originals->keep(burstRestoreButtonsVariant(*rig.mouse, 0), burstRestorePrefix + "b1"));
    expectNoRestoreOfferBesideJournal(*rig.device,
                                      rig.folder.store() / (burstRestorePrefix + "journal"));
}

TEST(BurstAirRestore, TheJournalRecoversThroughTheRegionsSteps) {
    auto sensorVariant = [](const BurstAirEmulator& mouse, std::uint8_t profile) {
        Bytes block = mouse.block(burstRestoreSensor, profile, 1);
        // Byte 38 is the polling rate and 0 is an allowed value, so this block differs and still
        // passes the checks on a journal's previous bytes.
        block[38] = 0;
        return block;
    };
    const struct {
        const char* name;
        // Names are a letter and a profile number in its plain form. "s02" and "s1x" must be
        // refused even though a lenient number parser would read 2 and 1 from them.
        std::vector<std::string> regions;
        std::optional<PeripheralError> error;
        bool spoilPrevious = false;  // the buttons entry's previous bytes lack the left click
        bool moved = false;          // b1 holds neither of its journal's contents
        bool cut = false;            // b1 still holds its previous bytes: the write was cut
    } rows[] = {
        // Memory on the journal's new side everywhere: the write went through, or this is
        // another Burst II Air that shares the store. Nothing is written.
        {"s2 and b1", {"s2", "b1"}, std::nullopt},
        {"s2 written, b1 not yet", {"s2", "b1"}, std::nullopt, false, false, true},
        {"s9", {"s9"}, PeripheralError::damaged},
        {"s3 of two profiles", {"s3"}, PeripheralError::damaged},
        {"x1", {"x1"}, PeripheralError::damaged},
        {"a bare s", {"s"}, PeripheralError::damaged},
        {"s1x", {"s1x"}, PeripheralError::damaged},
        {"s02", {"s02"}, PeripheralError::damaged},
        {"an unsound previous block", {"b1"}, PeripheralError::damaged, true},
        {"a region moved on", {"b1"}, PeripheralError::stale, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BurstAirMemoryRig rig;
        // Profile 1 of two is active. That makes s2 a real region and s3 one beyond the last
        // profile.
        rig.mouse->setBlock(0x01, 0, 0, {0, 2});
        std::vector<Journal::Entry> entries;
        for (const std::string& region : row.regions) {
            // For a region that cannot be resolved the bytes are filler, as its name alone should
            // get the journal refused.
            const bool known = region.size() == 2 && (region == "s2" || region == "b1");
            Bytes previous = !known           ? Bytes{1, 2, 3}
                             : region == "s2" ? sensorVariant(*rig.mouse, 1)
                                              : burstRestoreButtonsVariant(*rig.mouse, 0);
            if (row.spoilPrevious) previous[2] = 0x02;
            // The wanted bytes are copied from the mouse as it stands, so each row starts with its
            // edit already complete; the two steps below then move b1 away from that.
            entries.push_back(
                {region, previous, known ? burstRestoreRegion(*rig.mouse, region) : Bytes{4}});
        }
        // Done after the entries were built, so b1 matches neither its previous nor its wanted
        // bytes. Recovery can't tell who wrote these and must not overwrite them, hence stale.
        if (row.moved) {
            Bytes other = rig.mouse->block(burstRestoreButtons, 0);
            other[10] = 0x02;
            rig.mouse->setBlock(burstRestoreButtons, 0, 0, other);
        }
        // b1 is the last entry in the row that uses this. Its old bytes go back into the mouse
        // while s2 keeps the new ones, as if power had failed between the two writes.
        if (row.cut) rig.mouse->setBlock(burstRestoreButtons, 0, 0, entries.back().previous);
        ASSERT_TRUE(
            rig.originals->setJournal(*Journal::bytes(entries), burstRestorePrefix + "journal"));
        EXPECT_EQ(rig.device->journalState(), Journal::State(Journal::Pending{entries}));

        const auto done = rig.device->recoverJournal();
        if (row.error) {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(), *row.error);
            // A refused recovery keeps the journal, so no record of the unfinished edit is lost,
            // and it leaves the mouse untouched.
            EXPECT_TRUE(std::holds_alternative<Journal::Pending>(*rig.device->journalState()));
            EXPECT_TRUE(rig.written().empty());
            continue;
        }
        ASSERT_TRUE(done.has_value());
        // With one region new and one old, recovery goes back and not forward: s2 is expected to
        // return to its previous bytes, and b1 has them already. Where all the memory is on the
        // new side, it stays there.
        for (const Journal::Entry& entry : entries)
            EXPECT_EQ(burstRestoreRegion(*rig.mouse, entry.region),
                      row.cut ? entry.previous : entry.wanted)
                << entry.region;
        if (!row.cut) {
            EXPECT_TRUE(rig.written().empty());
        }
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    }
}

TEST(BurstAirRestore, ASetAsideJournalLetsWritingGoOn) {
    BurstAirMemoryRig rig;
    // No region is called x1, so this journal can't be recovered, and as long as it is in place it
    // blocks edits to other regions too.
    ASSERT_TRUE(rig.originals->setJournal(*Journal::bytes({{"x1", {1}, {2}}}),
                                          burstRestorePrefix + "journal"));
    const Status blocked = rig.device->setDPI(3200, std::nullopt);
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error(), PeripheralError::damaged);
    ASSERT_TRUE(rig.device->setJournalAside().has_value());
    // The journal is kept under a numbered key and not deleted, which frees the name for the
    // journal of the next edit.
    EXPECT_TRUE(rig.originals->original(burstRestorePrefix + "journal.1").has_value());
    EXPECT_TRUE(rig.device->setDPI(3200, std::nullopt).has_value());
}

TEST(BurstAirRestore, TheReportShowsTheBlocksAndItsFailures) {
    BurstAirMemoryRig rig;
    const BurstAirEmulator& mouse = *rig.mouse;
    // The numbers are raw bytes in hexadecimal: "profile 00 05" is the first of five profiles, and
    // "link 00 0a" ends in an idle time of ten minutes. Sensor and buttons are those of profile 0,
    // the active one.
    const std::vector<std::string> wanted{
        "burstair product 5002 path cable",
        "burstair notices available",
        "burstair status " + burstRestoreHex(mouse.block(0x00)),
        "burstair profile 00 05",
        "burstair debounce 04",
        "burstair liftOff 00 00 00 00",
        "burstair link 00 0a",
        "burstair sensor " + burstRestoreHex(mouse.block(burstRestoreSensor, 0, 1)),
        "burstair buttons " + burstRestoreHex(mouse.block(burstRestoreButtons, 0)),
    };
    EXPECT_EQ(rig.device->report(), wanted);

    // Within a pass the blocks read so far are kept; the lift-off block then fails to come.
    rig.device->beginPass();
    (void)rig.device->identify();
    (void)rig.device->profiles();
    (void)rig.device->switchState();
    // The calls above have cached the status, profile and debounce blocks, so lift-off is the
    // first block this report has to fetch. The stale answers number exactly the attempts of one
    // read on the cable: they use up that read, and the link block after it is read normally.
    rig.mouse->setStale(BurstAirLink::Path::cable().attempts);
    const auto lines = rig.device->report();
    rig.device->endPass();
    ASSERT_EQ(lines.size(), wanted.size());
    EXPECT_EQ(lines[5], "burstair liftOff -> timeout");
    EXPECT_EQ(lines[6], wanted[6]);

    // A sensor block that cannot be read replaces the last two lines.
    rig.mouse->cutPowerAfter(0);
    // The pass has ended, so nothing is cached and each block is fetched anew. The first two lines
    // need no block; the next five each show their own failure, and sensor and buttons share one
    // line, which makes eight where there were nine.
    const auto cut = rig.device->report();
    ASSERT_EQ(cut.size(), 8u);
    EXPECT_EQ(cut[2], "burstair status -> transport");
    EXPECT_EQ(cut[7], "burstair sensor/buttons -> transport");

    BurstAirMouse unlisted(rig.exchange, 0x5009, "Burst II Air", rig.originals, rig.pause(),
                           rig.clock);
    EXPECT_EQ(unlisted.report().front(), "burstair product 5009 path none");
}

TEST(BurstAirRestore, ARefreshReadsEachBlockOnce) {
    BurstAirMemoryRig rig;
    const auto whole = cobaltine::state(*rig.device);
    ASSERT_TRUE(whole.has_value());
    const auto reads = rig.reads();
    // Without any reads the comparison of sizes below would hold for no good reason.
    ASSERT_FALSE(reads.empty());
    // A set drops repeats, so it is as large as the list only if no combination of block, profile
    // and third number was read twice.
    const std::set<std::tuple<int, int, int>> distinct(reads.begin(), reads.end());
    EXPECT_EQ(distinct.size(), reads.size());
    EXPECT_TRUE(distinct.contains({burstRestoreSensor, 0, 1}));
    EXPECT_TRUE(distinct.contains({burstRestoreButtons, 0, 0}));
}

// A cut after every report of each journaled write, through the cable and the receiver; the
// mouse has no serial, so its memory decides how recovery ends and another unit is not written.
TEST(BurstAirRestore, APowerCutLeavesEveryRegionWholeOnOneSide) {
    using Connection = BurstAirEmulator::Connection;
    const BurstAirCutUnit::Prepare nothing = [](BurstAirMemoryRig&) {};
    const BurstAirCutUnit::Operation setDPI = [](BurstAirMouse& d) {
        return d.setDPI(3200, std::nullopt);
    };
    // Makes an edit that puts the middle click on slot 1 of the given set. Sets count from 1: set
    // 1 belongs to the active profile and set 2 to another. The number is captured by value
    // because the returned function outlives this call.
    const auto middleOn = [](int set) {
        return [set](BurstAirMouse& d) {
            return d.setInput(InputEntry{1, InputAction::mouse(MouseButton::middle)}, set);
        };
    };
    const std::vector<cobaltine::testing::CutCase> rows{
        BurstAirCutUnit::row("setDPI", Connection::cable, nothing, setDPI),
        BurstAirCutUnit::row("setDPI through the receiver", Connection::receiver, nothing, setDPI),
        BurstAirCutUnit::row("setDPI on profile 2", Connection::cable,
                             BurstAirCutUnit::secondActive, setDPI),
        BurstAirCutUnit::row("setDPIStages moving the active stage to 4", Connection::cable,
                             nothing,
                             [](BurstAirMouse& d) {
                                 std::vector<DPIStages::Stage> stages;
                                 // The mouse takes exactly five stages, numbered from 1; these run
                                 // from 400 to 2000 DPI, and stage 4 becomes the active one.
                                 for (std::uint8_t id = 1; id <= 5; ++id)
                                     stages.emplace_back(id, 400 * id, std::nullopt,
                                                         RGB{id, 0x20, 0x30});
                                 return d.setDPIStages(DPIStages(4, std::move(stages)));
                             }),
        BurstAirCutUnit::row("setInput on the active profile", Connection::cable, nothing,
                             middleOn(1)),
        BurstAirCutUnit::row("setInput on another profile", Connection::cable, nothing,
                             middleOn(2)),
        BurstAirCutUnit::row(
            "restoreOriginal of two profiles", Connection::cable,
            [middleOn](BurstAirMemoryRig& rig) {
                // Real edits leave the originals of s1, b1 and b2 behind, each now different from
                // the mouse. The restore that follows therefore has several regions in two
                // profiles to write, and a cut can fall between them.
                ASSERT_TRUE(rig.device->setDPI(3200, std::nullopt));
                ASSERT_TRUE(middleOn(1)(*rig.device));
                ASSERT_TRUE(middleOn(2)(*rig.device));
            },
            [](BurstAirMouse& d) { return d.restoreOriginal(); }),
    };
    for (const auto& row : rows)
        cobaltine::testing::sweepCuts(row);
}
