// Feeds arbitrary text to the reader of the stored software actions. Bad JSON gives no actions
// and never aborts; whatever it accepts is written and read back as the same actions, and
// validating a shortcut or macro never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "app/inputs/SoftwareAction.h"

using namespace cobaltine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto actions =
        SoftwareAction::decodeAll(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!actions) return 0;
    if (SoftwareAction::decodeAll(SoftwareAction::encodeAll(*actions)) != actions) std::abort();
    for (const auto& [button, action] : *actions) {
        // Applications are checked against the file system: not from fuzzed paths.
        if (std::holds_alternative<SoftwareAction::Application>(action.value)) continue;
        if (const auto valid = action.validated(); valid && valid->validated() != valid)
            std::abort();
    }
    return 0;
}
