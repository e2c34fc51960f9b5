// Feeds arbitrary bytes to the journal reader. Whatever it accepts must hold at most 255 entries
// and, written again, must read back as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "peripherals/files/Journal.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries = Journal::entries(ByteView(data, size));
    if (!entries) return 0;
    if (entries->size() > 255) std::abort();
    const auto bytes = Journal::bytes(*entries);
    if (!bytes) {
        // Only a name grown past 255 bytes by replacement characters cannot be written again.
        bool hasLongName = false;
        for (const auto& entry : *entries)
            hasLongName = hasLongName || entry.region.size() > 255;
        if (!hasLongName) std::abort();
        return 0;
    }
    if (Journal::entries(*bytes) != entries) std::abort();
    return 0;
}
