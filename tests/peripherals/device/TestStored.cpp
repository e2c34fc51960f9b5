#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "peripherals/device/Stored.h"

using namespace cobaltine;

// Tests the keys under which settings are stored: their names, the parsing of names, their order,
// and their hashing. A key is a case, in some cases with an enum value as its payload, and the
// name joins both with a dot. Equality, order and hash have to take in the case as well as the
// payload, or keys of different settings would collide.
TEST(Stored, NamesAreUniqueAndParseBack) {
    const auto& all = Stored::all();
    // 6 pointer + 3 power + 2 switch + 3 active + 5 sensor + 4 switches + 3 wheel + 11 plain
    // + 4 audio + deviceName.
    EXPECT_EQ(all.size(), 42u);
    std::set<std::string> names;
    // insert() reports false for a name already in the set, which catches two keys sharing one
    // name.
    for (const Stored& key : all) {
        EXPECT_TRUE(names.insert(key.name()).second) << key.name();
        EXPECT_EQ(Stored::fromName(key.name()), key) << key.name();
    }
}

TEST(Stored, NamesAsStoredOnDisk) {
    // The names are spelled out because the round trip above would still pass if a name changed in
    // writing and parsing alike.
    const std::vector<std::pair<Stored, std::string>> cases{
        {Stored::pointer(PointerSetting::stageValues), "pointer.stageValues"},
        {Stored::power(PowerSetting::idle), "power.idle"},
        {Stored::powerActive(PowerSetting::idle), "powerActive.idle"},
        {Stored::powerSwitch(PowerSwitch::motionSaving), "powerSwitch.motionSaving"},
        {Stored::sensor(SensorSetting::rippleControl), "sensor.rippleControl"},
        {Stored::switches(SwitchSetting::winLock), "switches.winLock"},
        {Stored::wheel(WheelSetting::smartReel), "wheel.smartReel"},
        {Stored::audio(AudioSetting::sidetone), "audio.sidetone"},
        {Stored::rate, "rate"},
        {Stored::continuousRapidTrigger, "continuousRapidTrigger"},
        {Stored::deviceName, "deviceName"},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(key.name(), name);
}

TEST(Stored, UnknownOrMiscasedNamesParseToNothing) {
    // Covers a missing payload with and without the dot, wrong letter case, and an extra part
    // after a valid name.
    for (const char* text : {"", "power.", "power.Idle", "Rate", "pointer.dpi.x", "audio", "power"})
        EXPECT_FALSE(Stored::fromName(text).has_value()) << text;
}

TEST(Stored, DeclarationOrderAndPositions) {
    // Positions count cases from 0, not keys: deviceName is at 19, while the full list holds 42
    // keys, as the payloads of a case share its position.
    EXPECT_EQ(Stored::rate.position(), 7u);
    EXPECT_EQ(Stored::audio(AudioSetting::sidetone).position(), 18u);
    EXPECT_EQ(Stored::deviceName.position(), 19u);
    // The list is in declaration order: cases, then payload cases.
    const auto& all = Stored::all();
    // is_sorted accepts equal neighbours, so this checks the order alone; the first test checks
    // uniqueness of the names.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(all.front(), Stored::pointer(PointerSetting::dpi));
    EXPECT_EQ(all.back(), Stored::deviceName);
    EXPECT_LT(Stored::indicators, Stored::audio(AudioSetting::noiseCancelling));
}

TEST(Stored, EqualityAndHashingSeparateCasesWithTheSamePayload) {
    EXPECT_NE(Stored::power(PowerSetting::idle), Stored::powerActive(PowerSetting::idle));
    // The set would come out smaller than the list if two keys compared equal.
    std::unordered_set<Stored> set(Stored::all().begin(), Stored::all().end());
    EXPECT_EQ(set.size(), Stored::all().size());
    EXPECT_EQ(Stored::power(PowerSetting::lowBattery).setting<PowerSetting>(),
              PowerSetting::lowBattery);
    // Asking for a payload on a key that carries none gives an empty optional.
    EXPECT_FALSE(Stored::rate.setting<PowerSetting>().has_value());
}
