/*
 * Checks how raw node texts become what the program shows: printable filters and shortens them,
 * and candidate and interface fill their fields with cleaned texts. The UTF-8 decoder is tested by
 * itself on malformed bytes.
 */
#include <gtest/gtest.h>

#include "device_hid/HIDProperties.h"
#include "device_hid/Utf8.h"

using namespace cobaltine;

TEST(HIDProperties, Printable) {
    const std::string eighty(80, 'a');
    // Left the raw text, right what is kept. Unwanted characters are removed and nothing takes
    // their place, so a tab between two words joins them, and a text of control characters alone
    // becomes empty.
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"\x01\x02\x1f\x7f", ""},
        {eighty, std::string(64, 'a')},
        {"Basilisk\tV3", "BasiliskV3"},
        {" Viper  Mini\n", " Viper  Mini"},          // spaces stay, nothing is trimmed
        {"Ultimate\u00A0Pro\u200B", "UltimatePro"},  // no-break space, zero-width space
        {"Kraken\u20DD", "Kraken"},                  // an enclosing mark
        {"Caf\u00E9 e\u0301 \u00B5\u00B2 \u20AC5 \u00A9 \u4E2D",
         "Caf\u00E9 e\u0301 \u00B5\u00B2 \u20AC5 \u00A9 \u4E2D"},
        {"a\xFF"
         "b\xC0\xAF"
         "c\xED\xA0\x80"
         "d\xE2\x82",
         "abcd"},                                          // malformed UTF-8 dropped
        {"\xF0\x9F\x8E\xAE pad", "\xF0\x9F\x8E\xAE pad"},  // a symbol outside the BMP
        {"\uE000private", "private"},
    };
    for (const auto& [text, shown] : rows)
        EXPECT_EQ(HIDProperties::printable(text), shown) << text;
    // 64 scalars, not bytes.
    std::string wide;
    // Each of the 70 characters takes two bytes. A cut at 64 bytes would leave 32 of them, so 64
    // decoded scalars tell the two limits apart.
    for (int i = 0; i < 70; ++i)
        wide += "\u00E9";
    EXPECT_EQ(utf8::decode(HIDProperties::printable(wide)).size(), 64u);
}

TEST(HIDProperties, CandidateTexts) {
    HidNode node;
    node.properties = {.registryID = 7,
                       .productID = 0x84,
                       .location = 20,
                       .product = "\x01\x02",
                       .manufacturer = "Razer\tInc",
                       .serialNumber = "AB-12 34"};
    // The product has nothing printable, so the fallback name given as the last argument is used.
    // The serial number loses its hyphen and space, AB-12 34 becoming AB1234, and the manufacturer
    // its tab.
    const DeviceCandidate candidate =
        HIDProperties::candidate(node, "razer", 0x1532, "Razer Mouse");
    EXPECT_EQ(candidate, (DeviceCandidate{.id = 7,
                                          .source = "razer",
                                          .location = 20,
                                          .vendorID = 0x1532,
                                          .productID = 0x84,
                                          .name = "Razer Mouse",
                                          .manufacturer = "RazerInc",
                                          .serialNumber = "AB1234"}));
    node.properties.product = "Naga";
    EXPECT_EQ(HIDProperties::candidate(node, "razer", 0x1532, "Razer Mouse").name, "Naga");
}

TEST(HIDProperties, InterfaceOfANodeWithoutDescriptor) {
    HidNode node;
    node.properties.transport = "Bluetooth Low Energy";
    node.properties.firmwareRevision = "1.2\n";
    // The expected value names two fields; the others must keep their defaults when there is no
    // descriptor.
    const HIDInterface interface = HIDProperties::interface(node, false);
    EXPECT_EQ(interface, (HIDInterface{.transport = "Bluetooth Low Energy", .revision = "1.2"}));
    EXPECT_TRUE(HIDProperties::usagePairs(node).empty());
}

TEST(Utf8, DecodeDropsOnlyTheBadBytes) {
    // In the fourth row the first byte calls for a continuation and x is none, so that byte goes
    // and x is decoded afresh. Overlong and too large forms leave nothing, since none of their
    // bytes stands alone.
    const std::pair<std::string, std::u32string> rows[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xC3", U""},                        // cut short
        {"\xC3x", U"x"},                      // continuation missing
        {"\x80x", U"x"},                      // stray continuation
        {"\xE0\x80\x80", U""},                // overlong
        {"\xF4\x90\x80\x80", U""},            // above U+10FFFF
        {"\xF0\x9F\x98\x80", U"\U0001F600"},  //
        {"\xF8\x88\x80\x80\x80", U""},        // five-byte form
    };
    for (const auto& [text, scalars] : rows) {
        const auto decoded = utf8::decode(text);
        EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), scalars) << text;
        // Encoding and decoding again must give the same scalars; the bytes may differ from text,
        // whose bad ones are gone by then.
        std::string encoded;
        for (const char32_t s : decoded)
            utf8::append(encoded, s);
        EXPECT_EQ(utf8::decode(encoded), decoded);
    }
}
