/*
 * Checks the pure text conversions between BlueZ's properties and the forms the central reports:
 * UUIDs, Modalias and characteristic flags. Each test walks a table of inputs and expected
 * results, with nullopt for input that must be refused whole.
 */
#include <gtest/gtest.h>

#include "device_hid/linux/BluezText.h"

namespace cobaltine {
namespace {

TEST(BluezText, UUIDsBecomeTheirTextAndMalformedOnesNothing) {
    // UUIDs on the Bluetooth base are shortened: 0000180f gives 180F, while 1234abcd needs all
    // eight digits. Others stay whole, in upper case. Refused are a bare short form, a wrong
    // length, a wrong separator and a non-hex digit.
    const struct {
        std::string_view given;
        std::optional<std::string> text;
    } cases[] = {
        {"0000180f-0000-1000-8000-00805f9b34fb", "180F"},
        {"00001812-0000-1000-8000-00805F9B34FB", "1812"},
        {"1234abcd-0000-1000-8000-00805f9b34fb", "1234ABCD"},
        {"52401523-f97c-7f90-0e7f-6c6f4e36db1c", "52401523-F97C-7F90-0E7F-6C6F4E36DB1C"},
        {"180F", std::nullopt},
        {"0000180f-0000-1000-8000-00805f9b34f", std::nullopt},
        {"0000180f-0000-1000-8000-00805f9b34fbb", std::nullopt},
        {"0000180f+0000-1000-8000-00805f9b34fb", std::nullopt},
        {"0000180g-0000-1000-8000-00805f9b34fb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluezText::uuid(c.given), c.text) << c.given;
}

TEST(BluezText, ModaliasBecomesThePnpIdAndMalformedOnesNothing) {
    // Numbers come out low byte first, so version 0102 ends in 02 01. Each field needs exactly
    // four hex digits of either case, and nothing may follow the last.
    const struct {
        std::string_view given;
        std::optional<Bytes> pnp;
    } cases[] = {
        {"usb:v046DpB03Cd0001", Bytes{0x02, 0x6D, 0x04, 0x3C, 0xB0, 0x01, 0x00}},
        {"bluetooth:v000Fp1200d1436", Bytes{0x01, 0x0F, 0x00, 0x00, 0x12, 0x36, 0x14}},
        {"usb:v1532p00aad0102", Bytes{0x02, 0x32, 0x15, 0xAA, 0x00, 0x02, 0x01}},
        {"usb:v046DpB03C", std::nullopt},
        {"usb:v046DpB03Cd0001x", std::nullopt},
        {"usb:v46DpB03Cd0001", std::nullopt},
        {"pci:v046DpB03Cd0001", std::nullopt},
        {"usb:p046Dv B03Cd0001", std::nullopt},
        {"usb:v046GpB03Cd0001", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluezText::pnp(c.given), c.pnp) << c.given;
}

TEST(BluezText, FlagsBecomeThePropertiesByte) {
    // Each known flag sets its own bit, and bits combine: read 0x02 with notify 0x10 gives 0x12.
    // Names without a bit, such as encrypt-write, add nothing.
    const struct {
        std::vector<std::string> flags;
        std::uint8_t properties;
    } cases[] = {
        {{"broadcast"}, 0x01},
        {{"read"}, 0x02},
        {{"write-without-response"}, 0x04},
        {{"write"}, 0x08},
        {{"notify"}, 0x10},
        {{"indicate"}, 0x20},
        {{"authenticated-signed-writes"}, 0x40},
        {{"extended-properties"}, 0x80},
        {{"read", "notify"}, 0x12},
        {{"write", "encrypt-write", "reliable-write"}, 0x08},
        {{}, 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BluezText::properties(c.flags), c.properties)
            << ::testing::PrintToString(c.flags);
}

}  // namespace
}  // namespace cobaltine
