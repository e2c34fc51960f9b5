// The Kone II device object against its emulator: identity, passes, the block primitives and the
// journaled write with its profile reload.
#include <gtest/gtest.h>

#include <set>

#include "Kone2Rig.h"
#include "peripherals/policies/DeviceReading.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"

namespace cobaltine::turtlebeach {
namespace {

using testing::Kone2Rig;

TEST(Kone2Mouse, IdentifiesWithTheFirmwareOfItsInfoReport) {
    Kone2Rig rig;
    const auto identity = rig.device->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Kone II");
    // The info report holds the single number 123, which is shown with two decimals as 1.23.
    EXPECT_EQ(identity->firmware, "1.23");
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_EQ(identity->kind, PeripheralKind::mouse);
    EXPECT_EQ(identity->serialNumber, Kone2Rig::serial);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x10F5, 0x5008}));
    EXPECT_EQ(rig.device->workerSuffix(), ".turtlebeach.kone2");

    // A name and serial are known without the mouse, but the firmware is not. Identification must
    // therefore fail when the mouse is silent and may not answer from the earlier success.
    rig.mouse->setSilent(true);
    EXPECT_EQ(rig.device->identify().error(), PeripheralError::transport);
}

TEST(Kone2Mouse, AnUnlistedProductIsNamedByItsListedName) {
    // 0x5099 has no model row. The mouse is still driven under its listed name, but it counts as
    // not recognised.
    Kone2Rig rig(0x5099);
    const auto identity = rig.device->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Kone II");
    EXPECT_FALSE(identity->isRecognized);
    // The listing is built without asking the mouse and so has no firmware, while the report below
    // reads it and prints the product id in hex.
    EXPECT_EQ(rig.device->listing().firmware, std::nullopt);
    const auto lines = rig.device->report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "kone2 product 5099 firmware 1.23");
}

TEST(Kone2Mouse, HasNoBatteryAndAsksNoOne) {
    Kone2Rig rig;
    const auto battery = rig.device->battery();
    // Two layers are checked: the call succeeds, and the value inside is empty. An error here
    // would mean that the battery could not be read, not that there is none.
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(*battery, std::nullopt);
    EXPECT_EQ(rig.mouse->reads(), 0);
    EXPECT_TRUE(rig.mouse->received().empty());
}

TEST(Kone2Mouse, APassReadsEachBlockOnceAndEndsWithEndPass) {
    Kone2Rig rig;
    rig.device->beginPass();
    // Beginning a pass twice does not nest: the single endPass further down is enough to end it.
    rig.device->beginPass();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(rig.device->active().has_value());
        ASSERT_TRUE(rig.device->contents(Kone2::Block::settings, 0).has_value());
        ASSERT_TRUE(rig.device->global().has_value());
    }
    // The second round is answered from the pass, so the active profile (0x05), the settings
    // (0x06) and the global block (0x11) are read from the mouse once.
    EXPECT_EQ(rig.mouse->reads(0x05), 1);
    EXPECT_EQ(rig.mouse->reads(0x06), 1);
    EXPECT_EQ(rig.mouse->reads(0x11), 1);
    rig.device->endPass();
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(rig.device->contents(Kone2::Block::settings, 0).has_value());
    // Outside a pass nothing is kept: the one read made within it and the two made here give 3.
    EXPECT_EQ(rig.mouse->reads(0x06), 3);
}

TEST(Kone2Mouse, ARefreshReadsEachBlockOnce) {
    Kone2Rig rig;
    const auto whole = cobaltine::state(*rig.device);
    ASSERT_TRUE(whole.has_value());
    const auto selects = rig.sent(0x04);
    // Selects come before reads of profile blocks, so this single one shows that a refresh fetches
    // the active profile's settings and leaves the buttons alone. The global block is read without
    // a select.
    EXPECT_EQ(selects, std::vector<Bytes>{Kone2::select(Kone2::Block::settings, 0)});
    EXPECT_EQ(rig.mouse->reads(0x05), 1);
    EXPECT_EQ(rig.mouse->reads(0x06), 1);
    EXPECT_EQ(rig.mouse->reads(0x11), 1);
}

