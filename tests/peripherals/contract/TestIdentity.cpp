/*
 * Checks the text keys that identify a peripheral, its connection and its physical unit, and the
 * cleaning of the names and serials behind them. A serial or fallback text is hashed into a
 * connection key, which can then take a profile suffix. Unit keys instead keep the cleaned serial
 * readable and join it to the vendor number.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "peripherals/contract/PeripheralIdentity.h"

using namespace cobaltine;

TEST(StorageKey, FirstEightBytesOfSha256) {
    // Eight bytes at two hex digits each give a key of 16 characters.
    EXPECT_EQ(PeripheralIdentity::storageKey("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(PeripheralIdentity::storageKey(""), "e3b0c44298fc1c14");
    // UTF-8 bytes are hashed as they are (SHA-256 of "é" begins 4a99557e).
    EXPECT_EQ(PeripheralIdentity::storageKey("\xC3\xA9"), "4a99557e4033c353");
}

TEST(StorageKey, ConnectionKeyPrefersTheSerial) {
    PeripheralIdentity id{std::nullopt, Connection::wired,     std::nullopt,
                          "abc",        PeripheralKind::mouse, true,
                          std::nullopt, std::nullopt};
    EXPECT_EQ(id.connectionKey("fallback").text, "ba7816bf8f01cfea");
    // Without a serial the key is the hash of the fallback argument, which was ignored above.
    id.serialNumber.reset();
    EXPECT_EQ(id.connectionKey("").text, "e3b0c44298fc1c14");
}

// Profile 1 shares the bare key with "no profile"; other numbers, 0 included, are appended after a
// dot.
TEST(ConnectionKey, ProfileKeys) {
    const ConnectionKey key{"k"};
    EXPECT_EQ(key.profile(std::nullopt), "k");
    EXPECT_EQ(key.profile(1), "k");
    EXPECT_EQ(key.profile(0), "k.0");
    EXPECT_EQ(key.profile(2), "k.2");
}

TEST(UnitKey, SerialCleaning) {
    struct Case {
        const char* serial;
        std::optional<std::string> cleaned;
    };
    // Only ASCII letters and digits survive, with their case kept. A result that is empty or all
    // zeros counts as no serial. The RTKBee serial is rejected only in that exact case.
    const Case cases[] = {
        {"0000 0000", std::nullopt},
        {"  sn-12/34 ", "sn1234"},
        {"RTKBee123456", std::nullopt},
        {"rtkbee123456", "rtkbee123456"},
        {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits only
        {"AB\r\nCD\t", "ABCD"},
        {"", std::nullopt},
        {"a\xCC\x81"
         "b",
         "b"},                       // "a" + combining acute is one non-ASCII character
        {"X\xFF\xFEY", "XY"},        // invalid UTF-8 bytes are dropped
        {"\xE2\x80", std::nullopt},  // truncated sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitKey::cleanedSerial(c.serial), c.cleaned) << c.serial;
    EXPECT_FALSE(UnitKey(1, 2, std::nullopt).serial.has_value());
}

TEST(UnitKey, TextAndSameUnit) {
    EXPECT_EQ(UnitKey(0x1532, 0x99, "PM2201H1234567").text(), "1532-PM2201H1234567");
    // Hex numbers are lower case without leading zeros, so 0x046D becomes 46d. The product number
    // appears only when there is no serial.
    EXPECT_EQ(UnitKey(0x046D, 0xC539, std::nullopt).text(), "46d-c539-shared");

    // One vendor and one serial under two product numbers are the same unit, yet the keys stay
    // unequal because equality includes the product.
    const UnitKey cable(0x1532, 0xAB, "X1"), dongle(0x1532, 0xCD, "X1");
    EXPECT_EQ(cable.text(), dongle.text());
    EXPECT_TRUE(cable.isSameUnit(dongle));
    EXPECT_NE(cable, dongle);

    // Without serials two keys can be equal, but nothing proves they are one device, so isSameUnit
    // is false.
    const UnitKey a(0x1532, 0xAB, std::nullopt), b(0x1532, 0xAB, std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(a.text(), b.text());
    EXPECT_FALSE(a.isSameUnit(b));
    EXPECT_FALSE(UnitKey(1, 2, "X").isSameUnit(UnitKey(3, 2, "X")));

    std::unordered_set<UnitKey> set{cable, dongle, a, b};
    // Four keys go in, but a and b are equal and collapse into one.
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ((ProductID{0x1532, 0xAB}.unit("X1")), cable);
}

TEST(ModelName, RemovesOneLeadingBrand) {
    struct Case {
        const char* name;
        std::vector<std::string> brands;
        const char* expected;
    };
    // A brand matches regardless of case and only with a space after it, so "Razerblade" stays
    // whole. An empty brand is passed over, and just one match is removed.
    const Case cases[] = {
        {"Razer Viper V3 Pro", {"Razer"}, "Viper V3 Pro"},
        {"RAZER Basilisk", {"Razer"}, "Basilisk"},
        {"Razer", {"Razer"}, "Razer"},
        {"Razer ", {"Razer"}, ""},
        {"Logitech G Pro", {"", "Logitech"}, "G Pro"},
        {"Logitech G Pro", {"Logitech G"}, "Pro"},
        {"Logitech Logitech X", {"Logitech"}, "Logitech X"},
        {"Razerblade", {"Razer"}, "Razerblade"},
        {"Viper", {}, "Viper"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeripheralIdentity::modelName(c.name, c.brands), c.expected) << c.name;
}
