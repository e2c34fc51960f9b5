/*
 * Checks what a Logitech mouse reports about itself: name, product, firmware, serial number,
 * battery and DPI range. Each case shapes an emulator model, opens a mouse on it and compares the
 * decoded answers, so the models stand for devices with missing features or odd bytes. Missing
 * data is expected as an empty value beside a successful call, except where copies needs a unit to
 * file originals under. Request counts are taken after resolveDevice and a cleared log, which
 * keeps the requests of the first contact out of them.
 */
#include <gtest/gtest.h>

#include "logitech_device/LogitechFixture.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

class LogitechIdentity : public LogitechFixture {
  protected:
    std::shared_ptr<Emulator> receiverWith(Emulator::Model model) {
        return std::make_shared<Emulator>(Emulator::Mode::receiver,
                                          std::map<std::uint8_t, Emulator::Model>{{1, model}});
    }
};

// Reads the emulator's standard model, whose values the tests with a changed model depart from.
// The unit key joins vendor, product and serial number, so a change in how one of them is read
// also changes the key.
TEST_F(LogitechIdentity, IdentifiesTheStandardMouseBehindItsReceiver) {
    const auto mouse = open(Emulator::receiver());
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    EXPECT_EQ(identity->name, "PRO X Superlight 2");
    EXPECT_EQ(identity->connection, Connection::wireless);
    // Entity 0 is the bootloader (type 1); entity 1 the application.
    EXPECT_EQ(identity->firmware, "RQR 24.07");
    EXPECT_EQ(identity->serialNumber, "1a2b3c4d");
    EXPECT_EQ(identity->kind, PeripheralKind::mouse);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(identity->product, (ProductID{0x046D, 0xC54D}));
    EXPECT_EQ(identity->unit, UnitKey(0x046D, 0xC54D, "1a2b3c4d"));
    EXPECT_EQ(mouse->userProfiles(), 5);
    EXPECT_EQ(mouse->buttonCount(), 5);
    EXPECT_EQ(mouse->factoryProfiles(), 1);
    EXPECT_EQ(succeeded(mouse->activeSector()), (std::optional<Bytes>(Bytes{0x00, 0x01})));
}

TEST_F(LogitechIdentity, ReadsNamesInPartsAndStopsAtTheFirstUnprintableByte) {
    struct Case {
        const char* what;
        Bytes name;
        std::optional<int> announced;
        std::optional<std::string> expected;
        std::size_t requests;
    };
    const Bytes twenty{'G', ' ', 'P', 'R', 'O', ' ', 'W', 'i', 'r', 'e', 'l', 'e', 's', 's', ' ',
                       'M', 'o', 'u', 's', 'e'};
    // The counts fit a read that goes on until the announced length is reached or a part adds no
    // printable byte. "MX" has 2 of 4 announced characters after the first part, so a second is
    // asked for and adds nothing. A leading 0 ends the read after one part, and an announced
    // length of 5 cuts the 16 bytes of the first part to "G PRO".
    const std::vector<Case> cases{
        {"20 characters in two requests", twenty, std::nullopt, "G PRO Wireless Mouse", 2},
        {"a first byte 0", {0x00, 'A', 'B'}, std::nullopt, std::nullopt, 1},
        {"cut at a control byte", {'M', 'X', 0x07, 'Z'}, std::nullopt, "MX", 2},
        {"longer than announced", twenty, 5, "G PRO", 1},
        {"announced longer than sent", {'A', 'B'}, 40, "AB", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        model.name = c.name;
        model.nameLength = c.announced;
        const auto device = receiverWith(model);
        const auto mouse = open(device);
        // The device is resolved before the log is cleared, so the count below holds requests of
        // identify alone.
        ASSERT_TRUE(mouse->resolveDevice());
        device->clearRequests();
        const auto identity = mouse->identify();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->name, c.expected);
        std::size_t parts = 0;
        // Function 1 of the feature at index 3 asks for a part of the name; each match adds 1.
        for (const auto& request : device->requests())
            parts += request.feature == 3 && request.function == 1;
        EXPECT_EQ(parts, c.requests);
    }
}

