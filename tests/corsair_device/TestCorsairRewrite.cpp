// The probing writes of a Corsair device against the Bragi emulator: which settings it keeps in
// on-board profiles and which restart it, and the rewrite of every setting key, which writes the
// current value exactly as the device holds it, or refuses with notSupported before any write.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "BragiFixture.h"
#include "CorsairCut.h"
#include "CorsairDeviceFixture.h"
#include "corsair_device/files/BragiAssignmentFormat.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/device/UserMoves.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

namespace corsair_rewrite_test {

// Property ids, from the protocol's table.
constexpr std::uint16_t modeID = 0x0003;
constexpr std::uint16_t pollingRateID = 0x0001;
constexpr std::uint16_t angleSnappingID = 0x0007;
constexpr std::uint16_t angleID = 0x0008;
constexpr std::uint16_t savingID = 0x000B;
constexpr std::uint16_t sleepID = 0x000E;
constexpr std::uint16_t stageOneID = 0x0018;
constexpr std::uint16_t dpiID = 0x0020;
constexpr std::uint16_t savingSleepID = 0x0037;
constexpr std::uint16_t surfaceModeID = 0x003B;
constexpr std::uint16_t surfaceID = 0x003C;
constexpr std::uint16_t activeProfileID = 0x006E;
constexpr std::uint16_t motionSavingID = 0x00D7;
constexpr std::uint16_t rippleControlID = 0x0114;
constexpr std::uint16_t hardwareEffectFile = 0x6D60;

// One property write the device received: its id and value.
struct PropertySet {
    std::uint16_t id;
    std::uint32_t value;
    friend bool operator==(const PropertySet&, const PropertySet&) = default;
};

std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// The NIGHTSWORD on its cable with live stages (the second active, its DPI shown), every sensor
// and power property answered, polling at 1000 Hz and its factory profiles.
BragiEmulator::Config probedMouse() {
    auto config = CorsairPresets::liveStages();
    auto& peripheral = config.peripheral;
    peripheral[dpiID] = 1600;
    peripheral[angleSnappingID] = 1;
    peripheral[angleID] = 10;
    peripheral[savingID] = 0;
    peripheral[motionSavingID] = 1;
    peripheral[surfaceModeID] = 1;
    peripheral[surfaceID] = 2;
    peripheral[rippleControlID] = 0;
    return config;
}

}  // namespace corsair_rewrite_test

class CorsairRewriteTest : public CorsairDeviceFixture {
  protected:
    // Every property of both targets as the device holds it now.
    [[nodiscard]] std::map<std::pair<int, std::uint16_t>, std::optional<std::uint32_t>> properties(
        const Config& config) const {
        std::map<std::pair<int, std::uint16_t>, std::optional<std::uint32_t>> held;
        for (const auto& [id, value] : config.peripheral)
            held[{config.isWired ? 0 : 1, id}] = device->property(config.isWired ? 0 : 1, id);
        if (!config.isWired)
            for (const auto& [id, value] : config.receiver)
                held[{0, id}] = device->property(0, id);
        return held;
    }
    // The property writes the device received, host-mode switches left out.
    [[nodiscard]] std::vector<corsair_rewrite_test::PropertySet> propertySets() const {
        std::vector<corsair_rewrite_test::PropertySet> sets;
        for (const auto& request : device->requests()) {
            if (request.order != 0x01 || request.payload.size() < 6) continue;
            const auto id = static_cast<std::uint16_t>(
                corsair_rewrite_test::littleEndianAt(request.payload, 0, 2));
            if (id == corsair_rewrite_test::modeID) continue;
            sets.push_back({id, corsair_rewrite_test::littleEndianAt(request.payload, 2, 4)});
        }
        return sets;
    }
    // Opens a fresh device with its own originals folder. Its receiver restarts on a polling-rate
    // change and answers first, as a device does: the link leaves host control to the restart.
    CorsairPeripheral& fresh(Config config, const std::string& name) {
        store = std::make_shared<OriginalFiles>(folder.root() / name);
        auto& opened = open(std::move(config));
        device->setFaults(Faults{.rateRestart = BragiEmulator::RateRestart::answered});
        return opened;
    }
};