// The active profile's settings block with one byte changed and resealed.
Bytes kone2MouseEdited(const Kone2Emulator& mouse, int profile, std::size_t at,
                       std::uint8_t value) {
    // Works on a copy; the emulator keeps its own block until something is written. Without the
    // resealing the sum would not fit and the driver would refuse the block.
    Bytes bytes = mouse.settings(profile);
    bytes[at] = value;
    return Kone2::sealed(bytes);
}

TEST(Kone2Mouse, ASettingsWriteReloadsOnlyTheActiveProfileWhenItChanged) {
    Kone2Rig rig;
    rig.mouse->setActiveProfile(1);
    // Profile 3 is not active, so its new block is stored but the mouse does not run it, and no
    // activation may follow.
    const Bytes other = kone2MouseEdited(*rig.mouse, 3, 33, 20);
    ASSERT_TRUE(rig.device->write(rig.device->step(Kone2::Block::settings, 3, other)).has_value());
    EXPECT_EQ(rig.mouse->settings(3), other);
    EXPECT_TRUE(rig.mouse->activations().empty());

    // Writing the bytes the active profile already holds changes nothing the mouse runs, so a
    // reload would be needless.
    const Bytes same = rig.mouse->settings(1);
    ASSERT_TRUE(rig.device->write(rig.device->step(Kone2::Block::settings, 1, same)).has_value());
    EXPECT_TRUE(rig.mouse->activations().empty());

    // The one case that needs the reload: the profile is active and its block differs. The mouse
    // takes stored settings into use when the profile is activated, hence exactly one activation
    // of index 1.
    const Bytes active = kone2MouseEdited(*rig.mouse, 1, 33, 20);
    ASSERT_TRUE(rig.device->write(rig.device->step(Kone2::Block::settings, 1, active)).has_value());
    EXPECT_EQ(rig.mouse->activations(), std::vector<int>{1});
    EXPECT_EQ(rig.mouse->effective(), active);
    // A finished write leaves no journal entry behind, because an entry that stayed would ask for
    // a recovery.
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
    // The block as it was before the first change is kept under its region name: s for settings,
    // followed by the profile index.
    EXPECT_TRUE(rig.device->store().original("s1").has_value());
}

TEST(Kone2Mouse, AStepRefusesUnsoundBlocks) {
    Kone2Rig rig;
    Bytes unsound = rig.mouse->settings(0);
    // Byte 2 of a profile block is its profile index. The block now claims profile 1 while the
    // step is for profile 0, and its sum no longer fits either.
    unsound[2] = 1;
    const Step step = rig.device->step(Kone2::Block::settings, 0, unsound);
    // The refusal depends on the way in: the step's own write calls the bytes an invalid value,
    // while the journaled write ends in invalidResponse. Neither sends a settings block.
    EXPECT_EQ(step.write(unsound).error(), PeripheralError::invalidValue);
    EXPECT_EQ(rig.device->write(step).error(), PeripheralError::invalidResponse);
    EXPECT_TRUE(rig.sent(0x06).empty());

    // A block spoiled on the mouse is refused before anything is written.
    Bytes spoiled = rig.mouse->settings(0);
    // Index 68 is the last of the 69 bytes and lies in the trailer, so the contents are untouched
    // and only the sum is wrong.
    spoiled[68] ^= 1;
    rig.mouse->setSettings(0, spoiled);
    // The wanted block is sealed and therefore sound. What gets refused is the block now on the
    // mouse, which could not be kept as an original or put back.
    const Bytes wanted = kone2MouseEdited(*rig.mouse, 0, 33, 20);
    EXPECT_EQ(rig.device->write(rig.device->step(Kone2::Block::settings, 0, Kone2::sealed(wanted)))
                  .error(),
              PeripheralError::invalidResponse);
    EXPECT_TRUE(rig.sent(0x06).empty());
}

