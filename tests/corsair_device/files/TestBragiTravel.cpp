// The key-travel files: actuation and release points, rapid trigger, and their content check.
#include <gtest/gtest.h>

#include "corsair_device/files/BragiProfile.h"
#include "corsair_device/files/BragiTravel.h"

namespace cobaltine::corsair {
namespace {

using BragiTravel::Actuation;
using BragiTravel::Trigger;

// 30 00 | 2 entries | key 0x10 mode 1 at 2.0 mm | key 0x11 mode 0 at 1.0 mm
const Bytes travelActuation{0x30, 0x00, 0x02, 0x10, 0x01, 0x14, 0x11, 0x00, 0x0A};

TEST(BragiActuation, ReadsAndSetsAdjustableKeys) {
    // An entry is three bytes: key, mode and the point in tenths of a millimetre, so 0x14 is 20
    // tenths.
    Actuation actuation(travelActuation);
    EXPECT_EQ(actuation.keys(), (std::vector<int>{0x10, 0x11}));
    EXPECT_EQ(actuation.tenths(0x10), 20);
    // Key 0x11 is listed, but its mode 0 makes it not adjustable. It reads as nullopt, the same as
    // the unlisted 0x12.
    EXPECT_EQ(actuation.tenths(0x11), std::nullopt);
    EXPECT_EQ(actuation.tenths(0x12), std::nullopt);
    // Three refusals: a key in mode 0, and 1 and 39 tenths, which lie just outside the accepted 2
    // to 38. The check after them shows that a refused set changes no byte.
    EXPECT_FALSE(actuation.set(15, {0x11}));
    EXPECT_FALSE(actuation.set(1, {0x10}));
    EXPECT_FALSE(actuation.set(39, {0x10}));
    EXPECT_EQ(actuation.bytes(), travelActuation);
    EXPECT_TRUE(actuation.set(2, {0x10}));
    EXPECT_EQ(actuation.tenths(0x10), 2);
    EXPECT_TRUE(actuation.set(38, {0x10}));
    // 38 = 0x26 lands at offset 5; the mode and the other key's entry stay as they were.
    EXPECT_EQ(actuation.bytes(), (Bytes{0x30, 0x00, 0x02, 0x10, 0x01, 0x26, 0x11, 0x00, 0x0A}));
    EXPECT_TRUE(Actuation(Bytes{0x30, 0x00, 0x00}).keys().empty());
}

TEST(BragiActuation, ReleasePointsFollowTheActuationPoints) {
    // The old mode 7 and point 9 appear in none of the results, so both are overwritten from the
    // actuation file.
    const Actuation release(Bytes{0x30, 0x00, 0x01, 0x10, 0x07, 0x09});
    // Actuation 2 tenths: mode 1 at 1 tenth.
    EXPECT_EQ(
        release.released(Actuation(Bytes{0x30, 0x00, 0x01, 0x10, 0x01, 0x02}), {0x10})->bytes(),
        (Bytes{0x30, 0x00, 0x01, 0x10, 0x01, 0x01}));
    // Actuation 1 tenth (possible on the device): mode 0, still 1 tenth.
    EXPECT_EQ(
        release.released(Actuation(Bytes{0x30, 0x00, 0x01, 0x10, 0x01, 0x01}), {0x10})->bytes(),
        (Bytes{0x30, 0x00, 0x01, 0x10, 0x00, 0x01}));
    // The release point is one tenth above the actuation point: 20 - 1 = 19 = 0x13.
    EXPECT_EQ(release.released(Actuation(travelActuation), {0x10})->bytes(),
              (Bytes{0x30, 0x00, 0x01, 0x10, 0x01, 0x13}));
    // Key 0x11 has no entry in the release file, and 0x12 has one in neither file. With nothing to
    // change, the answer is nullopt and not an unchanged copy.
    EXPECT_EQ(release.released(Actuation(travelActuation), {0x11}), std::nullopt);
    EXPECT_EQ(release.released(Actuation(travelActuation), {0x12}), std::nullopt);
    EXPECT_EQ(Actuation(Bytes{0x30, 0x00, 0x00}).released(Actuation(travelActuation), {}),
              std::nullopt);
}

TEST(BragiTrigger, ReadsAndSetsRapidTrigger) {
    // 36 00 | 3 entries | key 0x10 continuous 0.5/0.7 | key 0x11 on (mode 2) | key 0x12 off
    const Bytes file{0x36, 0x00, 0x03, 0x10, 0x03, 0x00, 0x05, 0x07, 0x11,
                     0x02, 0x09, 0x01, 0x01, 0x12, 0x00, 0x00, 0x03, 0x03};
    // Entries are five bytes, so the modes are at offsets 4, 9 and 14. The two distances are the
    // last two bytes of an entry, in tenths.
    const Trigger trigger(file);
    EXPECT_EQ(trigger.keys(), (std::vector<int>{0x10, 0x11, 0x12}));
    EXPECT_EQ(trigger.trigger(0x10), (Trigger::Reading{RapidTrigger(true, 5, 7), true}));
    EXPECT_EQ(trigger.trigger(0x12), (Trigger::Reading{RapidTrigger(false, 3, 3), false}));

    Trigger continuous = trigger;
    // A single distance is used for both directions, giving 04 04. The key was continuous and
    // keeps mode 3.
    EXPECT_TRUE(continuous.set(RapidTrigger(true, 4), {0x10}));
    EXPECT_EQ(Bytes(continuous.bytes().begin() + 3, continuous.bytes().begin() + 8),
              (Bytes{0x10, 0x03, 0x00, 0x04, 0x04}));
    // Switching off writes mode 0 but still stores the distances.
    EXPECT_TRUE(continuous.set(RapidTrigger(false, 4), {0x10}));
    EXPECT_EQ(Bytes(continuous.bytes().begin() + 3, continuous.bytes().begin() + 8),
              (Bytes{0x10, 0x00, 0x00, 0x04, 0x04}));
    Trigger plain = trigger;
    EXPECT_TRUE(plain.set(RapidTrigger(true, 10, 1), {0x12}));
    // A key that was off comes on as not continuous. The distances 10 and 1 are both accepted.
    EXPECT_EQ(plain.trigger(0x12), (Trigger::Reading{RapidTrigger(true, 10, 1), false}));
    // 0 and 11 are refused, just outside 1 to 10, and so is a key the file does not list.
    EXPECT_FALSE(plain.set(RapidTrigger(true, 0), {0x10}));
    EXPECT_FALSE(plain.set(RapidTrigger(true, 5, 11), {0x10}));
    EXPECT_FALSE(plain.set(RapidTrigger(true, 5), {0x13}));

    Trigger relaxed = trigger;
    // Applies to all keys that are on: mode 3 and mode 2 both become 1, while key 0x12 stays off
    // at 0.
    relaxed.setContinuous(false);
    EXPECT_EQ(relaxed.bytes()[4], 0x01);
    EXPECT_EQ(relaxed.bytes()[9], 0x01);
    EXPECT_EQ(relaxed.bytes()[14], 0x00);
    relaxed.setContinuous(true);
    // Key 0x11 started in mode 2 and is now 3, so its first mode is not restored.
    EXPECT_EQ(relaxed.bytes()[9], 0x03);
    EXPECT_EQ(relaxed.bytes()[14], 0x00);

    // Mode 4 and an entry cut short are unreadable.
    EXPECT_EQ(Trigger(Bytes{0x36, 0x00, 0x01, 0x10, 0x04, 0, 1, 1}).trigger(0x10), std::nullopt);
    EXPECT_EQ(Trigger(Bytes{0x36, 0x00, 0x01, 0x10, 0x01, 0, 1}).trigger(0x10), std::nullopt);
}

TEST(BragiTravelFiles, AProfileExposesOnlySoundTravelFiles) {
    struct Row {
        const char* what;
        Bytes file;
        bool actuation;
        bool trigger;
    };
    // The first two bytes decide the kind, 30 00 for actuation and 36 00 for trigger, so no row is
    // sound as both. An empty file or a repeated key fails even when the count matches.
    const std::vector<Row> rows{
        {"actuation", travelActuation, true, false},
        {"trigger", {0x36, 0x00, 0x01, 0x10, 0x01, 0x00, 0x05, 0x05}, false, true},
        {"trigger, count disagrees",
         {0x36, 0x00, 0x02, 0x10, 0x01, 0x00, 0x05, 0x05},
         false,
         false},
        {"no entry", {0x30, 0x00, 0x00}, false, false},
        {"a key twice", {0x30, 0x00, 0x02, 0x10, 0x01, 0x14, 0x10, 0x01, 0x14}, false, false},
        {"wrong type bytes", {0x30, 0x01, 0x01, 0x10, 0x01, 0x14}, false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BragiProfile::isSound(row.file, BragiProfile::Kind::actuation), row.actuation)
            << row.what;
        EXPECT_EQ(BragiProfile::isSound(row.file, BragiProfile::Kind::trigger), row.trigger)
            << row.what;
    }

    BragiProfile profile;
    profile.parts = {BragiProfile::Parts{.actuation = 0x140, .trigger = 0x142}};
    // The trigger id leads to the row whose count disagrees, so the accessor must answer nullopt
    // although bytes are stored under 0x142.
    profile.travel = {{0x140, travelActuation}, {0x142, rows[2].file}};
    EXPECT_EQ(profile.actuation(), Actuation(travelActuation));
    EXPECT_EQ(profile.trigger(), std::nullopt);
    // With sound bytes under the same id the trigger appears, so the check runs on the current
    // content at the time of the call.
    profile.travel[0x142] = rows[1].file;
    EXPECT_EQ(profile.trigger(), Trigger(rows[1].file));
}

}  // namespace
}  // namespace cobaltine::corsair
