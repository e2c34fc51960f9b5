/*
 * Turns the text of sysfs attributes, uevent files and node names into numbers and maps; a number
 * that does not fit its form gives none. Numbers other than Bluetooth addresses go through one
 * strict parser with a digit limit, after the compound forms have been cut into fields. Nothing
 * here keeps state or touches a file.
 */
#include "device_hid/linux/SysfsParsing.h"

#include <charconv>

#include "device_hid/BluetoothAddress.h"

namespace cobaltine::sysfs {

namespace {

// The whole text must be digits: from_chars takes no "0x", sign or space for an unsigned value,
// and stopping early fails the end check. The digit limits keep values in range, as 18 decimal
// digits stay below 2^63.
std::optional<std::uint64_t> number(std::string_view text, int base, std::size_t maxDigits) {
    text = attribute(text);
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::map<std::string, std::string> uevent(std::string_view text) {
    std::map<std::string, std::string> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        // An empty key is skipped like a line without "=". The first "=" splits, so "A=B=C" gives
        // A the value "B=C".
        if (equals == std::string_view::npos || equals == 0) continue;
        values[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    return values;
}

std::string_view attribute(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> hex(std::string_view text) {
    return number(text, 16, 16);
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    return number(text, 10, 18);
}

std::optional<HidID> hidID(std::string_view text) {
    // bus:vendor:product, each field hexadecimal (the kernel prints 4, 8 and 8 digits).
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto bus = number(text.substr(0, first), 16, 8);
    const auto vendor = number(text.substr(first + 1, second - first - 1), 16, 8);
    const auto product = number(text.substr(second + 1), 16, 8);
    // Eight digits may be written but the value must fit 16 bits: "00001532" gives 0x1532, while
    // "00011532" gives none.
    if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF)
        return std::nullopt;
    return HidID{static_cast<int>(*bus), static_cast<int>(*vendor), static_cast<int>(*product)};
}

std::optional<std::uint64_t> hidSequence(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view digits = name.substr(dot + 1);
    // hex would drop a trailing line break, which an attribute may have but a name may not.
    if (digits.empty() || digits.back() == '\n') return std::nullopt;
    return hex(digits);
}

// Ports fill bytes from bit 40 down to bit 0, so a seventh finds shift at -8 and gives none. Bus 1
// with "2.3" gives 0x0001020300000000. The bus is at most 0xFF, so the result is never negative.
std::optional<std::int64_t> usbLocation(std::uint64_t bus, std::string_view devpath) {
    devpath = attribute(devpath);
    if (bus == 0 || bus > 0xFF || devpath.empty()) return std::nullopt;
    std::int64_t location = static_cast<std::int64_t>(bus) << 48;
    int shift = 40;
    while (!devpath.empty()) {
        if (shift < 0) return std::nullopt;
        const std::size_t dot = devpath.find('.');
        const auto port = number(devpath.substr(0, dot), 10, 3);
        if (!port || *port > 0xFF) return std::nullopt;
        location |= static_cast<std::int64_t>(*port) << shift;
        shift -= 8;
        if (dot == std::string_view::npos) break;
        devpath = devpath.substr(dot + 1);
        if (devpath.empty()) return std::nullopt;  // a trailing "."
    }
    return location;
}

std::optional<std::int64_t> bluetoothAddress(std::string_view text) {
    return BluetoothAddress::number(attribute(text));
}

namespace {

// The prefix followed by one to nine digits.
bool isNumberedName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    const std::string_view digits = name.substr(prefix.size());
    return !digits.empty() && digits.size() <= 9 &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// A name that passes holds no slash or dot, so callers can append it to a folder and stay inside
// that folder.
bool isHidrawName(std::string_view name) {
    return isNumberedName(name, "hidraw");
}

bool isEventName(std::string_view name) {
    return isNumberedName(name, "event");
}

}  // namespace cobaltine::sysfs