TEST(Kone2Mouse, AFailedWriteStillEmptiesThePass) {
    Kone2Rig rig;
    rig.device->beginPass();
    ASSERT_TRUE(rig.device->contents(Kone2::Block::settings, 0).has_value());
    ASSERT_TRUE(rig.device->active().has_value());
    // The mouse ignores one write, so the block read back is still the old one and the driver
    // answers unverified.
    rig.mouse->setDroppedWrites(1);
    const Bytes wanted = kone2MouseEdited(*rig.mouse, 0, 33, 20);
    const Status written = rig.device->write(rig.device->step(Kone2::Block::settings, 0, wanted));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), PeripheralError::unverified);

    // The counts are taken after the write, which has reads of its own. The pass is still open, so
    // one more read of each shows that its kept copies were dropped.
    const int settingsReads = rig.mouse->reads(0x06);
    const int profileReads = rig.mouse->reads(0x05);
    ASSERT_TRUE(rig.device->contents(Kone2::Block::settings, 0).has_value());
    ASSERT_TRUE(rig.device->active().has_value());
    EXPECT_EQ(rig.mouse->reads(0x06), settingsReads + 1);
    EXPECT_EQ(rig.mouse->reads(0x05), profileReads + 1);
    // The write failed, but the mouse is known to hold the old block, so there is nothing left to
    // recover.
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*rig.device->journalState()));
}

TEST(Kone2Mouse, AGlobalBlockIsCheckedBeforeItIsUsed) {
    Kone2Rig rig;
    Bytes global = rig.mouse->global();
    // One bit is flipped without sealing the block again. The check sits where the block is read,
    // so the sensor state built on it below fails with the same error and shows no values from a
    // damaged block.
    global[16] ^= 1;
    rig.mouse->setGlobal(global);
    EXPECT_EQ(rig.device->global().error(), PeripheralError::invalidResponse);
    rig.mouse->setActiveProfile(0);
    EXPECT_EQ(rig.device->sensorState().error(), PeripheralError::invalidResponse);
}

}  // namespace
}  // namespace cobaltine::turtlebeach

namespace cobaltine::turtlebeach {
namespace {

TEST(Kone2Catalog, ItsFeatureProfileAndProtocolEntry) {
    const FeatureProfile& profile = Kone2Mouse::profile();
    EXPECT_EQ(profile.id, "turtlebeach-kone2");
    EXPECT_EQ(profile.vendorID, 0x10F5);
    // No product ids are listed, so a match rests on the vendor and the channel. That lets a
    // product without a model row, such as 0x5099, reach this driver too.
    EXPECT_EQ(profile.productIDs, std::nullopt);
    EXPECT_EQ(profile.channel, (HIDUsage{0xFF01, 0x01}));
    EXPECT_EQ(profile.format, Kone2::format());
    EXPECT_FALSE(profile.events.has_value());
    EXPECT_FALSE(profile.isLowEnergy);

    // The exchange has nothing behind it. What is checked on the made mouse comes from the
    // candidate and the model list and needs no report.
    auto exchange = std::make_shared<FeatureExchange>(nullptr, profile.format);
    DeviceCandidate candidate;
    candidate.productID = 0x5008;
    candidate.name = "Turtle Beach Kone II";
    candidate.serialNumber = "K2A0017342";
    const auto made = profile.make(exchange, candidate, HIDInterface{}, nullptr);
    // The profile makes a device of a general type. The cast shows which driver was chosen, and a
    // null result has to stop the test before it is used.
    const auto* mouse = dynamic_cast<const Kone2Mouse*>(made.get());
    ASSERT_NE(mouse, nullptr);
    // The system's name for the device is longer, but the driver shows the name of its model row.
    EXPECT_EQ(mouse->listedName(), "Kone II");
    EXPECT_EQ(mouse->listing().serialNumber, "K2A0017342");
    EXPECT_EQ(mouse->listing().connection, Connection::wired);

    const auto& protocols = driverCatalog().protocols;
    // The search may come back with the end iterator, so the assertion after it must stay ahead of
    // the first use of the entry.
    const auto entry = std::ranges::find_if(
        protocols, [](const ProtocolEntry& e) { return e.name == "ROCCAT Kone II"; });
    ASSERT_NE(entry, protocols.end());
    EXPECT_EQ(entry->company, "Turtle Beach");
    EXPECT_EQ(entry->identifier, "HID FF01:01");
    EXPECT_EQ(entry->connections, std::vector{Connection::wired});
    ASSERT_EQ(entry->tested.size(), 1u);
    EXPECT_EQ(entry->tested[0].name, "Kone II");
    EXPECT_EQ(entry->tested[0].product, (ProductID{0x10F5, 0x5008}));
    EXPECT_EQ(entry->tested[0].kind, PeripheralKind::mouse);
    EXPECT_EQ(entry->tested[0].connection, Connection::wired);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
