// Feeds arbitrary text to the user defaults file reader. Whatever it accepts must be written and
// read back as the same object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/Defaults.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto object =
        Defaults::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!object) return 0;
    if (Defaults::decode(Defaults::encode(*object)) != object) std::abort();
    return 0;
}
