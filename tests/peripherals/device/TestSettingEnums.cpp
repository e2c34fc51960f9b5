/*
 * Tests that setting enums turn into texts and back, and that allCases lists their values in
 * declaration order.
 */
#include <gtest/gtest.h>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/SensorSetting.h"

using namespace cobaltine;

TEST(SettingEnums, TextsRoundTripInDeclarationOrder) {
    EXPECT_EQ(toText(Connection::bluetooth), "bluetooth");
    EXPECT_EQ(fromText<PowerSetting>("powerOff"), PowerSetting::powerOff);
    // The first and last values pin the order, and the size below has to be raised when an
    // indicator mode is added.
    EXPECT_EQ(allCases<SensorSetting>().front(), SensorSetting::angleSnapping);
    EXPECT_EQ(allCases<AudioSetting>().back(), AudioSetting::sidetone);
    EXPECT_EQ(allCases<IndicatorMode>().size(), 5u);
    EXPECT_EQ(fromText<LiftOffState::Height>("veryLow"), LiftOffState::Height::veryLow);
    // Raw values are exact: letter case matters, unknown texts give none.
    EXPECT_FALSE(fromText<LiftOffState::Height>("VeryLow").has_value());
    EXPECT_FALSE(fromText<Connection>("usb").has_value());
    EXPECT_EQ(toText(Adjustable::Unit::milliseconds), "milliseconds");
}
