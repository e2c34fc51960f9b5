/*
 * Checks the Bluetooth rules that work on plain values: when a service survey is finished, how
 * UUIDs are shortened, how a sighted device is classed, how peripherals are paired with HIDs by
 * name, and how long to wait before a retry. Most of them are functions compared with a table of
 * inputs and results. The survey keeps state instead: failures, services and step flags build up
 * over calls, so its tests depend on the order of those calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "peripherals/contract/BluetoothAnnouncement.h"
#include "peripherals/contract/BluetoothJoin.h"
#include "peripherals/contract/BluetoothRetry.h"
#include "peripherals/contract/BluetoothSighting.h"
#include "peripherals/contract/BluetoothSurvey.h"
#include "peripherals/contract/BluetoothUUID.h"

namespace cobaltine {
namespace {

// Service AAAA is what makes isReady wait for a link; a default profile has no such service and
// skips that step.
BluetoothProfile vendorServiceProfile() {
    BluetoothProfile profile;
    profile.service = BluetoothService{.service = "AAAA", .write = "AAAB", .notify = "AAAC"};
    return profile;
}

TEST(BluetoothSurveyRules, RepeatsTwoFailedDiscoveriesThenTakesWhatIsListed) {
    BluetoothSurvey survey;
    // The second argument marks the discovery as failed. Two failures return false and leave
    // services unset, even when a list came along; the third call takes the list as it is.
    EXPECT_FALSE(survey.discovered(std::vector<std::string>{"180f"}, true));
    EXPECT_FALSE(survey.discovered(std::nullopt, true));
    EXPECT_EQ(survey.failures, 2);
    EXPECT_FALSE(survey.services);
    EXPECT_TRUE(survey.discovered(std::vector<std::string>{"180f"}, true));
    EXPECT_EQ(survey.services, (std::set<std::string>{"180F"}));
    EXPECT_TRUE(survey.offers("180f"));
    EXPECT_FALSE(survey.offers(std::nullopt));

    BluetoothSurvey nothing;
    // With both repeats used up, a failure without a list is stored as an empty set, not left
    // unset. That makes the survey ready, because no offered service is left to wait for.
    nothing.failures = 2;
    EXPECT_TRUE(nothing.discovered(std::nullopt, true));
    EXPECT_EQ(nothing.services, std::set<std::string>{});
    EXPECT_TRUE(nothing.isReady(vendorServiceProfile()));
}

TEST(BluetoothSurveyRules, ReadyOnceEveryOfferedStepEnded) {
    const BluetoothProfile vendor = vendorServiceProfile();
    const BluetoothProfile plain;
    const auto offering = [](std::vector<std::string> services) {
        BluetoothSurvey survey;
        (void)survey.discovered(services, false);
        return survey;
    };
    // Before a discovery has been taken the survey is not ready, even for a profile that wants
    // nothing.
    EXPECT_FALSE(BluetoothSurvey().isReady(plain));
    EXPECT_TRUE(offering({"1812"}).isReady(vendor));

    // Offering 180F opens a battery step, and being marked silent ends it just as well as a
    // reading would.
    BluetoothSurvey battery = offering({"180F"});
    EXPECT_FALSE(battery.isReady(plain));
    battery.isBatterySilent = true;
    EXPECT_TRUE(battery.isReady(plain));

    // Two steps are open here: aaaa waits for the link and 180A for the identity. Ending the link
    // alone is not enough.
    BluetoothSurvey linked = offering({"aaaa", "180A"});
    EXPECT_TRUE(offering({"aaaa"}).isReady(plain));  // no vendor service: never waited for
    EXPECT_FALSE(linked.isReady(vendor));
    linked.isLinkSilent = true;
    EXPECT_FALSE(linked.isReady(vendor));
    linked.isIdentified = true;
    EXPECT_TRUE(linked.isReady(vendor));
}

TEST(BluetoothUUIDText, ShortensValuesOfTheBaseUUID) {
    // The tail of the base UUID is cut off in either letter case. Leading zeros go too when the
    // value fits four digits, so 0000180f gives 180F while 1234ABCD keeps eight. The last two rows
    // are only upper-cased.
    const struct {
        std::string uuid;
        std::string text;
    } cases[] = {
        {"0000180f-0000-1000-8000-00805f9b34fb", "180F"},
        {"1234ABCD-0000-1000-8000-00805F9B34FB", "1234ABCD"},
        {"52401523-f97c-7f90-0e7f-6c6f4e36db1c", "52401523-F97C-7F90-0E7F-6C6F4E36DB1C"},
        {"2a19", "2A19"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluetoothUUID::text(c.uuid), c.text) << c.uuid;
    EXPECT_TRUE(BluetoothUUID::same("180f", "0000180F-0000-1000-8000-00805F9B34FB"));
}

TEST(BluetoothSightingRules, ClassifiesByCompletenessKindAndProfile) {
    // The first three rows each lack one thing, a name, a vendor id or usages, and that alone
    // makes a sighting incomplete. A complete one is admitted only with both a kind and an
    // admitting profile; otherwise it is foreign.
    const struct {
        std::string name;
        int vendorID;
        bool hasUsages, hasKind, isAdmitted;
        BluetoothSighting expected;
    } cases[] = {
        {"", 0x1532, true, true, true, BluetoothSighting::incomplete},
        {"M", 0, true, true, true, BluetoothSighting::incomplete},
        {"M", 0x1532, false, true, true, BluetoothSighting::incomplete},
        {"M", 0x1532, true, true, false, BluetoothSighting::foreign},
        {"M", 0x1532, true, false, true, BluetoothSighting::foreign},
        {"M", 0x1532, true, true, true, BluetoothSighting::admitted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(c.name, c.vendorID, c.hasUsages, c.hasKind, c.isAdmitted), c.expected)
            << c.name << " " << c.vendorID << c.hasUsages << c.hasKind << c.isAdmitted;
    EXPECT_EQ(decide(true, false), BluetoothAnnouncement::joined);
    EXPECT_EQ(decide(false, true), BluetoothAnnouncement::alone);
    EXPECT_EQ(decide(false, false), BluetoothAnnouncement::waiting);
}

TEST(BluetoothJoinRules, KeysStripOneBrandAndKeepLettersAndNumbers) {
    // One leading brand is stripped, in any letter case, and only as a whole word: RazerBasilisk
    // keeps its brand, and "Logitech Razer M" loses just Logitech. Lower-casing reaches beyond
    // ASCII, so Ä becomes ä. Spaces and dashes drop out, which leaves an empty key for a name made
    // of nothing else.
    const struct {
        std::string name;
        std::vector<std::string> brands;
        std::string key;
    } cases[] = {
        {"  Razer Basilisk V3 Pro", {"Razer"}, "basiliskv3pro"},
        {"  Razer Basilisk V3 Pro", {"razer"}, "basiliskv3pro"},
        {"RazerBasilisk", {"Razer"}, "razerbasilisk"},
        {"Logitech Razer M", {"Razer", "Logitech"}, "razerm"},
        {"ÄRGER Maus-3", {}, "ärgermaus3"},
        {"  --  ", {"Razer"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluetoothJoin::key(c.name, c.brands), c.key) << c.name;
}

TEST(BluetoothJoinRules, ThreePassesJoinOnlyUnambiguousNames) {
    using Names = std::vector<std::optional<std::string>>;
    using Joins = std::map<int, std::string>;
    const std::set<std::string> brands{"Razer"};
    // Joins maps a peripheral's index to a HID name. In the first row index 0 joins by equal
    // names, index 1 joins last because its key viper is contained in viperv3, and the nameless
    // third stays out.
    const struct {
        Names peripherals;
        std::vector<std::string> hids;
        Joins joins;
    } cases[] = {
        // equal names, then equal keys, then containment
        {{"Razer Viper V3 Pro", "viper", std::nullopt},
         {"Razer Viper V3 Pro", "Viper V3"},
         {{0, "Razer Viper V3 Pro"}, {1, "Viper V3"}}},
        {{"Razer Basilisk"}, {"BASILISK"}, {{0, "BASILISK"}}},
        {{"Viper"}, {"Viper V3 Pro"}, {{0, "Viper V3 Pro"}}},
        // two peripherals of one name collide in every pass
        {{"Naga", "Naga"}, {"Naga"}, {}},
        // one peripheral matching two HIDs of one name
        {{"Naga"}, {"Naga", "Naga"}, {}},
        // keys shorter than four never join by containment
        {{"MX"}, {"MX Master"}, {}},
        // a join of an earlier pass takes its name out of the later ones
        {{"Orochi", "Orochi V2"}, {"Orochi"}, {{0, "Orochi"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluetoothJoin::pairs(c.peripherals, c.hids, brands), c.joins)
            << testing::PrintToString(c.peripherals);
}

TEST(BluetoothJoinRules, ConfirmsIdsAndRetries) {
    // The vendor id sits in the second and third bytes, low byte first: 6D 04 reads as 0x046D. Two
    // bytes are too short to hold it and confirm nothing.
    const Bytes logitech{2, 0x6D, 0x04, 0x1C, 0xB0};
    EXPECT_TRUE(BluetoothJoin::confirms(logitech, 0x046D));
    EXPECT_FALSE(BluetoothJoin::confirms(Bytes{2, 0x6D}, 0x046D));
    EXPECT_FALSE(BluetoothJoin::confirms(logitech, 0x1532));

    // FNV-1a of the twelve bytes "1133.45084.M", computed byte by byte.
    std::uint64_t expected = 0xCBF29CE484222325ULL;
    for (const char c : std::string("1133.45084.M")) {
        expected ^= static_cast<unsigned char>(c);
        expected *= 0x100000001B3ULL;
    }
    // A single text gives the same id from either position, third or fourth. With both given, the
    // id differs from that of M alone.
    EXPECT_EQ(BluetoothJoin::id(1133, 45084, "M", ""), expected);
    EXPECT_EQ(BluetoothJoin::id(1133, 45084, "", "M"), expected);
    EXPECT_EQ(BluetoothJoin::id(0, 0, "", ""), 0xBE6399F958382375ULL);  // "0.0."
    EXPECT_NE(BluetoothJoin::id(1133, 45084, "M", "AA:BB"), expected);

    // The two ends fit a delay that doubles from half a second: 0.5 * 2^5 = 16. Outside 0 to 5
    // there is no delay, which tells the caller to stop.
    EXPECT_EQ(BluetoothRetry::delay(0), Seconds{0.5});
    EXPECT_EQ(BluetoothRetry::delay(5), Seconds{16});
    EXPECT_EQ(BluetoothRetry::delay(6), std::nullopt);
    EXPECT_EQ(BluetoothRetry::delay(-1), std::nullopt);
}

}  // namespace
}  // namespace cobaltine
