#include <gtest/gtest.h>

#include "CorsairDeviceFixture.h"
#include "corsair_device/files/CorsairKeyboards.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

class CorsairKeyboardPresetsTest : public CorsairDeviceFixture {};

// A keyboard has no sensor: it refuses what only a mouse answers (lift-off, the stages, the
// current DPI, motion sync), so it offers no pointer settings.
TEST_F(CorsairKeyboardPresetsTest, KeyboardsRefuseThePointerProperties) {
    using Bragi::Property;
    const std::vector<Property> pointer{
        Property::liftOff,     Property::firstStage,  Property::secondStage,
        Property::thirdStage,  Property::fourthStage, Property::fifthStage,
        Property::activeStage, Property::enabledStages, Property::dpi,
        Property::motionSync};
    for (const auto& config : {CorsairPresets::clipperKeyboard(), CorsairPresets::k65Plus(true),
                               CorsairPresets::k65Plus(false)}) {
        auto& peripheral = open(config);
        SCOPED_TRACE(config.peripheral.at(0x0012));
        for (const Property property : pointer) {
            SCOPED_TRACE(static_cast<int>(property));
            EXPECT_EQ(peripheral.link().number(property, Bragi::Target::peripheral, 4),
                      Result<std::optional<std::uint64_t>>{std::nullopt});
        }
        auto settings = peripheral.pointerSettings();
        ASSERT_TRUE(settings) << toText(settings.error());
        EXPECT_TRUE(settings->isEmpty());
    }
}

// The K65 PLUS names no assignments file: it identifies as the keyboard it is, speaks the classic
// framing, and hands its UK drawing to the software remapping instead of offering a layout.
TEST_F(CorsairKeyboardPresetsTest, TheK65PlusIdentifiesAndIsRemappedInSoftware) {
    for (const bool isWired : {true, false}) {
        SCOPED_TRACE(isWired ? "wired" : "wireless");
        auto& peripheral = open(CorsairPresets::k65Plus(isWired));
        auto identity = peripheral.identify();
        ASSERT_TRUE(identity) << toText(identity.error());
        EXPECT_EQ(identity->name, "K65 PLUS WIRELESS");
        EXPECT_EQ(identity->kind, PeripheralKind::keyboard);
        EXPECT_EQ(identity->connection, isWired ? Connection::wired : Connection::wireless);
        EXPECT_EQ(identity->product, (ProductID{0x1B1C, 0x2B11}));
        EXPECT_EQ(peripheral.link().framing(), Bragi::Framing::classic);

        auto keys = peripheral.softwareKeys();
        ASSERT_TRUE(keys);
        EXPECT_EQ(*keys, CorsairKeyboards::k65PlusUK());
        auto iso = peripheral.declaredISO();
        ASSERT_TRUE(iso);
        EXPECT_EQ(*iso, std::optional(true));
        auto layout = peripheral.inputLayout();
        ASSERT_TRUE(layout);
        EXPECT_FALSE(*layout);
        // Every key of the drawing is present in the active profile.
        auto stored = peripheral.storedProfile();
        ASSERT_TRUE(stored);
        ASSERT_TRUE(*stored);
        const auto& codes = (*stored)->inputs.codes;
        for (const int slot : CorsairKeyboards::k65PlusUK().slots())
            EXPECT_TRUE(std::ranges::find(codes, slot) != codes.end()) << slot;
        EXPECT_FALSE((*stored)->inputs.assignmentsFile);
    }
}

TEST_F(CorsairKeyboardPresetsTest, TheClipperKeyboardOffersEveryDrawnKeyWithLightingAndTravel) {
    auto& peripheral = open(CorsairPresets::clipperKeyboard());
    auto layout = peripheral.inputLayout();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(*layout);
    EXPECT_EQ((*layout)->slots(), CorsairKeyboards::clipperMini60ISO().slots());
    EXPECT_FALSE((*layout)->choices().empty());
    auto lighting = peripheral.lightingState();
    ASSERT_TRUE(lighting);
    EXPECT_EQ(lighting->profile, 1);
    EXPECT_FALSE(lighting->zones.empty());
    auto travel = peripheral.analogKeysState();
    ASSERT_TRUE(travel);
    EXPECT_TRUE(*travel);
}

}  // namespace cobaltine::corsair
