/*
 * Checks a Corsair device's text report line by line, for an emulated keyboard on its cable and a
 * mouse behind its receiver. The report goes through stages: framing and connection, the
 * peripheral's properties, the receiver's properties, then the files, where the list and the
 * active position lead to a profile and that profile to its parts. Helpers build the expected
 * lines, and tests vary files, sizes and faults to show which stage a failure ends and which still
 * run. The profile name is blanked and the serial file shown by its size.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CorsairDeviceFixture.h"
#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair {

namespace corsairreporttest {

using Lines = std::vector<std::string>;

// The property ids each target is asked for, in the order the report lists them.
const std::vector<std::uint16_t> peripheralIDs{
    0x02, 0x03, 0x06, 0x07, 0x08, 0x0b, 0x0d, 0x0e, 0x0f, 0x10,  0x11, 0x12, 0x13,
    0x14, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x20,  0x41, 0x45, 0x37,
    0x3b, 0x3c, 0x4f, 0x50, 0x51, 0x6e, 0xa4, 0xa5, 0xd7, 0x113, 0x114};
// The receiver pass ends with 0x03, and fileLines() relies on that to find where the files begin.
const std::vector<std::uint16_t> receiverIDs{0x01, 0x96, 0x36, 0x03};

// The lines of one target's pass: the answers given, "notSupported" for every other id.
Lines passLines(const std::string& target, const std::vector<std::uint16_t>& ids,
                const std::map<std::uint16_t, std::string>& answers) {
    // Ids are printed in hex without padding, so 0x0f gives a line starting "bragi peripheral f
    // ->". An id missing from the answers is an expected refusal, not a gap in the test.
    Lines lines;
    for (const std::uint16_t id : ids) {
        const auto found = answers.find(id);
        lines.push_back("bragi " + target + " " + fmt::format("{:x}", id) + " -> " +
                        (found == answers.end() ? "notSupported" : found->second));
    }
    return lines;
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Two lowercase hex digits per byte, one space between.
std::string hexOf(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += (text.empty() ? "" : " ") + fmt::format("{:02x}", byte);
    return text;
}

// Consecutive values make a cut in the wrong place visible. They wrap after 0xff: with first 0x10,
// byte 239 is 0xff and byte 240 is 0x00.
Bytes bytesOf(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// A profile file naming assignments 0x0103, properties 0x0101, lights 0x0102 and keys 0x0105,
// with the five-byte name "Alpha" and the byte 0x07 after it: 40 bytes.
const Bytes alphaProfile{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x03, 0x01, 0x01, 0x01,
                         0x00, 0x00, 0x02, 0x01, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x05, 0x00, 'A',  'l',  'p',  'h',  'a',  0x07, 0x09, 0x00};
// The name bytes at offsets 32 to 36 are zero, while the length 5 at offset 30 and the byte 0x07
// after the name still show.
const std::string alphaBlanked =
    "01 02 03 04 05 06 03 01 01 01 00 00 02 01 05 01 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 07 09 00";

// The files of a keyboard with that one profile, its part files and a serial file.
std::map<std::uint16_t, Bytes> keyboardFiles() {
    // The report follows links here: the list names 0x0100, that profile names four parts, and the
    // lights file 0x0102 names the effect file 0x0104 in its last two bytes, 04 01.
    return {
        {0x000F, {0x00, 0x00, 0x01, 0x00, 0x00, 0x01}},
        {0x0100, alphaProfile},
        {0x0101, {0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x20, 0x03, 0x00, 0x00}},
        {0x0102, {0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x04, 0x01}},
        {0x0103, {0x02, 0x00, 0x0A, 0x0B, 0x0C, 0x0D}},
        {0x0104, {0x7E, 0x20, 0x01, 0x00}},
        {0x0105, {0x01, 0x02, 0x03}},
        {0x0026, {0x00, 0x00, 0x00, 'S', 'N', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
    };
}

}  // namespace corsairreporttest

using namespace corsairreporttest;

class CorsairReportTest : public CorsairDeviceFixture {
  protected:
    // A keyboard on its cable speaking the classic framing, with the files above.
    static Config keyboard() {
        Config config;
        config.framing = BragiEmulator::Framing::classic;
        // Values are answered low byte first: 1000 is 0x3e8 and shows as e8 3, and 0x00390201
        // shows as 1 2 39.
        config.peripheral = {{0x0002, 1000},   {0x0003, 1},          {0x0006, 3},
                             {0x0011, 0x1B1C}, {0x0012, 0x1B8E},     {0x0013, 0x0039'0201},
                             {0x0041, 2},      {0x0045, 0xFFFFFFFF}, {0x006E, 0}};
        config.files = keyboardFiles();
        return config;
    }
    // A mouse behind its receiver speaking the sessions framing, its second profile active.
    static Config mouse() {
        Config config;
        config.isWired = false;
        config.receiver = {{0x0001, 4}, {0x0003, 1}, {0x0036, 1}, {0x0096, 7}};
        // Position 1 in 0x006E selects the second entry of the list, 0x0200.
        config.peripheral = {{0x0003, 1}, {0x000F, 800}, {0x006E, 1}, {0x0113, 0}};
        // Ids behind the name move with its length: two name bytes from offset 32 put the release
        // id at 35 and the trigger id at 39.
        config.files = {
            {0x000F, {0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x02}},
            {0x0100, alphaProfile},
            // Properties 0x0201 at 8, actuation 0x0210 at 24, the two-byte name "Me", then
            // release 0x0211 and trigger 0x0212.
            {0x0200, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 'M',
                      'e',  0x00, 0x11, 0x02, 0x00, 0x00, 0x12, 0x02, 0x00, 0x00}},
            {0x0201, {0x00, 0x00, 0x01, 0x00, 0x19, 0x00, 0x40, 0x06, 0x00, 0x00}},
            {0x0210, {0xA1, 0xA2}},
            {0x0211, {0xB1}},
            {0x0212, {0xC1, 0xC2, 0xC3}},
        };
        return config;
    }
    // The lines of the keyboard's files after the property dump.
    static Lines keyboardFileLines() {
        // Assignments show four of their six bytes, and the serial file just its size, so the
        // serial itself stays out of the report. The effect follows the parts that the profile
        // names directly.
        return {
            "bragi file 000f (6) -> 00 00 01 00 00 01",
            "bragi file 0100 -> 40 bytes",
            "bragi profile 0100 (40) -> " + alphaBlanked + " (nombre tapado)",
            "bragi properties 0101 (10) -> 00 00 01 00 18 00 20 03 00 00",
            "bragi lights 0102 (8) -> 00 00 01 00 08 00 04 01",
            "bragi keys 0105 (3) -> 01 02 03",
            "bragi assignments 0103 (6) -> 02 00 0a 0b",
            "bragi effect 0104 (4) -> 7e 20 01 00",
            "bragi file 0026 -> present, 14 bytes",
        };
    }
    // The receiver pass of the mouse's receiver.
    static Lines receiverLines() {
        return passLines("receiver", receiverIDs,
                         {{0x01, "4 0 0 0 0 0 0 0"},
                          {0x96, "7 0 0 0 0 0 0 0"},
                          {0x36, "1 0 0 0 0 0 0 0"},
                          {0x03, "1 0 0 0 0 0 0 0"}});
    }
    // The report of the keyboard with some of its files replaced.
    Lines keyboardReport(const std::map<std::uint16_t, Bytes>& files) {
        Config config = keyboard();
        for (const auto& [id, bytes] : files)
            config.files[id] = bytes;
        return open(config).report();
    }
    // The lines after the property dump.
    static Lines fileLines(const Lines& report) {
        // The last receiver property marks the end of the dump. The space and arrow after the 3
        // keep the line for id 36 from matching. Without that marker the result is empty, and a
        // test that reads it with at() fails.
        for (std::size_t i = 0; i < report.size(); ++i)
            if (report[i].starts_with("bragi receiver 3 ->"))
                return Lines(report.begin() + static_cast<std::ptrdiff_t>(i + 1), report.end());
        return {};
    }
};

TEST_F(CorsairReportTest, WiredClassicKeyboard) {
    // Both passes reach the keyboard itself; the classic framing cannot carry 16-bit property
    // ids, so the last two are refused without traffic. Answers show at most eight data bytes,
    // each without leading zeros.
    const Lines peripheral = passLines("peripheral", peripheralIDs,
                                       {{0x02, "e8 3 0 0 0 0 0 0"},
                                        {0x03, "1 0 0 0 0 0 0 0"},
                                        {0x06, "3 0 0 0 0 0 0 0"},
                                        {0x11, "1c 1b 0 0 0 0 0 0"},
                                        {0x12, "8e 1b 0 0 0 0 0 0"},
                                        {0x13, "1 2 39 0 0 0 0 0"},
                                        {0x41, "2 0 0 0 0 0 0 0"},
                                        {0x45, "ff ff ff ff 0 0 0 0"},
                                        {0x6e, "0 0 0 0 0 0 0 0"}});
    // On the cable this pass is answered by the keyboard, which has property 3 but not the other
    // three ids.
    const Lines receiver = passLines("receiver", receiverIDs, {{0x03, "1 0 0 0 0 0 0 0"}});
    EXPECT_EQ(open(keyboard()).report(), joined({{"bragi framing classic", "bragi wired true"},
                                                 peripheral,
                                                 receiver,
                                                 keyboardFileLines()}));
    // Reporting must leave the device as it was: the same files, property 3 still at its
    // configured 1, and no write in the log.
    EXPECT_EQ(device->files(), keyboardFiles());
    EXPECT_EQ(device->property(0, 0x0003), 1U);
    EXPECT_FALSE(wroteAnything());
}

TEST_F(CorsairReportTest, SessionsMouseBehindItsReceiver) {
    const Lines peripheral = passLines("peripheral", peripheralIDs,
                                       {{0x03, "1 0 0 0 0 0 0 0"},
                                        {0x0f, "20 3 0 0 0 0 0 0"},
                                        {0x6e, "1 0 0 0 0 0 0 0"},
                                        {0x113, "0 0 0 0 0 0 0 0"}});
    // Both listed profiles get a size line, but just the active one, 0x0200, is dumped with its
    // parts. It names no lights, keys or assignments, so those lines are missing, while the absent
    // serial file still gets one.
    const Lines files{
        "bragi file 000f (8) -> 00 00 02 00 00 01 00 02",
        "bragi file 0100 -> 40 bytes",
        "bragi file 0200 -> 43 bytes",
        "bragi profile 0200 (43) -> 00 00 00 00 00 00 00 00 01 02 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 10 02 00 00 00 00 02 00 00 00 00 11 02 00 00 12 02 00 00 (nombre tapado)",
        "bragi properties 0201 (10) -> 00 00 01 00 19 00 40 06 00 00",
        "bragi actuation 0210 (2) -> a1 a2",
        "bragi release 0211 (1) -> b1",
        "bragi trigger 0212 (3) -> c1 c2 c3",
        "bragi file 0026 -> absent",
    };
    EXPECT_EQ(
        open(mouse()).report(),
        joined(
            {{"bragi framing sessions", "bragi wired false"}, peripheral, receiverLines(), files}));
    // Index 1 is the mouse behind the receiver; the wired keyboard is index 0.
    EXPECT_EQ(device->property(1, 0x0003), 1U);
}

TEST_F(CorsairReportTest, FramingProbeThatTimesOutIsTheWholeReport) {
    open(keyboard());
    // The silence starts after open(), so the framing probe is the first request of the report to
    // fail. With the framing unknown, no later stage is tried.
    device->setFaults({.isSilent = true});
    EXPECT_EQ(peripheral->report(), Lines{"bragi framing -> timeout"});
}

TEST_F(CorsairReportTest, MouseSwitchedOffStopsItsPassAndTheReceiverPassRuns) {
    // A mouse that stops answering, and one that its receiver reports asleep.
    struct Case {
        BragiEmulator::Framing framing;
        std::string name;
        bool isSilent;
    };
    for (const Case& test : {Case{BragiEmulator::Framing::sessions, "sessions", true},
                             Case{BragiEmulator::Framing::classic, "classic", false}}) {
        SCOPED_TRACE(test.name);
        Config config = mouse();
        config.framing = test.framing;
        // The mouse answered once, so the link knows how to reach it.
        ASSERT_TRUE(open(config).battery());
        // Both ways of being unreachable must give the same report: here no answer from the mouse
        // at all, there the receiver's word that it sleeps.
        if (test.isSilent)
            device->setFaults({.isPeripheralSilent = true});
        else
            device->setPeripheral(BragiEmulator::Peripheral::asleep);
        // The pass stops at its first id, 2, so the remaining ids do not each add a timeout. The
        // receiver still answers in full, and the later questions to the mouse end in one timeout
        // line each.
        EXPECT_EQ(peripheral->report(),
                  joined({{"bragi framing " + test.name, "bragi wired false",
                           "bragi peripheral 2 -> timeout",
                           "bragi peripheral -> no contesta: se salta el resto"},
                          receiverLines(),
                          {"bragi active profile -> timeout", "bragi files -> timeout"}}));
    }
}

TEST_F(CorsairReportTest, LongFilesAreCutAndAssignmentsShowFourBytes) {
    const Bytes properties = bytesOf(300, 0x10);
    const Bytes assignments = bytesOf(300, 0x80);
    const Lines lines = fileLines(keyboardReport({{0x0101, properties}, {0x0103, assignments}}));
    // The line gives the full size, 300, but 256 bytes and an ellipsis. Assignments are cut to
    // four bytes with no ellipsis to mark it.
    const Bytes shown(properties.begin(), properties.begin() + 256);
    EXPECT_EQ(lines.at(3), "bragi properties 0101 (300) -> " + hexOf(shown) + " \u2026");
    EXPECT_EQ(lines.at(6), "bragi assignments 0103 (300) -> 80 81 82 83");
    // Exactly 256 bytes are shown whole; an assignments file shorter than four bytes whole.
    const Lines exact = fileLines(keyboardReport({{0x0101, bytesOf(256)}, {0x0103, {0x02}}}));
    EXPECT_EQ(exact.at(3), "bragi properties 0101 (256) -> " + hexOf(bytesOf(256)));
    EXPECT_EQ(exact.at(6), "bragi assignments 0103 (1) -> 02");
}

TEST_F(CorsairReportTest, ProfileNameIsBlankedWhole) {
    // A name of 300 bytes: its length's low byte alone (44) would leave most of it shown.
    Bytes longName = alphaProfile;
    // Bytes 0 to 31 run up to and include the length field, which becomes 0x012c, that is 300, low
    // byte first. With the three bytes after the name the file has 335.
    longName.resize(32);
    longName[30] = 0x2C;
    longName[31] = 0x01;
    longName.insert(longName.end(), 300, 'N');
    longName.insert(longName.end(), {0x07, 0x00, 0x00});
    // The cut at 256 falls inside the name, which reaches to offset 331, so what is shown from
    // offset 32 on is zero.
    Bytes longShown(longName.begin(), longName.begin() + 256);
    std::fill(longShown.begin() + 32, longShown.end(), 0);

    // A length past the end of the file blanks to its end.
    Bytes pastEnd = alphaProfile;
    // A length of 0xffff reaches far beyond the 40 bytes, so offsets 32 to 39 are blanked,
    // including the three bytes behind the real name.
    pastEnd[30] = 0xFF;
    pastEnd[31] = 0xFF;
    Bytes pastEndShown = pastEnd;
    std::fill(pastEndShown.begin() + 32, pastEndShown.end(), 0);

    // A name of length 0, and a file that ends before any name, are shown as they are.
    Bytes empty = alphaProfile;
    // With length 0 the letters of Alpha are still in the file but no longer count as a name, so
    // they are shown.
    empty[30] = 0;
    // The length field still says 5, but the file ends where the name would begin, so there is
    // nothing to blank.
    Bytes short32(alphaProfile.begin(), alphaProfile.begin() + 32);

    struct Case {
        std::string name;
        Bytes file;
        std::string shown;
    };
    for (const Case& test : {
             Case{"300-byte name", longName, hexOf(longShown) + " \u2026"},
             Case{"length past the end", pastEnd, hexOf(pastEndShown)},
             Case{"empty name", empty, hexOf(empty)},
             Case{"32 bytes", short32, hexOf(short32)},
         }) {
        SCOPED_TRACE(test.name);
        const Lines lines = fileLines(keyboardReport({{0x0100, test.file}}));
        EXPECT_EQ(lines.at(2), fmt::format("bragi profile 0100 ({}) -> {} (nombre tapado)",
                                           test.file.size(), test.shown));
        // 0x4e is the letter N, so a pair of them in one of these lines would mean that part of
        // the long name got through.
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("4e 4e"), std::string::npos) << line;
    }
}

TEST_F(CorsairReportTest, FailedReadsAreLinesEndingInTheirError) {
    // Files larger than the file store allows cannot be read.
    const Bytes oversized(5000, 0x11);
    // The effect line carries no id because the id stands in the lights file, which could not be
    // read. Properties and assignments do not depend on it and are shown as usual.
    EXPECT_EQ(
        fileLines(keyboardReport({{0x0105, oversized}, {0x0102, oversized}, {0x0026, oversized}})),
        (Lines{
            "bragi file 000f (6) -> 00 00 01 00 00 01",
            "bragi file 0100 -> 40 bytes",
            "bragi profile 0100 (40) -> " + alphaBlanked + " (nombre tapado)",
            "bragi properties 0101 (10) -> 00 00 01 00 18 00 20 03 00 00",
            "bragi lights 0102 -> invalidResponse",
            "bragi keys 0105 -> invalidResponse",
            "bragi assignments 0103 (6) -> 02 00 0a 0b",
            "bragi effect -> invalidResponse",
            "bragi file 0026 -> invalidResponse",
        }));
    // The part ids stand in the profile file, so without it their lines are missing. The serial
    // file has a fixed id and is still reported.
    EXPECT_EQ(fileLines(keyboardReport({{0x0100, oversized}})),
              (Lines{
                  "bragi file 000f (6) -> 00 00 01 00 00 01",
                  "bragi file 0100 -> invalidResponse",
                  "bragi profile 0100 -> invalidResponse",
                  "bragi file 0026 -> present, 14 bytes",
              }));
    // The effect file alone failing.
    EXPECT_EQ(fileLines(keyboardReport({{0x0104, oversized}})).at(7),
              "bragi effect 0104 -> invalidResponse");
}

TEST_F(CorsairReportTest, FileAccessFailingIsOneLine) {
    struct Case {
        std::string name;
        Faults faults;
        std::string line;
    };
    for (const Case& test : {
             Case{"another host holds the device", Faults{.otherHost = true},
                  "bragi files -> hostControlled"},
             Case{"the profile list cannot be read",
                  Faults{.orders = {{0x09, BragiEmulator::Refusal{.status = 9}}}},
                  "bragi files -> failure"},
         }) {
        SCOPED_TRACE(test.name);
        open(keyboard());
        device->setFaults(test.faults);
        const Lines report = peripheral->report();
        EXPECT_EQ(fileLines(report), Lines{test.line});
        // Two opening lines, 37 peripheral ids, 4 receiver ids and one file line make 44, so the
        // passes are complete and nothing follows the error.
        EXPECT_EQ(report.size(), 2 + peripheralIDs.size() + receiverIDs.size() + 1);
    }
}

TEST_F(CorsairReportTest, ActiveProfileOutsideTheListShowsNoProfile) {
    // Listed profiles get a size line even though none is dumped here, and 0x0300, which has no
    // file, shows 0 bytes.
    const Lines listed{
        "bragi file 000f (10) -> 00 00 03 00 00 01 00 02 00 03",
        "bragi file 0100 -> 40 bytes",
        "bragi file 0200 -> 2 bytes",
        "bragi file 0300 -> 0 bytes",
    };
    struct Case {
        std::string name;
        std::optional<std::uint32_t> active;
        Faults faults;
        Lines first;
    };
    // A position past the list and a property the mouse does not have add no line of their own to
    // the file stage, whereas a refused reading is reported as a failure.
    for (const Case& test : {
             Case{"7 of 3", 7, {}, {}},
             Case{"not answered", std::nullopt, {}, {}},
             Case{"refused",
                  0,
                  Faults{.properties = {{0x006E, BragiEmulator::Refusal{.status = 9}}}},
                  {"bragi active profile -> failure"}},
         }) {
        SCOPED_TRACE(test.name);
        Config config = mouse();
        // The mouse config has position 1 active. Erasing it first lets an empty active stand for
        // a mouse without that property.
        config.peripheral.erase(0x006E);
        if (test.active) config.peripheral[0x006E] = *test.active;
        config.files[0x000F] = {0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
        config.files[0x0200] = {0x01, 0x02};
        open(config);
        device->setFaults(test.faults);
        EXPECT_EQ(fileLines(peripheral->report()),
                  joined({test.first, listed, {"bragi file 0026 -> absent"}}));
    }
}

}  // namespace cobaltine::corsair
