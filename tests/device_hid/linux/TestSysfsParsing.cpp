/*
 * Checks the sysfs text parsers on literal strings, with no file system behind them. Malformed
 * numbers, ids and addresses must give an empty optional and not a value taken from their good
 * part. The tables run through loops whose failure message prints the input that broke.
 */
#include <gtest/gtest.h>

#include "device_hid/linux/SysfsParsing.h"

using namespace cobaltine;
using namespace cobaltine::sysfs;

TEST(SysfsParsing, Uevent) {
    // A line splits at its first '=', so HID_NAME keeps "A=B". Lines without '=' or with an empty
    // key are dropped, an empty value stays, and the later DRIVER wins.
    EXPECT_EQ(uevent("DRIVER=hid-generic\nHID_NAME=A=B\nnoise\n=x\nHID_UNIQ=\nDRIVER=usbhid"),
              (std::map<std::string, std::string>{
                  {"DRIVER", "usbhid"}, {"HID_NAME", "A=B"}, {"HID_UNIQ", ""}}));
    EXPECT_TRUE(uevent("").empty());
}

TEST(SysfsParsing, Numbers) {
    // One final newline is tolerated, a second is not. Sixteen digits fill 64 bits, so seventeen
    // must fail and not wrap.
    const std::pair<const char*, std::optional<std::uint64_t>> hexes[] = {
        {"0200\n", 0x200},
        {"03", 3},
        {"ffffffffffffffff", 0xFFFFFFFFFFFFFFFF},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"0x03", std::nullopt},
        {"-1", std::nullopt},
        {"02 \n", std::nullopt},
        {"03\n\n", std::nullopt},
        {"10000000000000000", std::nullopt}};
    for (const auto& [text, value] : hexes)
        EXPECT_EQ(hex(text), value) << text;
    EXPECT_EQ(decimal("12\n"), 12u);
    EXPECT_EQ(decimal("1a"), std::nullopt);
    EXPECT_EQ(decimal("+1"), std::nullopt);
}

TEST(SysfsParsing, HidIDAndSequence) {
    EXPECT_EQ(hidID("0003:00001532:00000084"), (HidID{3, 0x1532, 0x84}));
    EXPECT_EQ(hidID("0005:0000046D:0000B023"), (HidID{5, 0x46D, 0xB023}));
    // The fourth text holds vendor 0x11532, which must be refused and not cut to 0x1532.
    for (const char* bad : {"", "0003:1532", "0003:00001532:", "0003:00011532:00000084",
                            "0003:00001532:00000084:1", "g003:00001532:00000084"})
        EXPECT_EQ(hidID(bad), std::nullopt) << bad;
    // The hex digits after the last dot count, so 000A is 10.
    EXPECT_EQ(hidSequence("0003:1532:0084.000A"), 10u);
    EXPECT_EQ(hidSequence("0003:1532:0084.1.0001"), 1u);
    EXPECT_EQ(hidSequence("0003:1532:0084"), std::nullopt);
    EXPECT_EQ(hidSequence("0003:1532:0084."), std::nullopt);
}

TEST(SysfsParsing, UsbLocation) {
    // The bus starts at bit 48 and up to six ports follow, a byte each from bit 40 down: bus 3
    // with 1.4.2 gives 03 01 04 02.
    const std::tuple<std::uint64_t, const char*, std::optional<std::int64_t>> rows[] = {
        {1, "2\n", 0x0001'0200'0000'0000},
        {3, "1.4.2", 0x0003'0104'0200'0000},
        {255, "255.1.2.3.4.5", 0x00FF'FF01'0203'0405},
        {1, "1.2.3.4.5.6.7", std::nullopt},
        {1, "256", std::nullopt},
        {256, "1", std::nullopt},
        {0, "1", std::nullopt},
        {1, "", std::nullopt},
        {1, "1..2", std::nullopt},
        {1, "1.", std::nullopt},
        {1, "a", std::nullopt},
    };
    for (const auto& [bus, devpath, location] : rows)
        EXPECT_EQ(usbLocation(bus, devpath), location) << bus << " " << devpath;
}

TEST(SysfsParsing, BluetoothAddressAndNodeNames) {
    EXPECT_EQ(bluetoothAddress("c8:7f:54:A1:02:3b\n"), 0xC87F54A1023B);
    // The last text has the 17 characters of a good address, so a length check alone would let it
    // pass.
    for (const char* bad : {"", "c8:7f:54:a1:02", "c8-7f-54-a1-02-3b", "c8:7f:54:a1:02:3g",
                            "c8:7f:54:a1:02:3b:", " c8:7f:54:a1:02:3"})
        EXPECT_EQ(bluetoothAddress(bad), std::nullopt) << bad;
    EXPECT_TRUE(isHidrawName("hidraw0"));
    EXPECT_TRUE(isHidrawName("hidraw123"));
    for (const char* bad : {"hidraw", "hidraw1/../x", "../hidraw1", "hidraw-1", "Hidraw1"})
        EXPECT_FALSE(isHidrawName(bad)) << bad;
}