// Every setting key on a mouse, and the keys only a keyboard has on the analog keyboard: each
// rewrite that succeeds writes something, and only the values the device held, so neither a
// property nor a file changes; each that cannot fails with notSupported and writes nothing.
TEST_F(CorsairRewriteTest, EveryKeyWritesItsCurrentValueOrNothing) {
    const std::set<Stored> onMouse{
        Stored::pointer(PointerSetting::dpi),
        Stored::pointer(PointerSetting::stageValues),
        Stored::pointer(PointerSetting::activeStage),
        Stored::pointer(PointerSetting::liftOff),
        Stored::power(PowerSetting::idle),
        Stored::powerSwitch(PowerSwitch::saving),
        Stored::powerSwitch(PowerSwitch::motionSaving),
        Stored::powerActive(PowerSetting::idle),
        Stored::sensor(SensorSetting::angleSnapping),
        Stored::sensor(SensorSetting::angle),
        Stored::sensor(SensorSetting::surface),
        Stored::sensor(SensorSetting::motionSync),
        Stored::sensor(SensorSetting::rippleControl),
        Stored::rate,
        Stored::brightness,
        Stored::effect,
        Stored::inputs,
        Stored::activeProfile,
    };
    const std::set<Stored> onKeyboard{
        Stored::switches(SwitchSetting::winLock),
        Stored::actuation,
        Stored::rapidTrigger,
        Stored::continuousRapidTrigger,
    };
    // Keys that write files rather than properties.
    const std::set<Stored> refiled{Stored::effect, Stored::inputs, Stored::actuation,
                                   Stored::rapidTrigger, Stored::continuousRapidTrigger};
    struct Device {
        const char* name;
        Config config;
        std::vector<Stored> keys;
        const std::set<Stored>* written;
    };
    const std::vector<Device> devices{
        {"mouse", corsair_rewrite_test::probedMouse(), Stored::all(), &onMouse},
        {"keyboard", CorsairPresets::clipper(), {onKeyboard.begin(), onKeyboard.end()},
         &onKeyboard},
    };
    for (const Device& shape : devices) {
        for (const Stored& key : shape.keys) {
            SCOPED_TRACE(fmt::format("{} {}", shape.name, key.name()));
            auto& peripheral = fresh(shape.config, fmt::format("{} {}", shape.name, key.name()));
            const auto propertiesBefore = properties(shape.config);
            const auto filesBefore = device->files();
            device->clearRequests();
            const Status done = peripheral.rewrite(key);
            EXPECT_EQ(properties(shape.config), propertiesBefore);
            EXPECT_EQ(device->files(), filesBefore);
            if (!shape.written->contains(key)) {
                EXPECT_EQ(done, fail(PeripheralError::notSupported));
                EXPECT_FALSE(wroteAnything());
                continue;
            }
            ASSERT_TRUE(done) << toText(done.error());
            if (refiled.contains(key)) {
                EXPECT_GT(fileStarts(), 0);
                EXPECT_TRUE(propertySets().empty());
                continue;
            }
            const auto sets = propertySets();
            EXPECT_FALSE(sets.empty());
            EXPECT_EQ(fileWrites(), 0);
            for (const auto& set : sets) {
                const int address = set.id == corsair_rewrite_test::pollingRateID ||
                                            shape.config.isWired
                                        ? 0
                                        : 1;
                EXPECT_EQ(std::optional(set.value), propertiesBefore.at({address, set.id}))
                    << fmt::format("property {:#x}", set.id);
            }
        }
    }
}

