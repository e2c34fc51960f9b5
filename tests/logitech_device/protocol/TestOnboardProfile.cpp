// The onboard profile sector and directory: the CRC seal, stage parsing, edits that reseal, the
// chunks a sector is written in, and the directory's entries.
#include <gtest/gtest.h>

#include "logitech_device/protocol/OnboardProfile.h"

namespace cobaltine::logitech {
namespace {

using Stage = OnboardProfile::Stage;
using Directory = OnboardProfile::Directory;

// A sealed profile sector whose five stage records have these x values (y = x, lift-off 2).
Bytes profileWithX(const std::vector<int>& xs) {
    // A sector is 255 bytes: 253 of content and two of CRC, which sealed() supplies.
    Bytes content(253, 0x00);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        // Five-byte stage records start at byte 4, so the second begins at byte 9 and the fifth
        // ends at byte 28.
        const std::size_t at = 4 + 5 * k;
        // Values are stored low byte first: 400 is 0x0190 and becomes 90 01.
        content[at] = static_cast<std::uint8_t>(xs[k] & 0xFF);
        content[at + 1] = static_cast<std::uint8_t>(xs[k] >> 8);
        content[at + 2] = content[at];
        content[at + 3] = content[at + 1];
        content[at + 4] = 2;
    }
    // The times are also low byte first: 2C 01 is 0x012C, or 300.
    content[44] = 0x2C;  // idle 300 s
    content[45] = 0x01;
    content[46] = 0x58;  // power off 600 s
    content[47] = 0x02;
    return OnboardProfile::sealed(content);
}

TEST(OnboardProfile, ChecksumAndSeal) {
    const std::string text = "123456789";
    const Bytes digits(text.begin(), text.end());
    // 0x29B1 is the well-known check value of CRC-16/CCITT-FALSE for these nine digits. The high
    // byte comes first, unlike the stage values and times.
    EXPECT_EQ(OnboardProfile::checksum(digits), (std::array<std::uint8_t, 2>{0x29, 0xB1}));

    const Bytes sector = profileWithX({400, 800, 0, 0, 0});
    EXPECT_TRUE(OnboardProfile::isSealed(sector));
    Bytes swapped = sector;
    // Swapping the last two bytes keeps the content and both CRC values, so only the order of the
    // CRC can cause the refusal.
    std::swap(swapped[253], swapped[254]);
    EXPECT_FALSE(OnboardProfile::isSealed(swapped));
    EXPECT_FALSE(OnboardProfile::make(swapped));

    // Both sectors carry a correct CRC for their own content, which shows that the length of 255
    // is a condition in itself.
    for (const std::size_t size : {254u, 256u}) {
        Bytes other(sector.begin(), sector.begin() + 253);
        other.resize(size - 2, 0x00);
        const auto crc = OnboardProfile::checksum(other);
        other.insert(other.end(), crc.begin(), crc.end());
        EXPECT_FALSE(OnboardProfile::isSealed(other)) << size;
    }
}

TEST(OnboardProfile, StagesInUseEndAtTheFirstZero) {
    struct Case {
        std::vector<int> xs;
        std::optional<std::vector<int>> parsed;
    };
    // An x of 0 ends the list, and only zeros may follow it. In {400, 0, 800, 0, 0} the 800 after
    // the gap makes the whole sector invalid instead of being ignored, and a profile needs at
    // least one stage.
    const std::vector<Case> cases{
        {{400, 800, 0, 0, 0}, std::vector{400, 800}},
        {{400, 800, 1600, 3200, 6400}, std::vector{400, 800, 1600, 3200, 6400}},
        {{400, 0, 800, 0, 0}, std::nullopt},
        {{0, 800, 0, 0, 0}, std::nullopt},
        {{0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto profile = OnboardProfile::make(profileWithX(c.xs));
        ASSERT_EQ(profile.has_value(), c.parsed.has_value()) << c.xs[1];
        if (!profile) continue;
        std::vector<int> xs;
        for (const Stage& stage : profile->stages())
            xs.push_back(stage.x);
        EXPECT_EQ(xs, *c.parsed);
        EXPECT_EQ(profile->stages()[0], (Stage{400, 400, 2}));
    }
}

TEST(OnboardProfile, EditsResealAndRefuseOutOfRangeValues) {
    const auto profile = OnboardProfile::make(profileWithX({400, 800, 0, 0, 0})).value();
    // with() leaves its source alone and returns a new profile, so the later edits here all start
    // again from 400 and 800. Two stages are in use and two are passed.
    const auto edited = profile.with(std::vector<Stage>{{1000, 0, 3}, {65535, 65535, 1}});
    ASSERT_TRUE(edited);  // a y of 0 is accepted
    EXPECT_EQ(edited->stages(), (std::vector<Stage>{{1000, 0, 3}, {65535, 65535, 1}}));
    EXPECT_TRUE(OnboardProfile::isSealed(edited->bytes()));
    // The stage records not in use and every other byte stay as they were.
    EXPECT_TRUE(std::equal(profile.bytes().begin() + 14, profile.bytes().begin() + 253,
                           edited->bytes().begin() + 14));
    // These lists are refused in turn: one stage where two are in use, an x of 0, and an x and
    // then a y of 65536, one more than 16 bits can hold.
    EXPECT_FALSE(profile.with(std::vector<Stage>{{1000, 1000, 0}}));
    EXPECT_FALSE(profile.with(std::vector<Stage>{{0, 100, 0}, {800, 800, 0}}));
    EXPECT_FALSE(profile.with(std::vector<Stage>{{65536, 100, 0}, {800, 800, 0}}));
    EXPECT_FALSE(profile.with(std::vector<Stage>{{400, 65536, 0}, {800, 800, 0}}));

    EXPECT_EQ(profile.seconds(PowerSetting::idle), 300);
    EXPECT_EQ(profile.seconds(PowerSetting::powerOff), 600);
    EXPECT_EQ(profile.seconds(PowerSetting::lowBattery), std::nullopt);
    // 65534 is the highest time taken; 65535 and 0 are refused. lowBattery has no value in the
    // profile, so it can be neither read nor set.
    const auto timed = profile.with(PowerSetting::idle, 65534);
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->seconds(PowerSetting::idle), 65534);
    EXPECT_EQ(timed->seconds(PowerSetting::powerOff), 600);
    EXPECT_FALSE(profile.with(PowerSetting::idle, 65535));
    EXPECT_FALSE(profile.with(PowerSetting::powerOff, 0));
    EXPECT_FALSE(profile.with(PowerSetting::lowBattery, 60));
}

TEST(OnboardProfile, ChunksButtonsAndTheReservedFiller) {
    Bytes sector(255);
    // Each byte equals its index, so the expected values below are also offsets into the sector.
    for (std::size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<std::uint8_t>(i);
    const auto chunks = OnboardProfile::chunks(sector);
    // 255 bytes fill 15 chunks of 16 and leave 15 over, so the sixteenth chunk is filled up with
    // one 0xFF.
    ASSERT_EQ(chunks.size(), 16u);
    EXPECT_EQ(chunks[1].front(), 16);
    EXPECT_EQ(chunks[15], (Bytes{240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252,
                                 253, 254, 0xFF}));

    // Bindings take four bytes each from byte 48, which puts button 1 at 52 and button 2 at 56.
    // Asking for 0 buttons is valid and gives an empty list, while 17 buttons or a sector of the
    // wrong length give nothing.
    EXPECT_EQ(OnboardProfile::factoryButtons(sector, 2),
              (std::vector<Bytes>{{48, 49, 50, 51}, {52, 53, 54, 55}}));
    EXPECT_EQ(OnboardProfile::factoryButtons(sector, 0), std::vector<Bytes>{});
    EXPECT_FALSE(OnboardProfile::factoryButtons(sector, 17));
    EXPECT_FALSE(OnboardProfile::factoryButtons(Bytes(254), 2));

    Bytes content = profileWithX({400, 0, 0, 0, 0});
    const auto plain = OnboardProfile::make(content).value();
    EXPECT_EQ(plain.reserved(), 0xFF);  // no special-function binding
    content[52] = 0x90;                 // button 1: a special function with an odd filler
    content[54] = 0x01;
    content[56] = 0x90;  // button 2: filler 0x00
    content[58] = 0x00;
    // The edits above made the old CRC wrong, so the sector is sealed again before make() can
    // accept it.
    const auto special = OnboardProfile::make(OnboardProfile::sealed(content)).value();
    EXPECT_EQ(special.button(2), (Bytes{0x90, 0x00, 0x00, 0x00}));
    // Button 1 has filler 0x01, which is neither 0x00 nor 0xFF and is passed over, so the answer
    // comes from button 2.
    EXPECT_EQ(special.reserved(), 0x00);
}

TEST(OnboardProfile, DirectoryEntries) {
    // An entry is four bytes: the profile number with its high byte first, the enabled flag and a
    // last byte.
    const auto sectorOf = [](const std::vector<std::array<std::uint8_t, 4>>& entries) {
        Bytes content;
        for (const auto& entry : entries)
            content.insert(content.end(), entry.begin(), entry.end());
        return OnboardProfile::sealed(content);
    };
    // FF FF in the number ends the list, so profile 3 behind it is not read although its entry is
    // well formed. The second argument, 5, is the highest profile number allowed.
    const auto two = Directory::make(
        sectorOf({{0, 1, 1, 0}, {0, 2, 0, 0}, {0xFF, 0xFF, 0, 0}, {0, 3, 1, 0}}), 5);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->entries().size(), 2u);
    EXPECT_EQ(two->enabled(), std::vector<int>{1});

    EXPECT_FALSE(Directory::make(sectorOf({{0, 0, 1, 0}}), 5));                // profile 0
    EXPECT_FALSE(Directory::make(sectorOf({{0, 6, 1, 0}}), 5));                // above the count
    EXPECT_FALSE(Directory::make(sectorOf({{0, 2, 1, 0}, {0, 2, 0, 0}}), 5));  // twice
    EXPECT_FALSE(Directory::make(sectorOf({{1, 2, 1, 0}}), 5));                // high byte not 0
    Bytes broken = sectorOf({{0, 1, 1, 0}});
    broken[254] ^= 1;
    EXPECT_FALSE(Directory::make(broken, 5));

    // Profile 3 has no entry yet, so enabling it appends one, and the existing entries keep their
    // order.
    const auto three = two->setting(3, true);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->entries(),
              (std::vector<Directory::Entry>{{0, 1, 1, 0}, {0, 2, 0, 0}, {0, 3, 1, 0}}));
    EXPECT_EQ(two->setting(1, false)->enabled(), std::vector<int>{});
    // 256 would need the high byte of the number, which has to stay 0.
    EXPECT_FALSE(two->setting(256, true));
    // Written back: entries, 0xFF filler, CRC; it reads back as itself.
    const Bytes written = three->sector();
    // Three entries take bytes 0 to 11, so byte 12 is the first one of filler.
    EXPECT_EQ(written[12], 0xFF);
    EXPECT_EQ(Directory::make(written, 5), three);
}

}  // namespace
}  // namespace cobaltine::logitech
