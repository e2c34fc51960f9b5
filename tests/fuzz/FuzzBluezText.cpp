// Feeds arbitrary bytes, as BlueZ could send them, to the UUID and Modalias parsers: a UUID that
// parses has the text form and parses the same from its own long form; a Modalias that parses
// gives 7 bytes, its first the vendor id source of its prefix, and writing the bytes back as a
// Modalias gives them again.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device_hid/linux/BluezText.h"
#include "peripherals/contract/BluetoothUUID.h"

using namespace cobaltine;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto uuid = BluezText::uuid(text)) {
        check(uuid->size() == 4 || uuid->size() == 8 || uuid->size() == 36);
        check(*uuid == BluetoothUUID::upper(*uuid));
        check(BluetoothUUID::text(*uuid) == *uuid);
        const std::string full = uuid->size() == 36 ? *uuid
                                                    : std::string(8 - uuid->size(), '0') + *uuid +
                                                          std::string(BluetoothUUID::baseTail);
        check(BluezText::uuid(full) == uuid);
    }

    if (const auto pnp = BluezText::pnp(text)) {
        check(pnp->size() == 7);
        check((*pnp)[0] == (text.starts_with("usb:") ? 2 : 1));
        const auto word = [&](std::size_t at) { return (*pnp)[at] | (*pnp)[at + 1] << 8; };
        const std::string again =
            fmt::format("{}:v{:04X}p{:04X}d{:04X}", (*pnp)[0] == 2 ? "usb" : "bluetooth", word(1),
                        word(3), word(5));
        check(BluezText::pnp(again) == pnp);
    }
    return 0;
}