// The settings' own conditions: each row's device, the key, the property writes expected (none
// with a refusal with nothing sent). The DPI off the running stage's, as the hold button held
// leaves it, was refused for good (`notSupported`, recorded unprobed until the next version).
TEST_F(CorsairRewriteTest, ConditionsOfThePropertyRewrites) {
    using corsair_rewrite_test::PropertySet;
    const auto with = [](Config config, std::map<std::uint16_t, std::uint32_t> values) {
        for (const auto& [id, value] : values)
            config.peripheral[id] = value;
        return config;
    };
    const auto classicWithRate = [] {
        auto config = CorsairPresets::liveStages();
        config.framing = BragiEmulator::Framing::classic;
        return config;
    }();
    struct Row {
        const char* name;
        Config config;
        Stored key;
        std::optional<std::vector<PropertySet>> sets;  // none: refused with nothing sent
        // The refusal: for what the model cannot do, or `stale` for a state of the mouse now,
        // which records no verdict (the probe runs again once it has gone).
        PeripheralError refusal = PeripheralError::notSupported;
    };
    const std::vector<Row> rows{
        {"rate on the classic framing", classicWithRate, Stored::rate, std::nullopt},
        {"rate on the sessions framing", CorsairPresets::liveStages(), Stored::rate,
         std::vector<PropertySet>{{corsair_rewrite_test::pollingRateID, 4}}},
        {"dpi with a stored profile", CorsairPresets::storedStages(),
         Stored::pointer(PointerSetting::dpi), std::nullopt},
        {"dpi below 100",
         with(CorsairPresets::liveStages(),
              {{corsair_rewrite_test::stageOneID + 1, 50}, {corsair_rewrite_test::dpiID, 50}}),
         Stored::pointer(PointerSetting::dpi), std::nullopt},
        {"dpi not the active stage's (the hold button held)",
         [] {
             auto config = CorsairPresets::liveStages();
             config.heldDPI = 400;
             return config;
         }(),
         Stored::pointer(PointerSetting::dpi), std::nullopt, PeripheralError::stale},
        {"stage values with one above 42000",
         with(CorsairPresets::liveStages(), {{corsair_rewrite_test::stageOneID + 4, 42001}}),
         Stored::pointer(PointerSetting::stageValues), std::nullopt},
        {"idle time while saving",
         with(CorsairPresets::liveStages(),
              {{corsair_rewrite_test::savingID, 1}, {corsair_rewrite_test::savingSleepID, 60000}}),
         Stored::power(PowerSetting::idle),
         std::vector<PropertySet>{{corsair_rewrite_test::savingSleepID, 60000}}},
        {"idle time without saving",
         with(CorsairPresets::liveStages(), {{corsair_rewrite_test::savingID, 0}}),
         Stored::power(PowerSetting::idle),
         std::vector<PropertySet>{{corsair_rewrite_test::sleepID, 600000}}},
        {"surface while surfaceMode is 0",
         with(CorsairPresets::liveStages(),
              {{corsair_rewrite_test::surfaceModeID, 0}, {corsair_rewrite_test::surfaceID, 2}}),
         Stored::sensor(SensorSetting::surface), std::nullopt},
        {"surface 6",
         with(CorsairPresets::liveStages(),
              {{corsair_rewrite_test::surfaceModeID, 1}, {corsair_rewrite_test::surfaceID, 6}}),
         Stored::sensor(SensorSetting::surface), std::nullopt},
        {"angle 91", with(CorsairPresets::liveStages(), {{corsair_rewrite_test::angleID, 91}}),
         Stored::sensor(SensorSetting::angle), std::nullopt},
        // On reads as on, but writing 1 would change a 2.
        {"angle snapping at 2",
         with(CorsairPresets::liveStages(), {{corsair_rewrite_test::angleSnappingID, 2}}),
         Stored::sensor(SensorSetting::angleSnapping), std::nullopt},
        {"brightness off the 10 % grid",
         with(CorsairPresets::liveStages(), {{0x0002, 550}}), Stored::brightness, std::nullopt},
        {"active profile 2",
         with(CorsairPresets::model(0x2B1C, true), {{corsair_rewrite_test::activeProfileID, 1}}),
         Stored::activeProfile,
         std::vector<PropertySet>{{corsair_rewrite_test::activeProfileID, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& peripheral = fresh(row.config, row.name);
        const auto before = properties(row.config);
        device->clearRequests();
        const Status done = peripheral.rewrite(row.key);
        EXPECT_EQ(properties(row.config), before);
        if (!row.sets) {
            EXPECT_EQ(done, fail(row.refusal));
            EXPECT_FALSE(wroteAnything());
            // Asked to stop, the refusal says that nothing was sent: a stopped probe ends at once.
            std::stop_source stop;
            stop.request_stop();
            const JobCancellation job(stop.get_token());
            EXPECT_EQ(peripheral.rewrite(row.key), fail(PeripheralError::cancelled));
            EXPECT_FALSE(wroteAnything());
            continue;
        }
        ASSERT_TRUE(done) << toText(done.error());
        EXPECT_EQ(propertySets(), *row.sets);
    }
}

// The hardware effect of a classic-framing device is written back under host control only when
// its record is one this program writes itself, byte for byte.
TEST_F(CorsairRewriteTest, TheHardwareEffectIsWrittenBackOnlyAsItsOwnRecord) {
    struct Row {
        const char* name;
        Bytes record;
        bool isWritten;
    };
    const std::vector<Row> rows{
        {"its own record", {0x87, 0xAB, 0x00, 0x06, 0x07}, true},
        {"a record with a trailing byte", {0x87, 0xAB, 0x00, 0x06, 0x07, 0x00}, false},
        {"an unknown type", {0x01, 0x02, 0x00, 0x06}, false},
        {"no record", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto config = CorsairPresets::classic();
        config.files[corsair_rewrite_test::hardwareEffectFile] = row.record;
        auto& peripheral = fresh(config, row.name);
        const auto before = device->files();
        device->clearRequests();
        const Status done = peripheral.rewrite(Stored::effect);
        EXPECT_EQ(device->files(), before);
        if (row.isWritten) {
            ASSERT_TRUE(done) << toText(done.error());
            EXPECT_EQ(fileStarts(), 1);
        } else {
            EXPECT_EQ(done, fail(PeripheralError::notSupported));
            EXPECT_FALSE(wroteAnything());
        }
    }
}

// The refile itself: an empty listing, a listed file that reads back empty and one that is not
// sound refuse before anything is written, and say so; a file named twice is written once;
// without an originals store nothing can be kept, so nothing is written.
TEST_F(CorsairRewriteTest, RefileRefusesBeforeWritingAndWritesEachFileOnce) {
    using Listing = CorsairPeripheral::Listing;
    const std::uint16_t properties = CorsairPresets::firstPropertiesFile;
    const auto listing = [](Listing listed) -> CorsairPeripheral::Refiling {
        return [listed](const BragiProfile&, BragiLink::Files&) -> Result<Listing> {
            return listed;
        };
    };
    struct Row {
        const char* name;
        Listing listed;
        Status expected;
        int starts;
    };
    const std::vector<Row> rows{
        {"empty listing", {}, fail(PeripheralError::notSupported), 0},
        {"a file that reads empty",
         {{properties, Kind::properties}, {0x0777, Kind::effect}},
         fail(PeripheralError::notSupported),
         0},
        {"a file not sound as its kind",
         {{properties, Kind::properties}, {CorsairPresets::firstProfileFile, Kind::effect}},
         fail(PeripheralError::notSupported),
         0},
        {"a file named twice",
         {{properties, Kind::properties}, {properties, Kind::properties}},
         ok(),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& mouse = fresh(CorsairPresets::storedStages(), row.name);
        const auto before = device->files();
        device->clearRequests();
        const UnsentRefusals refusals;
        const Status done = mouse.refile(listing(row.listed));
        EXPECT_EQ(done, row.expected);
        // Each refusal comes before any write, and says so.
        EXPECT_EQ(refusals.isRefusal(done), !row.expected);
        EXPECT_EQ(fileStarts(), row.starts);
        EXPECT_EQ(device->files(), before);
    }

    store = nullptr;
    auto& unkept = open(CorsairPresets::storedStages());
    device->clearRequests();
    EXPECT_EQ(unkept.refileProperties(), fail(PeripheralError::notSupported));
    EXPECT_FALSE(wroteAnything());
}

// The rewrites the driver refuses with nothing but reads sent say so, as a probe then has nothing
// to judge or put back: the running profile whose left click is taken (activating it again would
// be the activation the user's own switch is refused), a stored profile without an originals
// store to keep it in, and a setting that lists no file of the running profile.
TEST_F(CorsairRewriteTest, ARefusalWithNothingSentSaysSo) {
    const auto nightsword = [] {
        auto config = CorsairPresets::model(0x2B1C, true);
        config.files = CorsairFactoryFiles::files(0x2B1C, CorsairPresets::factoryProfiles,
                                                  CorsairPresets::factorySerial);
        return config;
    };
    // The running (first) profile's assignments give the left button another action.
    Config leftTaken = nightsword();
    const std::uint16_t assignments = CorsairFactoryFiles::firstProfileFile + 5;
    const BragiProfile::AssignmentFormat v1(BragiProfile::AssignmentFormat::Version::v1);
    leftTaken.files[assignments] = BragiProfile::assignments(
        leftTaken.files.at(assignments), 0,
        v1.assigning(CorsairFactoryFiles::firstProfileFile + 6,
                     InputAction::device(DeviceAction::dpiCycle), 0, std::nullopt));
    struct Row {
        const char* name;
        Config config;
        bool isKept;  // with an originals store
        Stored key;
    };
    const std::vector<Row> rows{
        {"the running profile's left click taken", leftTaken, true, Stored::activeProfile},
        {"a stored profile without an originals store", CorsairPresets::storedStages(), false,
         Stored::inputs},
        {"no file of the running profile listed", CorsairPresets::storedStages(), true,
         Stored::actuation},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store = row.isKept ? std::make_shared<OriginalFiles>(folder.root() / row.name) : nullptr;
        auto& peripheral = open(row.config);
        const auto before = device->files();
        device->clearRequests();
        {
            const UnsentRefusals refusals;
            const Status done = peripheral.rewrite(row.key);
            EXPECT_EQ(done, fail(PeripheralError::notSupported));
            EXPECT_TRUE(refusals.isRefusal(done));
        }
        // Asked to stop, the refusal is `cancelled`: a stopped probe ends at once.
        std::stop_source stop;
        stop.request_stop();
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(peripheral.rewrite(row.key), fail(PeripheralError::cancelled));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(device->files(), before);
    }
}

namespace {

// The rewrites of what the device's own buttons pick: the property each writes and the button
// that picks it.
struct PickedRow {
    const char* name;
    BragiEmulator::Config config;
    Stored key;
    std::uint16_t property;
    bool isStageButton;

    void press(BragiEmulator& emulator) const {
        if (isStageButton)
            emulator.pressStageButton();
        else
            emulator.pressProfileButton();
    }
};

std::vector<PickedRow> pickedRows() {
    return {
        {"the running profile behind the receiver", CorsairPresets::receiver(),
         Stored::activeProfile, corsair_rewrite_test::activeProfileID, false},
        {"the running stage of a profile that keeps it", CorsairPresets::storedStages(),
         Stored::pointer(PointerSetting::activeStage), 0x004F, true},
    };
}

// Which of the reports `sent` writes the property.
std::optional<std::size_t> writeOf(const std::vector<BragiEmulator::Request>& sent,
                                   std::uint16_t property) {
    const auto write = std::ranges::find_if(sent, [&](const BragiEmulator::Request& request) {
        return request.order == 0x01 && request.payload.size() >= 2 &&
               corsair_rewrite_test::littleEndianAt(request.payload, 0, 2) == property;
    });
    if (write == sent.end()) return std::nullopt;
    return static_cast<std::size_t>(write - sent.begin());
}

}  // namespace

// A profile or stage the user picks on the device while the rewrite of the running profile or
// of the profile's stage is under way stays: the rewrite writes back what it reads after the
// pick, or nothing (`stale`, a refusal that tells nothing of the setting). Between its read of
// the value and its write the device is asked its product and mode and put under host control;
// the value read before those used to be written back (the receiver back on its first profile,
// the stored profile back on its second stage), and a pick between the value's two reads was
// refused as a setting the device cannot take back (`notSupported`).
TEST_F(CorsairRewriteTest, APickOnTheDeviceDuringARewriteStays) {
    for (const PickedRow& row : pickedRows()) {
        SCOPED_TRACE(row.name);
        const std::uint8_t address = row.config.isWired ? 0 : 1;
        const auto press = [&row](BragiEmulator& emulator) { row.press(emulator); };
        // What the press alone leaves; the reports of the rewrite unpressed, and where its write
        // of the value goes.
        BragiEmulator alone(row.config);
        press(alone);
        const auto picked = alone.property(address, row.property);
        auto& plain = open(row.config);
        ASSERT_NE(picked, device->property(address, row.property));
        device->clearRequests();
        ASSERT_TRUE(plain.rewrite(row.key));
        const auto written = writeOf(device->requests(), row.property);
        ASSERT_TRUE(written.has_value());
        // Picked after each report up to the one before the write: a pick after that one lands
        // on the write itself, which no read before it can see.
        for (std::size_t at = 0; at + 1 < *written; ++at) {
            SCOPED_TRACE("picked after report " + std::to_string(at));
            auto emulator = std::make_shared<BragiEmulator>(row.config);
            emulator->setElapse([clock = clock](Seconds span) { clock->advance(span); });
            auto transport = std::make_shared<HookedBragiTransport>(emulator);
            std::size_t reports = 0;
            transport->afterWrite = [&](ByteView) {
                if (reports++ == at) press(*emulator);
            };
            CorsairPeripheral peripheral(
                transport, row.config.length, "M", !row.config.isWired, true,
                std::make_shared<OriginalFiles>(folder.root() / fmt::format("{}-{}", address, at)),
                "AB12", [clock = clock](Seconds span) { clock->advance(span); }, clock);
            const UnsentRefusals refusals;
            const Status done = peripheral.rewrite(row.key);
            EXPECT_EQ(emulator->property(address, row.property), picked);
            if (!done) {
                EXPECT_EQ(done, fail(PeripheralError::stale));
                EXPECT_TRUE(refusals.isRefusal(done));
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A profile or stage picked on the device just after the rewrite of the running one wrote it
// back: its read-back shows the pick, which the firmware cannot have made of a write of what
// ran. The rewrite fails `unverified` and notes the user's move, so that its probe learns
// nothing; picked back before the probe's next read, it was recorded `rejected`.
TEST_F(CorsairRewriteTest, APickOnTheDeviceJustAfterARewritesWriteIsTheUsersMove) {
    for (const PickedRow& row : pickedRows()) {
        SCOPED_TRACE(row.name);
        // Where the rewrite's write of the value goes, unpressed.
        auto& plain = open(row.config);
        device->clearRequests();
        ASSERT_TRUE(plain.rewrite(row.key));
        const auto written = writeOf(device->requests(), row.property);
        ASSERT_TRUE(written.has_value());

        auto emulator = std::make_shared<BragiEmulator>(row.config);
        emulator->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        auto transport = std::make_shared<HookedBragiTransport>(emulator);
        std::size_t reports = 0;
        transport->afterWrite = [&](ByteView) {
            if (reports++ == *written) row.press(*emulator);
        };
        CorsairPeripheral peripheral(
            transport, row.config.length, "M", !row.config.isWired, true,
            std::make_shared<OriginalFiles>(folder.root() / fmt::format("after-{}", row.name)),
            "AB12", [clock = clock](Seconds span) { clock->advance(span); }, clock);
        const UserMoves moves;
        EXPECT_EQ(peripheral.rewrite(row.key), fail(PeripheralError::unverified));
        EXPECT_TRUE(moves.isSeen());
    }
}

// A lights file that lists one effect file twice: the lighting rewrite writes that file once.
TEST_F(CorsairRewriteTest, ASharedEffectFileIsRewrittenOnce) {
    auto config = CorsairPresets::model(0x2B1C, true);
    const auto lightsID = static_cast<std::uint16_t>(CorsairFactoryFiles::firstProfileFile +
                                                     CorsairFactoryFiles::lightsPart);
    Bytes& lights = config.files.at(lightsID);
    ASSERT_EQ(lights.size(), 8U);  // a header and one entry
    lights[2] = 2;
    lights.insert(lights.end(), lights.begin() + 4, lights.begin() + 8);
    auto& mouse = open(config);
    const auto before = device->files();
    device->clearRequests();
    ASSERT_TRUE(mouse.rewrite(Stored::effect));
    EXPECT_EQ(fileStarts(), 2);  // the effect file, then the lights file
    EXPECT_EQ(device->files(), before);
}

// Stages, colours, the hold stage and the active stage of a stored profile: the properties file
// is written again as it is, and the active stage through the profile's own stage property.
TEST_F(CorsairRewriteTest, StoredStagesRewriteTheirPropertiesFile) {
    for (const auto setting : {PointerSetting::stageValues, PointerSetting::stageColors,
                               PointerSetting::hold, PointerSetting::activeStage}) {
        SCOPED_TRACE(std::string(toText(setting)));
        auto& mouse = fresh(CorsairPresets::storedStages(), std::string(toText(setting)));
        const auto before = device->files();
        device->clearRequests();
        ASSERT_TRUE(mouse.rewrite(Stored::pointer(setting)));
        EXPECT_EQ(device->files(), before);
        if (setting == PointerSetting::activeStage) {
            EXPECT_EQ(propertySets(), (std::vector<corsair_rewrite_test::PropertySet>{{0x004F, 1}}));
            EXPECT_EQ(fileWrites(), 0);
        } else {
            EXPECT_EQ(fileStarts(), 1);
            EXPECT_TRUE(propertySets().empty());
        }
    }
}

// The persistent set needs an active profile; the restarting set an editable polling rate.
TEST_F(CorsairRewriteTest, PersistentAndRestartingSets) {
    const std::set<Stored> kept{Stored::pointer(PointerSetting::stageValues),
                                Stored::pointer(PointerSetting::stageColors),
                                Stored::pointer(PointerSetting::hold),
                                Stored::effect,
                                Stored::inputs,
                                Stored::actuation,
                                Stored::rapidTrigger,
                                Stored::continuousRapidTrigger};
    auto& profiled = open(CorsairPresets::liveStages());
    EXPECT_EQ(profiled.persistent(), kept);
    EXPECT_EQ(profiled.restarting(), std::set<Stored>{Stored::rate});

    auto plain = CorsairPresets::liveStages();
    plain.peripheral.erase(corsair_rewrite_test::activeProfileID);
    plain.peripheral.erase(corsair_rewrite_test::pollingRateID);
    auto& unprofiled = open(plain);
    EXPECT_EQ(unprofiled.persistent(), std::set<Stored>{});
    EXPECT_EQ(unprofiled.restarting(), std::set<Stored>{});

    // Under another host's control the rate is shown but cannot be edited.
    auto& held = open(CorsairPresets::liveStages());
    device->setFaults(Faults{.otherHost = true});
    EXPECT_EQ(held.restarting(), std::set<Stored>{});
}

// A refile of the effect, inputs and actuation listings through the shared power-cut sweep: it
// writes back what the device holds, and every cut, half-written files included, ends with the
// files as they were, on a unit with a serial and on one whose serial is filler.
TEST_F(CorsairRewriteTest, EveryPowerCutOfARefileIsRecovered) {
    // The analog keyboard with 25 adjustable keys: its actuation and release files take two
    // reports each.
    const Config longTravel = [] {
        auto config = CorsairPresets::clipper();
        const auto travelFile = [](std::uint8_t tenths) {
            Bytes file{0x30, 0x00, 25};
            for (std::uint8_t key = 0x10; key < 0x10 + 25; ++key)
                file.insert(file.end(), {key, 0x01, tenths});
            return file;
        };
        config.files[CorsairPresets::actuationFile] = travelFile(0x14);
        config.files[CorsairPresets::releaseFile] = travelFile(0x13);
        return config;
    }();
    struct Refiled {
        const char* name;
        Config config;
        Stored key;
    };
    const std::vector<Refiled> refiles{
        {"effect", CorsairPresets::model(0x2B1C, true), Stored::effect},
        {"inputs", CorsairPresets::model(0x2B1C, true), Stored::inputs},
        {"actuation", longTravel, Stored::actuation},
    };
    // A file longer than one report is empty from the first of its reports until the last came.
    for (const Refiled& refiled : refiles)
        for (const bool isShared : {false, true})
            testing::sweepCuts(CorsairCut{
                .name = fmt::format("refile of {}", refiled.name),
                .config = [config = refiled.config] { return config; },
                .edit = [key = refiled.key](
                            CorsairPeripheral& peripheral) { return peripheral.rewrite(key); },
                .keepsMemory = true}
                                   .row(isShared, folder.root()));
}

// A journal that does not decode reads as unreadable; recovering it fails damaged without a
// write, and setting it aside clears the way.
TEST_F(CorsairRewriteTest, AnUnreadableJournalIsNotRecovered) {
    auto& mouse = open(CorsairPresets::storedStages());
    const auto before = device->files();
    UnitOriginals originals = unit(0x2B1C);
    ASSERT_TRUE(originals.setJournal(Bytes{0xFF, 0x00, 0x13}, "journal"));
    auto state = mouse.journalState();
    ASSERT_TRUE(state);
    EXPECT_TRUE(std::holds_alternative<Journal::Unreadable>(*state));
    device->clearRequests();
    EXPECT_EQ(mouse.recoverJournal(), fail(PeripheralError::damaged));
    EXPECT_FALSE(wroteAnything());
    EXPECT_EQ(device->files(), before);
    // A refile cannot start while a journal is pending or unreadable.
    EXPECT_EQ(mouse.refileProperties(), fail(PeripheralError::damaged));
    EXPECT_FALSE(wroteAnything());
    ASSERT_TRUE(mouse.setJournalAside());
    EXPECT_TRUE(std::holds_alternative<Journal::None>(*mouse.journalState()));
    EXPECT_TRUE(mouse.refileProperties());
    EXPECT_EQ(device->files(), before);
}

}  // namespace cobaltine::corsair
