#include <gtest/gtest.h>

#include "razer_protocol/BluetoothCommand.h"
#include "razer_protocol/BluetoothPayload.h"

using namespace cobaltine;
using namespace cobaltine::razer;

TEST(BluetoothCommand, Catalogue) {
    using Key = BluetoothCommand::Key;
    const std::pair<BluetoothCommand, Key> reads[] = {
        {BluetoothCommand::isCharging(), {0x05, 0x85, 0x00, 0x01}},
        {BluetoothCommand::stages(), {0x0B, 0x84, 0x01, 0x00}},
        {BluetoothCommand::zones(), {0x10, 0x80, 0x00, 0x01}},
        {BluetoothCommand::idleSeconds(), {0x05, 0x84, 0x00, 0x00}},
        {BluetoothCommand::dpi(), {0x0B, 0x81, 0x01, 0x00}},
        {BluetoothCommand::buttonSlots(), {0x08, 0x80, 0x01, 0x00}},
        {BluetoothCommand::brightness(LightingZone::wheel), {0x10, 0x85, 0x01, 0x01}},
        {BluetoothCommand::effect(LightingZone::logo), {0x10, 0x83, 0x00, 0x04}},
    };
    for (const auto& [command, key] : reads) {
        EXPECT_EQ(command.key, key);
        EXPECT_TRUE(command.payload.empty());
        EXPECT_TRUE(command.isRead());
    }
    EXPECT_EQ(BluetoothCommand::setBrightness(0x80, LightingZone{0x03}),
              BluetoothCommand({0x10, 0x05, 0x01, 0x03}, {0x80}));

    const Bytes previous{0x20, 0x03, 0x20, 0x03, 0xAB, 0xCD};
    EXPECT_EQ(BluetoothCommand::setDPI(1600, 3200, previous),
              BluetoothCommand({0x0B, 0x01, 0x01, 0x00}, {0x40, 0x06, 0x80, 0x0C, 0xAB, 0xCD}));
    EXPECT_EQ(BluetoothCommand::setDPI(1600, 3200, Bytes(5, 0)), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setDPI(65536, 3200, previous), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setDPI(800, -1, previous), std::nullopt);

    EXPECT_EQ(BluetoothCommand::setIdleSeconds(300),
              BluetoothCommand({0x05, 0x04, 0x00, 0x00}, {0x2C, 0x01}));
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(65535)->payload, (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(65536), std::nullopt);
    EXPECT_EQ(BluetoothCommand::setIdleSeconds(-1), std::nullopt);
}

TEST(BluetoothPayload, SimplePayloads) {
    using BluetoothPayload::DPI;
    EXPECT_EQ(BluetoothPayload::dpi(Bytes{0x20, 0x03, 0x40, 0x06, 0xFF, 0xFF}), (DPI{800, 1600}));
    EXPECT_EQ(BluetoothPayload::dpi(Bytes{0x20, 0x03, 0x40, 0x06, 0xFF}), std::nullopt);
    EXPECT_EQ(BluetoothPayload::dpi(Bytes(7, 0)), std::nullopt);
    EXPECT_EQ(BluetoothPayload::idleSeconds(Bytes{0x84, 0x03}), 900);
    EXPECT_EQ(BluetoothPayload::idleSeconds(Bytes{0x84}), std::nullopt);
    EXPECT_EQ(BluetoothPayload::zones(Bytes{0x04, 0x01, 0x04}),
              (std::vector{LightingZone::logo, LightingZone::wheel, LightingZone::logo}));
    EXPECT_TRUE(BluetoothPayload::zones(Bytes{}).empty());
}

TEST(LightingZone, Texts) {
    EXPECT_EQ(LightingZone{0x03}.description(), "3");
    EXPECT_EQ(LightingZone{0x11}.description(), "left");
    EXPECT_EQ(LightingZone::general.description(), "general");
    EXPECT_EQ(LightingZone::allCases.size(), 7u);
    EXPECT_EQ(LightingZone::allCases[4], LightingZone{0x0A});
}
