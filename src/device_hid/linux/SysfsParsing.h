#pragma once
// The text forms of sysfs attributes a HID node's properties come from. Pure functions over
// what the kernel wrote (outside input: every form is checked and anything else gives none).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine::sysfs {

// The bus and ids of HID_ID ("0003:00001532:00000084").
struct HidID {
    int bus = 0;
    int vendorID = 0;
    int productID = 0;

    friend bool operator==(const HidID&, const HidID&) = default;
};

// KEY=VALUE lines of a uevent file; lines without "=" are skipped, a later key wins.
[[nodiscard]] std::map<std::string, std::string> uevent(std::string_view text);
// An attribute's text without the kernel's line break (one trailing "\n").
[[nodiscard]] std::string_view attribute(std::string_view text);
// Unsigned hexadecimal ("0200", "03"; at most 16 digits, up to one trailing line break).
[[nodiscard]] std::optional<std::uint64_t> hex(std::string_view text);
// Unsigned decimal (at most 18 digits, up to one trailing line break).
[[nodiscard]] std::optional<std::uint64_t> decimal(std::string_view text);
[[nodiscard]] std::optional<HidID> hidID(std::string_view text);
// The hexadecimal number after the last "." of a HID device's name ("0003:1532:0084.000A": 10).
[[nodiscard]] std::optional<std::uint64_t> hidSequence(std::string_view name);
// A USB device's place: the bus number and the ports of its device path ("2.3"), one byte each
// from bit 48 down (bus << 48 | 2 << 40 | 3 << 32). None when a number exceeds a byte, the bus
// is 0 or the path has more than six ports.
[[nodiscard]] std::optional<std::int64_t> usbLocation(std::uint64_t bus, std::string_view devpath);
// A 48-bit Bluetooth address "aa:bb:cc:dd:ee:ff" (either case) as a number.
[[nodiscard]] std::optional<std::int64_t> bluetoothAddress(std::string_view text);
// "hidraw" followed by decimal digits: the only node names a backend accepts from an event.
[[nodiscard]] bool isHidrawName(std::string_view name);
// "event" followed by decimal digits: the evdev node names that are opened below /dev/input.
[[nodiscard]] bool isEventName(std::string_view name);

}  // namespace cobaltine::sysfs