TEST_F(LogitechIdentity, NamesTheListedProductAndTheUnit) {
    struct Case {
        const char* what;
        std::uint8_t transports;
        std::array<std::uint16_t, 3> models;
        std::optional<Connection> linked;
        bool isDirect;
        std::optional<int> product;
    };
    // Model ids pair with the set transport bits from the lowest up. 0x0C sets 0x04 and 0x08, so
    // 0xC54D belongs to 0x04 and 0xB03C to 0x08, the cable. With 0x04 alone the paired id is 0:
    // there is no product, and the 0xC54D in the next place is not taken instead.
    const std::vector<Case> cases{
        {"receiver and cable, on the cable", 0x0C, {0xC54D, 0xB03C, 0}, std::nullopt, true, 0xB03C},
        {"receiver and cable, behind a receiver", 0x0C, {0xC54D, 0xB03C, 0}, std::nullopt, false,
         0xC54D},
        {"a declared connection wants a non-cable", 0x0C, {0xC54D, 0xB03C, 0}, Connection::wired,
         true, 0xC54D},
        {"the only transport pairs with id 0", 0x04, {0, 0xC54D, 0}, std::nullopt, false,
         std::nullopt},
        {"none of the wanted kind: the first", 0x08, {0xC09B, 0, 0}, std::nullopt, false, 0xC09B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        model.transports = c.transports;
        model.models = c.models;
        // HID++ addresses a directly attached device as 0xFF; behind a receiver the mouse has the
        // index 1.
        const auto device = std::make_shared<Emulator>(
            c.isDirect ? Emulator::Mode::direct : Emulator::Mode::receiver,
            std::map<std::uint8_t, Emulator::Model>{{c.isDirect ? 0xFF : 1, model}});
        device->setConnection(c.linked);
        const auto identity = open(device)->identify();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->product,
                  c.product ? std::optional(ProductID{0x046D, *c.product}) : std::nullopt);
        // A declared connection wins over the one derived from the mode.
        EXPECT_EQ(identity->connection,
                  c.linked ? *c.linked : c.isDirect ? Connection::wired : Connection::wireless);
    }

    //                       count unit id                 transports
    const Bytes information{0x01, 0x1A, 0x2B, 0x3C, 0x4D, 0x00, 0x04, 0xC5, 0x4D, 0, 0, 0, 0, 0, 0, 0};
    // The unit id is bytes 1 to 4, written as lowercase hex. Four zero bytes mean the device has
    // no id, so there must be no value rather than "00000000", which different mice would share.
    EXPECT_EQ(LogitechMouse::unit(information), "1a2b3c4d");
    Bytes zero = information;
    std::fill(zero.begin() + 1, zero.begin() + 5, 0);
    EXPECT_EQ(LogitechMouse::unit(zero), std::nullopt);
}

TEST_F(LogitechIdentity, ReadsFirmwareAndSerial) {
    struct Case {
        const char* what;
        std::vector<Emulator::Firmware> firmware;
        std::optional<std::string> expected;
    };
    // An entity holds its type, a prefix and two version bytes printed as hex, so 0x24 and 0x07
    // give "24.07". Entities of type 1 are skipped even when they come first. An unprintable first
    // byte empties the whole prefix but leaves the space before the version.
    const std::vector<Case> cases{
        {"the first application entity", {{1, {'B', 'O', 'T'}, 1, 2}, {0, {'R', 'Q', 'R'}, 0x24, 0x07}},
         "RQR 24.07"},
        {"a non-printable prefix", {{0, {0x01, 'Q', 'R'}, 0x18, 0x03}}, " 18.03"},
        {"no application entity", {{1, {'B', 'O', 'T'}, 1, 2}}, std::nullopt},
        {"no entities", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        model.firmware = c.firmware;
        const auto identity = open(receiverWith(model))->identify();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->firmware, c.expected);
    }

    // The serial number ends after 12 of the 14 characters here, and one that starts with an
    // unprintable byte counts as absent.
    Emulator::Model serial;
    serial.serial = Bytes{'1', '2', '3', '4', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};
    EXPECT_EQ(open(receiverWith(serial))->identify()->serialNumber, "1234ABCDEFGH");
    serial.serial = Bytes{0x01, 'X'};
    EXPECT_EQ(open(receiverWith(serial))->identify()->serialNumber, std::nullopt);
}

TEST_F(LogitechIdentity, LeavesAbsentFeaturesEmptyAndUnknownProfileLayoutsUnrecognized) {
    // A mouse without an onboard profile feature is still recognized, as there is no layout to
    // misread. Without a product and serial number there is no unit, so copies fails.
    Emulator::Model bare;
    bare.features = {Emulator::rootID, Emulator::deviceNameID};
    const auto identity = open(receiverWith(bare))->identify();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->firmware, std::nullopt);
    EXPECT_EQ(identity->product, std::nullopt);
    EXPECT_EQ(identity->serialNumber, std::nullopt);
    EXPECT_TRUE(identity->isRecognized);
    EXPECT_EQ(open(receiverWith(bare))->copies(), fail(PeripheralError::failure));

    // Each pair breaks one condition only: format 5 with the accepted size 255, then the accepted
    // format 6 with size 256. Identification still succeeds, but no user profile or active sector
    // is offered.
    for (const auto& [format, size] : std::vector<std::pair<int, int>>{{5, 255}, {6, 256}}) {
        Emulator::Model unknown;
        unknown.profileFormat = static_cast<std::uint8_t>(format);
        unknown.sectorSize = size;
        const auto mouse = open(receiverWith(unknown));
        const auto read = mouse->identify();
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->isRecognized) << format << " " << size;
        EXPECT_EQ(mouse->userProfiles(), 0);
        EXPECT_EQ(succeeded(mouse->activeSector()), std::nullopt);
    }
}

