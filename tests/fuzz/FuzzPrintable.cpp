// Feeds arbitrary bytes, as a device's string descriptor could hold them, to the UTF-8 decoder
// and the rule for texts shown to the user: the output is well-formed UTF-8 of at most 64
// scalars, and showing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device_hid/HIDProperties.h"
#include "device_hid/Utf8.h"

using namespace cobaltine;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto scalars = utf8::decode(text);
    std::string encoded;
    for (const char32_t scalar : scalars) {
        check(scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF));
        utf8::append(encoded, scalar);
    }
    check(encoded.size() <= size);
    check(utf8::decode(encoded) == scalars);

    const std::string shown = HIDProperties::printable(text);
    const auto shownScalars = utf8::decode(shown);
    check(shownScalars.size() <= HIDProperties::shownLength);
    std::string reencoded;
    for (const char32_t scalar : shownScalars)
        utf8::append(reencoded, scalar);
    check(reencoded == shown);
    check(HIDProperties::printable(shown) == shown);
    return 0;
}
