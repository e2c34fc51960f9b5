// Feeds arbitrary bytes to the parsers of sysfs attribute texts (what a kernel, or a fake tree,
// wrote): each must answer without reading past the end, overflowing or aborting, and what it
// accepts must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device_hid/linux/SysfsParsing.h"

using namespace cobaltine;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const auto& [key, value] : sysfs::uevent(text)) {
        check(!key.empty() && key.find('\n') == std::string::npos &&
              key.find('=') == std::string::npos);
        check(value.find('\n') == std::string::npos);
    }
    if (const auto value = sysfs::hex(text)) {
        char again[32];
        std::snprintf(again, sizeof again, "%llx", static_cast<unsigned long long>(*value));
        check(sysfs::hex(again) == value);
    }
    if (const auto value = sysfs::decimal(text))
        check(sysfs::decimal(std::to_string(*value)) == value);
    if (const auto id = sysfs::hidID(text))
        check(id->bus <= 0xFFFF && id->vendorID <= 0xFFFF && id->productID <= 0xFFFF);
    (void)sysfs::hidSequence(text);
    const std::uint64_t bus = size > 0 ? data[0] : 0;
    if (const auto location = sysfs::usbLocation(bus, text.substr(size > 0 ? 1 : 0)))
        check(*location >= 0 && static_cast<std::uint64_t>(*location >> 48) == bus && bus != 0);
    if (const auto address = sysfs::bluetoothAddress(text))
        check(*address >= 0 && *address < (std::int64_t{1} << 48));
    if (sysfs::isHidrawName(text))
        check(text.find('/') == std::string_view::npos && text.find('.') == std::string_view::npos);
    return 0;
}