TEST_F(LogitechIdentity, KeepsOriginalsUnderTheUnit) {
    const auto mouse = open(Emulator::receiver());
    const auto copies = mouse->copies();
    ASSERT_TRUE(copies);
    EXPECT_EQ(copies->unit(), UnitKey(0x046D, 0xC54D, "1a2b3c4d"));
    // The former prefix has no vendor number, unlike the file names in use now, so originals
    // stored under it can still be found.
    EXPECT_EQ(copies->formerly(), (std::vector<std::string>{"logitech-1a2b3c4d-"}));
    EXPECT_EQ(copies->prefix().rfind("logitech-", 0), 0u) << copies->prefix();
}

TEST_F(LogitechIdentity, ReadsTheBatteryFromWhicheverFeatureItHas) {
    using F = std::vector<std::uint16_t>;
    struct Case {
        const char* what;
        F battery;
        std::array<std::uint8_t, 3> unified;
        std::array<std::uint8_t, 3> status;
        int millivolts;
        std::optional<BatteryStatus> expected;
    };
    const F unified{Emulator::unifiedBatteryID};
    const F statusThenVoltage{Emulator::batteryStatusID, Emulator::batteryVoltageID};
    // Unified bytes are percent, flags and charging state. A percent above 100 is capped, and a
    // percent of 0 falls back to the flags, which may give no level at all. In the "status level"
    // case 3400 mV alone would mean 0, so the 70 shows that the status feature is asked first.
    // Voltage does not map along a straight line: between 3400 and 4300 mV that would give about
    // 46 at 3811 mV, where 50 is expected.
    const std::vector<Case> cases{
        {"unified percent", unified, {64, 0, 2}, {}, 0, BatteryStatus{64, true}},
        {"unified capped", unified, {140, 0, 0}, {}, 0, BatteryStatus{100, false}},
        {"unified flags 0x06", unified, {0, 0x06, 0}, {}, 0, BatteryStatus{50, false}},
        {"unified flags 0", unified, {0, 0, 0}, {}, 0, std::nullopt},
        {"status level", statusThenVoltage, {}, {70, 0, 4}, 3400, BatteryStatus{70, true}},
        {"status 0 falls to 3811 mV", statusThenVoltage, {}, {0, 0, 0}, 3811, BatteryStatus{50, false}},
        {"3800 mV", statusThenVoltage, {}, {0, 0, 0}, 3800, BatteryStatus{46, false}},
        {"4300 mV", statusThenVoltage, {}, {0, 0, 0}, 4300, BatteryStatus{100, false}},
        {"3400 mV", statusThenVoltage, {}, {0, 0, 0}, 3400, BatteryStatus{0, false}},
        {"no battery feature", F{}, {}, {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulator::Model model;
        model.features = {Emulator::rootID, Emulator::deviceNameID};
        model.features.insert(model.features.end(), c.battery.begin(), c.battery.end());
        model.unified = c.unified;
        model.status = c.status;
        model.millivolts = c.millivolts;
        EXPECT_EQ(succeeded(open(receiverWith(model))->battery()), c.expected);
    }
}

TEST_F(LogitechIdentity, ReadsTheDPIRangeFromExtendedPagesThenTheAdjustableList) {
    using S = DPIRange::Segment;
    const auto mouse = open(Emulator::receiver());
    // A segment is its upper end and its step: 100 up to 25600 in steps of 50.
    EXPECT_EQ(succeeded(mouse->dpiRange()), DPIRange::make(100, {S{25600, 50}}));

    // Eight pages without a 0 (52 values), then the adjustable list.
    Emulator::Model endless;
    endless.features.push_back(Emulator::adjustableDPIID);
    endless.extendedList.assign(52, 0);
    // The values run from 100 to 5200 and none is 0, the mark that ends the list. The read has to
    // stop by itself after eight pages and turn to the other feature.
    for (std::size_t i = 0; i < endless.extendedList.size(); ++i)
        endless.extendedList[i] = static_cast<std::uint16_t>(100 * (i + 1));
    const auto device = receiverWith(endless);
    const auto other = open(device);
    ASSERT_TRUE(other->resolveDevice());
    device->clearRequests();
    EXPECT_EQ(succeeded(other->dpiRange()),
              DPIRange::make(400, {S{800, 400}, S{1600, 800}, S{3200, 1600}}));
    // Index 7 is the extended feature. The adjustable one was appended to the feature list, so its
    // requests have another index and are not counted.
    int pages = 0;
    for (const auto& request : device->requests())
        pages += request.function == 2 && request.feature == 7;
    EXPECT_EQ(pages, 8);
    // Cached until the next identification.
    device->clearRequests();
    EXPECT_TRUE(other->dpiRange());
    EXPECT_TRUE(device->requests().empty());
}

}  // namespace
}  // namespace cobaltine::logitech
