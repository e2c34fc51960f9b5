// The diagnostic report of a Logitech mouse: its header, feature table, fixed probes and sector
// dumps, what is masked, and how a failing request leaves its line and the report goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/logitech_device/EmulatedMouse.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

// Matches keep their report order, so a test can take the sixteen lines of a sector dump by
// position: entry i holds the read at offset 16 * i, except the last. With no match the result is
// empty, which shows up in the size checks.
std::vector<std::string> startingWith(const std::vector<std::string>& lines,
                                      const std::string& prefix) {
    std::vector<std::string> found;
    std::ranges::copy_if(lines, std::back_inserter(found),
                         [&](const std::string& line) { return line.starts_with(prefix); });
    return found;
}

TEST(LogitechReport, LinesOfAMouseAtReceiverIndexTwo) {
    EmulatedMouse unit(
        std::make_shared<Emulator>(Emulator::Mode::receiver,
                                   std::map<std::uint8_t, Emulator::Model>{{2, Emulator::Model{}}}),
        2);
    // Identifying first settles the device index; a report on a mouse not yet resolved prints "-"
    // in its header.
    ASSERT_TRUE(unit.mouse->identify());
    const auto lines = unit.mouse->report();
    // Header, 8 features, 30 probes, 3 sectors of 16 lines.
    ASSERT_EQ(lines.size(), 1u + 8u + 30u + 48u);
    EXPECT_EQ(lines[0], "hid++ device index 2");
    EXPECT_EQ(lines[1], "feature 1 1 fn 1 [1] -> 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The four bytes after the first are masked as XX, while the product bytes C5 4D stay
    // readable.
    EXPECT_EQ(lines[9], "info 3 fn 0 [] -> 02 XX XX XX XX 00 04 C5 4D 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[27], "rate 8061 fn 0 [1] -> absent");
    EXPECT_EQ(lines[38], "lights 8071 fn 0 [] -> absent");

    const auto profile = startingWith(lines, "profile 8100 fn 5");
    ASSERT_EQ(profile.size(), 16u);
    EXPECT_EQ(profile[0].substr(0, 36), "profile 8100 fn 5 [0, 1, 0, 0] -> 01");
    const std::string hidden = "XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX";
    // The read at 144 is shown in full and the next three are hidden, so the mask covers bytes 160
    // to 207 of the sector.
    EXPECT_EQ(
        profile[9],
        "profile 8100 fn 5 [0, 1, 0, 144] -> FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(profile[10], "profile 8100 fn 5 [0, 1, 0, 160] -> " + hidden);
    EXPECT_EQ(profile[11], "profile 8100 fn 5 [0, 1, 0, 176] -> " + hidden);
    EXPECT_EQ(profile[12], "profile 8100 fn 5 [0, 1, 0, 192] -> " + hidden);
    // A sector has 255 bytes, so the sixteenth read starts at 239, not 240: 239 + 16 = 255. It
    // repeats the last byte of the read at 224.
    EXPECT_EQ(profile[15].substr(0, 39), "profile 8100 fn 5 [0, 1, 0, 239] -> FF ");
    EXPECT_EQ(startingWith(lines, "factory 8100 fn 5 [1, 1, 0, ").size(), 16u);
    EXPECT_EQ(
        startingWith(lines, "directory 8100 fn 5 [0, 0, 0, 0] -> 00 01 01 00 00 02 01 00").size(),
        1u);
}

// The first report resolves the index, yet its header and rate parameter still show the unresolved
// state, "-" and 1. Only the second report has ff and the direct connection's 0.
TEST(LogitechReport, HeaderAndDirectParameterBeforeAndAfterResolution) {
    EmulatedMouse cabled(Emulator::direct(), 0xFF);
    const auto fresh = cabled.mouse->report();
    EXPECT_EQ(fresh[0], "hid++ device index -");
    EXPECT_EQ(startingWith(fresh, "rate 8061 fn 0 [1]").size(), 1u);
    const auto again = cabled.mouse->report();
    EXPECT_EQ(again[0], "hid++ device index ff");
    EXPECT_EQ(startingWith(again, "rate 8061 fn 0 [0]").size(), 1u);
}

TEST(LogitechReport, AFailingRequestStaysInItsLine) {
    Emulator::Model model;
    model.featureCount = 0;
    model.activeProfile = {0x01, 0x01};  // a factory profile: profile 1 is dumped
    EmulatedMouse unit(std::make_shared<Emulator>(
        Emulator::Mode::receiver, std::map<std::uint8_t, Emulator::Model>{{1, model}}));
    // Only function 0 of the battery feature goes unanswered; function 1 must still answer on the
    // next line.
    unit.device->setFaults({.ignored = {{Emulator::unifiedBatteryID, 0}}});
    const auto lines = unit.mouse->report();
    ASSERT_EQ(lines.size(), 1u + 1u + 30u + 48u);
    EXPECT_EQ(startingWith(lines, "feature ").size(), 1u);
    EXPECT_EQ(lines[4], "battery 1004 fn 0 [] -> timeout");
    EXPECT_EQ(lines[5].substr(0, 32), "battery 1004 fn 1 [] -> 50 04 00");
    EXPECT_EQ(startingWith(lines, "profile 8100 fn 5 [0, 1, 0, 0]").size(), 1u);

    // Without an answer to the first requests there is one line.
    EmulatedMouse silent;
    silent.device->setFaults({.isSilent = true});
    EXPECT_EQ(silent.mouse->report(), std::vector<std::string>{"hid++ -> timeout"});
}

}  // namespace
}  // namespace cobaltine::logitech
