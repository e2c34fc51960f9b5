#include <gtest/gtest.h>

#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/CorsairPresets.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

namespace {

// A device object over the preset as the catalogue's factory would build it.
std::unique_ptr<CorsairPeripheral> presetPeripheral(BragiEmulator::Config config,
                                                    const std::shared_ptr<FakeClock>& clock) {
    const int product = config.productID;
    auto device = std::make_shared<BragiEmulator>(std::move(config));
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    return std::make_unique<CorsairPeripheral>(
        device, 64, "CORSAIR Device", CorsairPeripheral::receivers().contains(product),
        CorsairPeripheral::models().contains(product), nullptr, "SERIAL1",
        [clock](Seconds span) { clock->advance(span); }, clock);
}

}  // namespace

TEST(CorsairPresets, EveryModelIdentifiesOnItsCableAndBehindTheReceiver) {
    auto clock = std::make_shared<FakeClock>();
    for (const auto& [product, model] : CorsairPeripheral::models()) {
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
            EXPECT_EQ(lock->isEmpty(), model.kind == PeripheralKind::mouse);
        }
    }
}

TEST(CorsairPresets, TheReceiverCarriesTheNightswordWithItsBattery) {
    auto clock = std::make_shared<FakeClock>();
    auto config = CorsairPresets::receiver();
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

}  // namespace cobaltine::corsair
