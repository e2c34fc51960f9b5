/*
 * Checks that the ready-made emulator configs and their factory files are read by the peripheral
 * class as the devices they stand for. Each test takes a config, sometimes alters it, and passes
 * it to presetPeripheral, which sets the receiver and model flags from the config's product
 * number. The answers are then compared with the model table, with the bytes in the config, or
 * with fixed values. Two tests loop over the model table, so a model added there also needs a
 * preset and factory files that pass here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/BragiEffect.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

namespace {

// A device object over the preset as the catalogue's factory would build it.
std::unique_ptr<CorsairPeripheral> presetPeripheral(BragiEmulator::Config config,
                                                    const std::shared_ptr<FakeClock>& clock) {
    // Taken before config is moved into the emulator, since the receiver and model lookups below
    // still need it.
    const int product = config.productID;
    auto device = std::make_shared<BragiEmulator>(std::move(config));
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    // No store for originals is passed, and the message length is fixed at 64. The emulator is
    // owned through the peripheral from here on, so tests that need its contents read them from
    // their own copy of the config.
    return std::make_unique<CorsairPeripheral>(
        device, 64, "CORSAIR Device", CorsairPeripheral::receivers().contains(product),
        CorsairPeripheral::models().contains(product), nullptr, "SERIAL1",
        [clock](Seconds span) { clock->advance(span); }, clock);
}

}  // namespace

TEST(CorsairPresets, EveryModelIdentifiesOnItsCableAndBehindTheReceiver) {
    auto clock = std::make_shared<FakeClock>();
    for (const auto& [product, model] : CorsairPeripheral::models()) {
        // Cable and receiver must give the same name, kind, firmware and product. What may differ
        // is the connection and the battery flag, which is true on the cable.
        for (const bool isWired : {true, false}) {
            SCOPED_TRACE(model.name.value + (isWired ? " wired" : " wireless"));
            auto peripheral = presetPeripheral(CorsairPresets::model(product, isWired), clock);
            auto identity = peripheral->identify();
            ASSERT_TRUE(identity.has_value()) << toText(identity.error());
            EXPECT_EQ(identity->name, model.name.value);
            EXPECT_EQ(identity->kind, model.kind);
            EXPECT_EQ(identity->connection, isWired ? Connection::wired : Connection::wireless);
            EXPECT_EQ(identity->firmware, "1.2.57");
            EXPECT_EQ(identity->product, (ProductID{0x1B1C, product}));
            auto battery = peripheral->battery();
            ASSERT_TRUE(battery.has_value());
            EXPECT_EQ(*battery, (BatteryStatus{82, isWired}));
            auto lock = peripheral->switchState();
            ASSERT_TRUE(lock.has_value());
            // Mice have no lock switches to report, so their state is empty but still a success.
            // Every other kind in the table must report at least one.
            EXPECT_EQ(lock->isEmpty(), model.kind == PeripheralKind::mouse);
        }
    }
}

TEST(CorsairPresets, TheReceiverCarriesTheNightswordWithItsBattery) {
    auto clock = std::make_shared<FakeClock>();
    auto config = CorsairPresets::receiver();
    // The config's product number is the receiver's, which makes presetPeripheral set the receiver
    // flag. The name below comes from the mouse behind it.
    EXPECT_EQ(config.productID, 0x2B00);
    auto peripheral = presetPeripheral(config, clock);
    EXPECT_TRUE(peripheral->isReceiver());
    auto identity = peripheral->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "NIGHTSWORD v2 WIRELESS");
    auto battery = peripheral->battery();
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(*battery, (BatteryStatus{82, false}));
}

TEST(CorsairPresets, TheClassicPresetKeepsItsIdleTimeToItself) {
    auto clock = std::make_shared<FakeClock>();
    auto peripheral = presetPeripheral(CorsairPresets::classic(), clock);
    auto state = peripheral->powerState();
    ASSERT_TRUE(state.has_value()) << toText(state.error());
    ASSERT_TRUE(state->settings.contains(PowerSetting::idle));
    EXPECT_EQ(state->settings.at(PowerSetting::idle).value, 600);
    EXPECT_EQ(state->active.at(PowerSetting::idle), true);
    // A write forgets the kept values: the next state reads them again under host control.
    ASSERT_TRUE(peripheral->setPower(PowerSetting::idle, 300).has_value());
    auto after = peripheral->powerState();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->settings.at(PowerSetting::idle).value, 300);
}

TEST(CorsairPresets, FactoryFilesAreSoundAndLoad) {
    auto clock = std::make_shared<FakeClock>();
    using Kind = BragiProfile::Kind;
    for (const auto& [product, model] : CorsairPeripheral::models()) {
        SCOPED_TRACE(model.name.value);
        const auto config = CorsairPresets::model(product, true);
        const auto& files = config.files;
        // Reads straight from the config's map, with no link involved. A number without a file
        // gives empty bytes, not an error, so uses has to cope with empty content.
        const BragiProfile::Read read = [&files](std::uint16_t id) -> Result<Bytes> {
            const auto found = files.find(id);
            return found == files.end() ? Bytes{} : found->second;
        };
        // Every file passes its content check, and the driver understands the whole set.
        EXPECT_TRUE(BragiProfile::isSound(files.at(BragiProfile::listFile), Kind::list));
        const auto uses = BragiProfile::uses(read);
        ASSERT_TRUE(uses.has_value()) << toText(uses.error());
        // 0x2B31 is the one model here whose profiles have travel files, three each, and whose
        // stored profile gives actuation and trigger values.
        const bool isAnalog = product == 0x2B31;
        for (const std::uint16_t profile : BragiProfile::profileFiles(files.at(0x000F))) {
            using namespace CorsairFactoryFiles;
            // A profile's parts sit at fixed offsets from the profile's own file number. The sum
            // is computed as int, hence the cast back to 16 bits. A part that is absent makes at
            // throw, which fails the test.
            const auto part = [&](std::uint16_t offset) {
                return files.at(static_cast<std::uint16_t>(profile + offset));
            };
            EXPECT_TRUE(BragiProfile::isSound(files.at(profile), Kind::profile));
            EXPECT_TRUE(BragiProfile::isSound(part(propertiesPart), Kind::properties));
            EXPECT_TRUE(BragiProfile::isSound(part(lightsPart), Kind::lights));
            EXPECT_TRUE(BragiProfile::isSound(part(effectPart), Kind::effect));
            EXPECT_TRUE(BragiProfile::isSound(part(keysPart), Kind::keys));
            EXPECT_TRUE(BragiProfile::isSound(part(assignmentsPart), Kind::assignments));
            EXPECT_TRUE(BragiProfile::isSound(part(actionPart), Kind::action));
            EXPECT_EQ(BragiProfile::partsOf(files.at(profile)).travel().size(),
                      isAnalog ? 3U : 0U);
        }

        auto peripheral = presetPeripheral(config, clock);
        // The same files are now read through the emulated link, so this covers the transfer as
        // well as the parsing.
        auto stored = peripheral->storedProfile();
        ASSERT_TRUE(stored.has_value()) << toText(stored.error());
        ASSERT_TRUE(stored->has_value());
        const BragiProfile& profile = **stored;
        EXPECT_EQ(profile.files.size(), static_cast<std::size_t>(CorsairPresets::factoryProfiles));
        EXPECT_EQ(profile.serial.known, CorsairPresets::serialOf(product));
        ASSERT_TRUE(profile.stages().has_value());
        EXPECT_EQ(profile.properties.at(0x2F), 0x00FF0000U);  // the first stage's colour
        ASSERT_EQ(profile.lights.size(), 1U);
        EXPECT_EQ(profile.lights[0].leds, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(profile.inputs.keysFile.has_value());
        ASSERT_TRUE(profile.inputs.assignmentsFile.has_value());
        EXPECT_TRUE(profile.inputs.actions.contains(CorsairFactoryFiles::assignedSlot));
        // The version is taken from the assignments file itself and must match what the model
        // table says the device accepts. A model without remaps is expected to use v1.
        const auto format =
            BragiProfile::AssignmentFormat::of(files.at(*profile.inputs.assignmentsFile));
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->version(), model.remaps ? model.remaps->value.version()
                                                  : BragiProfile::AssignmentFormat::Version::v1);
        EXPECT_EQ(profile.actuation().has_value(), isAnalog);
        EXPECT_EQ(profile.trigger().has_value(), isAnalog);
    }
}

// A NIGHTSWORD whose first profile stores its stage mask as 0 shows all five stages and its hold
// stage; one whose first profile's lights name two factory effect files shows both.
TEST(CorsairPresets, TheMaskZeroAndSplitLightsPresets) {
    auto clock = std::make_shared<FakeClock>();
    auto stages = presetPeripheral(CorsairPresets::maskZeroStages(true), clock);
    auto settings = stages->pointerSettings();
    ASSERT_TRUE(settings.has_value()) << toText(settings.error());
    ASSERT_TRUE(settings->stages.has_value());
    // A mask of 0 must not be taken as "no stages enabled". The hold stage is reported apart from
    // the list, so the count is five and not six.
    EXPECT_EQ(settings->stages->stages.size(), 5U);
    EXPECT_EQ(settings->stages->activeID, 1);
    EXPECT_EQ(settings->dpi, 400);
    EXPECT_EQ(settings->hold, (HoldStage{200, false, RGB{0xFF, 0xFF, 0xFF}}));

    auto lit = presetPeripheral(CorsairPresets::splitLights(false), clock);
    auto stored = lit->storedProfile();
    ASSERT_TRUE(stored.has_value()) << toText(stored.error());
    ASSERT_TRUE(stored->has_value());
    const auto& lights = (*stored)->lights;
    // The three LEDs that share one entry in the plain factory profile are divided here: 0 and 1
    // belong to file 0x0103 and 2 to file 0x0108. Each entry must keep its own file number, or a
    // change to one effect would land in the other.
    ASSERT_EQ(lights.size(), 2U);
    EXPECT_EQ(lights[0].file, 0x0103);
    EXPECT_EQ(lights[0].leds, (std::vector<int>{0, 1}));
    EXPECT_EQ(lights[1].file, 0x0108);
    EXPECT_EQ(lights[1].leds, (std::vector<int>{2}));
}

TEST(CorsairPresets, AKeyboardOutsideTheTableIsKnownByItsTravelFiles) {
    auto clock = std::make_shared<FakeClock>();
    auto config = CorsairPresets::model(0x2B1C, true);
    // Only the product the device answers with is changed. The config's productID stays 0x2B1C, so
    // the peripheral is still built with the model flag, and identify has to go by the answer.
    config.peripheral[0x0012] = 0x2B99;
    config.peripheral.erase(0x0020);  // no DPI
    for (const bool hasTravel : {true, false}) {
        SCOPED_TRACE(hasTravel);
        // The files of 0x2B31 include travel files and those of 0x2B1C do not. With DPI gone, they
        // are what decides between keyboard and unknown.
        config.files = CorsairFactoryFiles::files(hasTravel ? 0x2B31 : 0x2B1C, 1, "S");
        auto identity = presetPeripheral(config, clock)->identify();
        ASSERT_TRUE(identity.has_value()) << toText(identity.error());
        EXPECT_EQ(identity->kind, hasTravel ? PeripheralKind::keyboard : PeripheralKind::unknown);
    }
}

TEST(CorsairPresets, TheClassicPresetOpensItsEffectFileOnlyUnderHostControl) {
    auto clock = std::make_shared<FakeClock>();
    auto config = CorsairPresets::classic();
    const Bytes effect = config.files.at(0x6D60);
    // Decoded from the config's bytes first, so a mismatch further down points to the reading and
    // not to the preset.
    const auto shown = BragiEffect::effect(effect);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->kind, LightEffect::Kind::breathing);
    auto peripheral = presetPeripheral(config, clock);
    // Outside host mode the file store refuses.
    EXPECT_EQ(peripheral->link().contents(0x6D60), fail(PeripheralError::failure));
    // Kept reads the same file under host control, so it must return exactly the bytes that the
    // direct read was refused.
    auto kept = peripheral->kept();
    ASSERT_TRUE(kept.has_value()) << toText(kept.error());
    ASSERT_TRUE(kept->has_value());
    EXPECT_EQ((*kept)->effect, effect);
    EXPECT_EQ((*kept)->values.size(), 2U);
}

}  // namespace cobaltine::corsair
