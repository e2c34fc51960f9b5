/*
 * Drives the peripheral class against an emulated device, with a fake clock in place of real
 * waiting. Each test shapes an emulator config, passes it to the fixture's open, and checks what
 * the peripheral returns; several also check which requests the emulator recorded or whether its
 * state changed. Faults and property changes are applied to the emulator after open, so they reach
 * a peripheral that is already built. What the peripheral remembers between calls (model, unit
 * names) is tested by clearing the request record or changing the device and then asking again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "peripherals/TemporaryFolder.h"
#include "peripherals/files/OriginalFiles.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

namespace {

constexpr std::uint16_t vendorProperty = 0x0011;
constexpr std::uint16_t productProperty = 0x0012;
constexpr std::uint16_t firmwareProperty = 0x0013;
constexpr std::uint16_t activeProfileProperty = 0x006E;

}  // namespace

class CorsairPeripheralTest : public ::testing::Test {
  protected:
    using Config = BragiEmulator::Config;

    // A Corsair mouse that names itself, on its cable or behind a receiver.
    static Config mouseConfig(bool isWired, BragiEmulator::Framing framing, int product = 0x2B1C) {
        Config config;
        config.isWired = isWired;
        config.framing = framing;
        config.peripheral[vendorProperty] = 0x1B1C;
        // The default 0x2B1C is in the model table and gives a known name and kind. Tests that
        // need a product outside the table pass 0x2B99.
        config.peripheral[productProperty] = static_cast<std::uint32_t>(product);
        // Stored low byte first this is 01 02 39 00, which firmwareText turns into "1.2.57", since
        // 0x0039 is 57.
        config.peripheral[firmwareProperty] = 0x0039'0201;
        // Battery status 2 reads back as a false flag in BatteryStatus; status 1 would read as
        // true.
        config.peripheral[0x0010] = 2;
        return config;
    }

    // Builds a new emulator and a new peripheral and replaces the fixture's previous pair. The
    // returned reference dies at the next open, so a test must finish with one peripheral before
    // it opens another. With neither isReceiver nor isModel set, the peripheral has to learn from
    // the device how it is connected.
    CorsairPeripheral& open(Config config, std::optional<std::string> name = std::nullopt,
                            bool isReceiver = false, bool isModel = false,
                            std::string unit = "0123ABCD",
                            std::shared_ptr<OriginalStore> originals = nullptr) {
        // Read before the move below, which leaves config's contents unspecified.
        const int length = config.length;
        device = std::make_shared<BragiEmulator>(std::move(config));
        // The capture copies the shared pointer, so the callback holds the clock itself and not
        // the fixture.
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        // The peripheral's sleep function, the emulator's elapse callback and the clock the
        // peripheral reads are all the same FakeClock. Time spent on either side therefore counts
        // towards the same deadlines, and a timeout is reached without waiting.
        peripheral = std::make_unique<CorsairPeripheral>(
            device, length, std::move(name), isReceiver, isModel, std::move(originals),
            std::move(unit), [clock = clock](Seconds span) { clock->advance(span); }, clock);
        return *peripheral;
    }

    // One clock serves the whole test: open does not reset it, so time runs on from one peripheral
    // to the next.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<BragiEmulator> device;
    std::unique_ptr<CorsairPeripheral> peripheral;
};

// The brand goes whether it is written CORSAIR or Corsair, and the ending goes as " Receiver" or "
// USB Receiver". A name that is just "Receiver" stays whole, and no name gives no listed name
// rather than an empty one.
TEST_F(CorsairPeripheralTest, ListedNamesDropTheSuffixAndTheBrand) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {"CORSAIR NIGHTSWORD v2 USB Receiver", "NIGHTSWORD v2"},
        {"Corsair NIGHTSWORD v2", "NIGHTSWORD v2"},
        {"CORSAIR SLIPSTREAM Receiver", "SLIPSTREAM"},
        {"Receiver", "Receiver"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [name, listed] : cases) {
        SCOPED_TRACE(name.value_or("(none)"));
        auto& made = open(Config{}, name, true);
        EXPECT_EQ(made.listedName(), listed);
        const PeripheralIdentity listing = made.listing();
        EXPECT_EQ(listing.name, listed);
        EXPECT_EQ(listing.connection, Connection::wireless);
        EXPECT_TRUE(listing.isRecognized);
        EXPECT_EQ(listing.kind, PeripheralKind::unknown);
        EXPECT_FALSE(listing.product.has_value());
        // A listing is made from the constructor's arguments alone. A read added to listing or
        // listedName would show up here as a recorded request.
        EXPECT_TRUE(device->requests().empty());
    }
    // A device not flagged as receiver or model has no connection in its listing, because that is
    // not known until the device is asked.
    EXPECT_EQ(open(Config{}, "K65", false).listing().connection, std::nullopt);
}

TEST_F(CorsairPeripheralTest, ModelReadsVendorAndProductOnce) {
    for (const auto framing : {BragiEmulator::Framing::sessions, BragiEmulator::Framing::classic}) {
        auto& mouse = open(mouseConfig(false, framing), "NIGHTSWORD", true);
        auto model = mouse.model();
        ASSERT_TRUE(model.has_value());
        ASSERT_NE(*model, nullptr);
        // The name comes from the product number the mouse answers with, not from the "NIGHTSWORD"
        // it was opened under.
        EXPECT_EQ((*model)->name.value, "NIGHTSWORD v2 WIRELESS");
        // With the record emptied, the second call can pass only if model answers from what it
        // remembered.
        device->clearRequests();
        ASSERT_TRUE(mouse.model().has_value());
        EXPECT_TRUE(device->requests().empty());
    }

    // Another vendor: no product read, and never asked again.
    auto config = mouseConfig(true, BragiEmulator::Framing::sessions);
    config.peripheral[vendorProperty] = 0x046D;
    auto& other = open(config);
    auto none = other.model();
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, nullptr);
    // A property request carries the low byte of its number first, 0x12 for the product. Payloads
    // shorter than two bytes count as 0, which never equals 0x12, so they cannot fail the check or
    // read past their end.
    for (const auto& request : device->requests())
        EXPECT_NE(request.payload.size() >= 2 ? request.payload[0] : 0, productProperty & 0xFF);
    device->clearRequests();
    EXPECT_EQ(other.model().value_or(nullptr), nullptr);
    EXPECT_TRUE(device->requests().empty());
    // And every write fails, with nothing set.
    const int changes = device->stateChanges();
    // The refusal has to come before anything is sent that alters the device, so the emulator's
    // change count must stay where it was.
    EXPECT_EQ(other.apply({Bragi::Change::sleep(120000)}), fail(PeripheralError::notSupported));
    EXPECT_EQ(device->stateChanges(), changes);
}

// A foreign vendor is an answer and is remembered, but a timeout is not. If the failure were kept,
// a device that was slow once would have no model for the life of the object.
TEST_F(CorsairPeripheralTest, AVendorReadThatTimedOutIsReadAgain) {
    auto& mouse = open(mouseConfig(true, BragiEmulator::Framing::sessions), "M", false, true);
    device->setFaults({.isSilent = true});
    EXPECT_EQ(mouse.model(), fail(PeripheralError::timeout));
    device->setFaults({});
    auto model = mouse.model();
    ASSERT_TRUE(model.has_value());
    EXPECT_NE(*model, nullptr);
}

// Both framings must give the same identity. The receiver's listed name gives way to the mouse's
// own, and the serial is shown as given, "AB-12", while the unit key drops the hyphen and holds
// "AB12".
TEST_F(CorsairPeripheralTest, IdentifiesTheMouseBehindItsReceiver) {
    for (const auto framing : {BragiEmulator::Framing::sessions, BragiEmulator::Framing::classic}) {
        auto& mouse = open(mouseConfig(false, framing), "CORSAIR Receiver", true, false, "AB-12");
        auto identity = mouse.identify();
        ASSERT_TRUE(identity.has_value()) << toText(identity.error());
        EXPECT_EQ(identity->name, "NIGHTSWORD v2 WIRELESS");
        EXPECT_EQ(identity->connection, Connection::wireless);
        EXPECT_EQ(identity->firmware, "1.2.57");
        EXPECT_EQ(identity->serialNumber, "AB-12");
        EXPECT_EQ(identity->kind, PeripheralKind::mouse);
        EXPECT_TRUE(identity->isRecognized);
        EXPECT_EQ(identity->product, (ProductID{0x1B1C, 0x2B1C}));
        EXPECT_EQ(identity->unit, UnitKey(0x1B1C, 0x2B1C, "AB12"));
    }
}

TEST_F(CorsairPeripheralTest, IdentifyOfOtherDevices) {
    // Another vendor: no product, no unit, the listed name.
    auto config = mouseConfig(true, BragiEmulator::Framing::sessions);
    config.peripheral[vendorProperty] = 0x046D;
    auto identity = open(config, "CORSAIR Thing", false, false, "").identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Thing");
    EXPECT_EQ(identity->connection, Connection::wired);
    EXPECT_FALSE(identity->product.has_value());
    EXPECT_FALSE(identity->unit.has_value());
    EXPECT_FALSE(identity->serialNumber.has_value());
    EXPECT_FALSE(identity->isRecognized);

    // Unknown products: the kind from what they answer.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> answers;
        PeripheralKind kind;
    };
    const std::vector<Case> cases{
        {"layout and dpi", {{0x0041, 1}, {0x0020, 800}}, PeripheralKind::keyboard},
        {"winLock", {{0x0045, 0}}, PeripheralKind::keyboard},
        {"dpi only", {{0x0020, 800}}, PeripheralKind::mouse},
        {"nothing", {}, PeripheralKind::unknown},
    };
    // The kind of an unlisted product follows from which properties it answers. Layout or win lock
    // makes a keyboard even when DPI is answered too; DPI alone makes a mouse. A win lock value of
    // 0 still counts, because the answer matters and not its value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto unknown = mouseConfig(true, BragiEmulator::Framing::sessions, 0x2B99);
        // Values the config may already hold are removed first, so that DPI and win lock are
        // answered just where the case lists them.
        unknown.peripheral.erase(0x0020);
        unknown.peripheral.erase(0x0045);
        unknown.peripheral.erase(firmwareProperty);
        for (const auto& [id, value] : c.answers)
            unknown.peripheral[id] = value;
        auto found = open(unknown, "CORSAIR K100").identify();
        ASSERT_TRUE(found.has_value()) << toText(found.error());
        EXPECT_EQ(found->kind, c.kind);
        EXPECT_EQ(found->name, "K100");
        // A firmware property that goes unanswered leaves the field empty and does not fail the
        // whole identify.
        EXPECT_FALSE(found->firmware.has_value());
        EXPECT_FALSE(found->isRecognized);
        EXPECT_EQ(found->product, (ProductID{0x1B1C, 0x2B99}));
    }
}

TEST_F(CorsairPeripheralTest, AMouseSwitchedOffBehindItsReceiverIsAsleep) {
    auto& mouse = open(mouseConfig(false, BragiEmulator::Framing::sessions), "R", true);
    // The first identify runs while the mouse still answers, so the failures below come from a
    // peripheral that has already worked.
    ASSERT_TRUE(mouse.identify().has_value());
    device->setFaults({.isPeripheralSilent = true});
    // This is the receiver's own link report, which it still gives while the mouse is silent. At 0
    // the mouse's timeout is turned into asleep.
    device->setProperty(0, 0x0036, 0);
    EXPECT_EQ(mouse.identify(), fail(PeripheralError::asleep));
    // With the receiver still reporting its link, the timeout passes through.
    device->setProperty(0, 0x0036, 1);
    EXPECT_EQ(mouse.identify(), fail(PeripheralError::timeout));
}

TEST_F(CorsairPeripheralTest, BatteryLevelsAndStatus) {
    struct Case {
        std::uint32_t level;
        std::optional<std::uint32_t> status;
        BatteryStatus reading;
    };
    // Levels are tenths of a percent, rounded to the nearest percent and capped at 100: 995 is
    // 99.5 and gives 100, 994 is 99.4 and gives 99, 4 gives 0, and 1200 is cut to 100. A missing
    // status leaves the flag empty but keeps the level.
    const std::vector<Case> cases{
        {995, 2, {100, false}},
        {994, 1, {99, true}},
        {4, 2, {0, false}},
        {1200, 2, {100, false}},
        {500, std::nullopt, {50, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        auto config = mouseConfig(false, BragiEmulator::Framing::classic);
        config.peripheral[0x000F] = c.level;
        if (c.status)
            config.peripheral[0x0010] = *c.status;
        else
            config.peripheral.erase(0x0010);
        auto battery = open(config, "R", true).battery();
        ASSERT_TRUE(battery.has_value());
        EXPECT_EQ(*battery, c.reading);
    }
    // A device that does not answer the level has no battery reading. That is a success holding
    // nothing, not an error.
    auto none = mouseConfig(true, BragiEmulator::Framing::sessions);
    none.peripheral.erase(0x000F);
    auto unanswered = open(none).battery();
    ASSERT_TRUE(unanswered.has_value());
    EXPECT_FALSE(unanswered->has_value());
    EXPECT_EQ(CorsairPeripheral::percentOf(0xFFFF), 100);
}

TEST_F(CorsairPeripheralTest, UnitOriginalsPrefixes) {
    auto store = std::make_shared<OriginalFiles>(std::filesystem::path("/nonexistent"));
    // The serial file names the copy unit; the wired device's own unit text is the legacy one.
    auto config = mouseConfig(true, BragiEmulator::Framing::sessions);
    config.peripheral[activeProfileProperty] = 0;
    config.files = CorsairFactoryFiles::files(0x2B1C, 2, "COPY1");
    auto& mouse = open(config, "M", false, true, "LEG2", store);
    // The names depend on the serial, which storedProfile reads, so there is nothing to return
    // before it has run.
    EXPECT_FALSE(mouse.unitOriginals(0x2B1C).has_value());
    auto loaded = mouse.storedProfile();
    ASSERT_TRUE(loaded.has_value()) << toText(loaded.error());
    ASSERT_TRUE(loaded->has_value());
    auto both = mouse.unitOriginals(0x2B1C);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->prefix(), "bragi-" + UnitKey(0x1B1C, 0x2B1C, "COPY1").text() + "-");
    // The former prefixes are listed with the serial file's unit first and the wired device's unit
    // text after it. Both spell vendor and product as lower-case hex.
    EXPECT_EQ(both->formerly(),
              (std::vector<std::string>{"bragi-1b1c-2b1c-COPY1-", "bragi-1b1c-2b1c-LEG2-"}));

    // Without a serial file the unit text names the copies; behind a receiver there is no legacy
    // unit.
    config.files.erase(BragiProfile::serialFile);
    config.isWired = false;
    auto& wireless = open(config, "R", true, false, "UNIT3", store);
    ASSERT_TRUE(wireless.storedProfile().has_value());
    EXPECT_EQ(wireless.unitOriginals(0x2B1C)->formerly(),
              (std::vector<std::string>{"bragi-1b1c-2b1c-UNIT3-"}));
    // forget drops the unit names; so does identify.
    wireless.forget();
    EXPECT_FALSE(wireless.unitOriginals(0x2B1C).has_value());
    ASSERT_TRUE(wireless.storedProfile().has_value());
    // Identify must succeed and still drop the names, so callers need storedProfile again before
    // they ask for unitOriginals.
    ASSERT_TRUE(wireless.identify().has_value());
    EXPECT_FALSE(wireless.unitOriginals(0x2B1C).has_value());
    // Neither a serial nor a unit text: no copy unit.
    EXPECT_TRUE(open(config, "R", true, false, "", store).storedProfile().has_value());
    EXPECT_FALSE(peripheral->unitOriginals(0x2B1C).has_value());
}

TEST_F(CorsairPeripheralTest, AnUnsafeSerialNamesNoFileOutsideTheStore) {
    cobaltine::testing::TemporaryFolder folder;
    const auto inside = folder.root() / "originals";
    std::filesystem::create_directories(inside);
    auto store = std::make_shared<OriginalFiles>(inside);
    auto config = mouseConfig(true, BragiEmulator::Framing::sessions);
    config.peripheral[activeProfileProperty] = 0;
    config.files = CorsairFactoryFiles::files(0x2B1C, 1, "");
    // The unit text holds path separators and parent steps, which must not reach a file name the
    // store will use.
    auto& mouse = open(config, "M", false, true, "../a/..", store);
    ASSERT_TRUE(mouse.storedProfile().has_value());
    auto originals = mouse.unitOriginals(0x2B1C);
    ASSERT_TRUE(originals.has_value());
    // The current prefix holds the cleaned serial only.
    EXPECT_EQ(originals->prefix().find_first_of("/."), std::string::npos);
    // The former prefixes keep the raw text, so names built from them have to be refused by
    // isAcceptedName. The loop below checks that for each of the two.
    ASSERT_EQ(originals->formerly().size(), 2U);
    for (const auto& former : originals->formerly())
        EXPECT_FALSE(OriginalFiles::isAcceptedName(former + "profile"));
    // Reads under the former prefixes go through the name rule: nothing is found or written
    // outside the folder.
    std::filesystem::create_directories(folder.root() / "x");
    // Looked up before keep, while nothing has been stored under any prefix.
    EXPECT_FALSE(originals->original("profile").has_value());
    ASSERT_TRUE(originals->keep(Bytes{1, 2, 3}, "profile"));
    // The walk starts at the folder above the store, so a file written one level too high is found
    // and fails the check.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), inside);
        }
    }
    // A serial file holding "/" and "..": only its letters and digits name the copies.
    config.files[BragiProfile::serialFile] = CorsairFactoryFiles::serialFile("../S1/..");
    ASSERT_TRUE(open(config, "M", false, true, "", store).storedProfile().has_value());
    auto cleaned = peripheral->unitOriginals(0x2B1C);
    ASSERT_TRUE(cleaned.has_value());
    EXPECT_EQ(cleaned->formerly(), std::vector<std::string>{"bragi-1b1c-2b1c-S1-"});
}

TEST_F(CorsairPeripheralTest, FirmwareTextAndReport) {
    // The first two bytes are printed as they are and the next two form one 16-bit number, low
    // byte first: 0x39, 0x00 is 57 and 0xFF, 0xFF is 65535. Three bytes are too few and give no
    // text.
    EXPECT_EQ(CorsairPeripheral::firmwareText(Bytes{1, 2, 0x39, 0x00}), "1.2.57");
    EXPECT_EQ(CorsairPeripheral::firmwareText(Bytes{0, 0, 0xFF, 0xFF}), "0.0.65535");
    EXPECT_FALSE(CorsairPeripheral::firmwareText(Bytes{1, 2, 3}).has_value());

    // The report begins with how the device is reached.
    const auto firstTwo = [](const std::vector<std::string>& lines) {
        return std::vector<std::string>(
            lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)));
    };
    EXPECT_EQ(
        firstTwo(open(mouseConfig(false, BragiEmulator::Framing::classic), "R", true).report()),
        (std::vector<std::string>{"bragi framing classic", "bragi wired false"}));
    EXPECT_EQ(firstTwo(open(mouseConfig(true, BragiEmulator::Framing::sessions)).report()),
              (std::vector<std::string>{"bragi framing sessions", "bragi wired true"}));
    // The peripheral is not told the framing and has to find it by asking. On a silent device that
    // first step times out, and the report ends with the line that says so.
    open(mouseConfig(true, BragiEmulator::Framing::sessions));
    device->setFaults({.isSilent = true});
    EXPECT_EQ(peripheral->report(), std::vector<std::string>{"bragi framing -> timeout"});
}

}  // namespace cobaltine::corsair
