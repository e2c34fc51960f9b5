// Feeds arbitrary JSON to the decoders of the remembered choices ("chosen." entries) and the
// remembered light effects ("light." entries). Neither may throw; whatever one accepts must be
// written and read back as the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/ChosenEntry.h"
#include "store/LightEntry.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entry = nlohmann::json::parse(
        std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (entry.is_discarded()) return 0;
    if (const auto choices = ChosenEntry::decode(entry))
        if (ChosenEntry::decode(ChosenEntry::encode(*choices)) != choices) std::abort();
    if (const auto effects = LightEntry::decode(entry))
        if (LightEntry::decode(LightEntry::encode(*effects)) != effects) std::abort();
    return 0;
}
