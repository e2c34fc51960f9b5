// The emulated mouse's DPI stages: a stages write names the active stage, and like a mouse the
// device then runs at that stage's DPI. A list it cannot hold is refused.
#include <algorithm>

#include "emulators/razer/RazerEmulator.h"

namespace cobaltine::razer {

namespace {

// The arguments of a stages write: the store, the active id, the count, then per stage its id,
// DPI, vertical DPI (16 bits each) and two zero bytes.
constexpr std::size_t activeAt = 1;
constexpr std::size_t countAt = 2;
constexpr std::size_t firstStage = 3;
constexpr std::size_t stageRecord = 7;
constexpr std::size_t mostStages = 5;
constexpr std::size_t dpiBytes = 4;  // DPI and vertical DPI

}  // namespace

bool RazerEmulator::isStageList(const Report& request) {
    const auto& arguments = request.arguments;
    const std::size_t count = arguments[countAt];
    if (count < 1 || count > mostStages) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (arguments[firstStage + stageRecord * i] == arguments[activeAt]) return true;
    return false;  // the active stage is not among them
}

void RazerEmulator::selectStage(const Bytes& stages) {
    const std::size_t count = std::min<std::size_t>(stages.at(countAt), mostStages);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = firstStage + stageRecord * i;
        if (at + 1 + dpiBytes > stages.size() || stages[at] != stages[activeAt]) continue;
        Bytes dpi{stages[0]};
        dpi.insert(dpi.end(), stages.begin() + static_cast<std::ptrdiff_t>(at + 1),
                   stages.begin() + static_cast<std::ptrdiff_t>(at + 1 + dpiBytes));
        values_[keyOf(Setting::dpi, dpi)] = clamped(Setting::dpi, dpi);
        return;
    }
}

}  // namespace cobaltine::razer
