// Feeds arbitrary text to the findings file reader. Whatever it accepts must be written and read
// back as the same findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "peripherals/policies/Findings.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto findings =
        Findings::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!findings) return 0;
    if (Findings::fromJSON(findings->json()) != findings) std::abort();
    return 0;
}
