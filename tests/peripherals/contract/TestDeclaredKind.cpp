/*
 * Checks how a device's kind is derived from its HID usages, how a revision is picked from its
 * interfaces, and what tells two device candidates apart. The kind depends on the primary usages,
 * the list of all usages and the width of the keyboard in bits, which is read from the report
 * descriptor. The same functions also accept a DeviceSource and then judge the interfaces it gives
 * for a candidate.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/DeclaredKind.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/DeviceSource.h"

using namespace cobaltine;

namespace {

HIDInterface primary(int page, int usage, std::vector<HIDUsage> usages = {}) {
    HIDInterface interface;
    interface.usagePage = page;
    interface.usage = usage;
    interface.usages = std::move(usages);
    return interface;
}

// Keyboard collection with `keys` one-bit keyboard-page inputs.
Bytes keyboardOf(std::uint8_t keys) {
    // 0x75 0x01 sets the field size to one bit and 0x95 the field count, so the width in bits
    // equals keys. The count is a one-byte item, which is why the parameter is a uint8_t.
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07,
            0x75, 0x01, 0x95, keys, 0x81, 0x02, 0xC0};
}

}  // namespace

TEST(DeclaredKind, UsageTable) {
    using K = PeripheralKind;
    struct Row {
        std::vector<HIDUsage> primary;
        std::vector<HIDUsage> all;
        int keyBits;
        std::optional<K> kind;
    };
    // In row 0 the touchpad usage wins over the keyboard. Rows 1 and 2 share their usages and
    // differ only in key bits, so the limit lies between 64 and 128. The list of all usages is
    // consulted when the primary ones decide nothing, as with vendor page 0xFF00.
    const Row rows[] = {
        {{{0x0D, 0x05}, {0x01, 0x06}}, {}, 0, K::trackpad},
        {{{0x01, 0x02}, {0x01, 0x06}}, {}, 64, K::mouse},      // boot-width keyboard: still a mouse
        {{{0x01, 0x02}, {0x01, 0x06}}, {}, 128, K::keyboard},  // wider keyboard
        {{{0x01, 0x06}}, {}, 0, K::keyboard},
        {{{0x0C, 0x01}}, {}, 0, K::headset},
        {{{0x0B, 0x20}}, {}, 0, K::headset},                                // telephony, any usage
        {{{0xFF00, 0x01}}, {{0xFF00, 0x01}, {0x0C, 0x01}}, 0, K::headset},  // decided by all
        {{{0x01, 0x02}}, {{0x0D, 0x05}}, 0, K::mouse},  // the primary usages decide first
        {{{0xFF00, 0x01}}, {{0xFF00, 0x02}}, 0, std::nullopt},
        {{}, {}, 0, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(declared(row.primary, row.all, row.keyBits), row.kind) << "row " << i;
    }
}

TEST(DeclaredKind, MouseWithKeyboardInterfaceDependsOnKeyboardWidth) {
    HIDInterface keyboard = primary(0x01, 0x06);
    keyboard.descriptor = keyboardOf(64);
    std::vector<HIDInterface> interfaces{primary(0x01, 0x02), keyboard};
    EXPECT_EQ(declared(interfaces), PeripheralKind::mouse);
    // Only the descriptor changes, not the usages, so the width parsed from it is what turns the
    // mouse into a keyboard.
    interfaces[1].descriptor = keyboardOf(128);
    EXPECT_EQ(declared(interfaces), PeripheralKind::keyboard);

    // Both primary usages are vendor-defined and decide nothing. The headset comes from 0x0C/0x01
    // in the second interface's full list.
    const std::vector<HIDInterface> vendorOnly{
        primary(0xFF00, 0x01, {{0xFF00, 0x01}}),
        primary(0xFF01, 0x02, {{0xFF01, 0x02}, {0x0C, 0x01}})};
    EXPECT_EQ(declared(vendorOnly), PeripheralKind::headset);
    EXPECT_EQ(declared(std::vector<HIDInterface>{}), std::nullopt);
}

TEST(DeviceSource, RevisionPrefersTextThenVersion) {
    auto withRevision = [](std::string revision, int version) {
        HIDInterface interface;
        interface.revision = std::move(revision);
        interface.version = version;
        return interface;
    };
    // The first text wins, not the highest, and it beats the number 300. Without a text the
    // version is printed in decimal, and version 0 counts as absent.
    EXPECT_EQ(revision(std::vector{withRevision("2.1", 0), withRevision("10.0", 300)}), "2.1");
    EXPECT_EQ(revision(std::vector{withRevision("", 0), withRevision("", 259)}), "259");
    EXPECT_EQ(revision(std::vector{withRevision("", 0)}), std::nullopt);
    EXPECT_EQ(revision(std::vector<HIDInterface>{}), std::nullopt);
}

namespace {

// Gives the same interfaces for whatever candidate is asked about. peripheral() refuses, so the
// derived functions have to manage without opening a device.
class ListedSource final : public DeviceSource {
  public:
    explicit ListedSource(std::vector<HIDInterface> interfaces)
        : interfaces_(std::move(interfaces)) {}
    std::string id() const override { return "listed"; }
    void start(OnChange) override {}
    AnyResult<std::shared_ptr<Peripheral>> peripheral(const DeviceCandidate&) override {
        return std::unexpected(PeripheralError::notSupported);
    }
    std::vector<HIDInterface> interfaces(const DeviceCandidate&) override { return interfaces_; }
    std::vector<std::string> detection(const DeviceCandidate&) override { return {}; }

  private:
    std::vector<HIDInterface> interfaces_;
};

}  // namespace

TEST(DeviceSource, DerivedOperationsReadTheCandidatesInterfaces) {
    HIDInterface mouse = primary(0x01, 0x02);
    // 0x0103 is 256 + 3, hence the decimal "259" below.
    mouse.version = 0x0103;
    ListedSource source({mouse});
    EXPECT_EQ(declaredKind(source, DeviceCandidate{}), PeripheralKind::mouse);
    EXPECT_EQ(revision(source, DeviceCandidate{}), "259");
}

TEST(DeviceCandidate, AddressAndIdentity) {
    // The address is the location in decimal, followed by a dot and the slot only when there is
    // one.
    DeviceCandidate candidate{.id = 7, .source = "razer", .location = 20};
    EXPECT_EQ(candidate.address(), "20");
    DeviceCandidate slotted = candidate;
    slotted.slot = 3;
    EXPECT_EQ(slotted.address(), "20.3");

    DeviceCandidate slotZero = candidate;
    slotZero.slot = 0;
    EXPECT_NE(candidate, slotZero);  // an absent slot is not slot 0
    // std::hash does not promise different values for unequal objects; this pins that the presence
    // of a slot goes into the hash.
    EXPECT_NE(std::hash<DeviceCandidate>{}(candidate), std::hash<DeviceCandidate>{}(slotZero));
    DeviceCandidate copy = slotted;
    EXPECT_EQ(copy, slotted);
    EXPECT_EQ(std::hash<DeviceCandidate>{}(copy), std::hash<DeviceCandidate>{}(slotted));
    // The serial number takes part in equality, so the same place with another unit is another
    // candidate.
    copy.serialNumber = "X";
    EXPECT_NE(copy, slotted);
}
