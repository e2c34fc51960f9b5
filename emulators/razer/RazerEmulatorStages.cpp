// The emulated mouse's DPI stages: a stages write names the active stage, and like a mouse the
// device then runs at that stage's DPI. A list it cannot hold is refused. A DPI button moves the
// active stage of the settings in effect and of the active profile (up and down stop at the last
// and first stage, the cycle goes round), and the DPI follows the stage.
#include <algorithm>

#include "emulators/razer/RazerEmulator.h"
#include "peripherals/Collections.h"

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
constexpr std::uint8_t storeInEffect = 0;

// The stage ids of a stages value, in the order the device goes through them.
std::vector<std::uint8_t> stageIDs(const Bytes& stages) {
    std::vector<std::uint8_t> ids;
    const std::size_t count = std::min<std::size_t>(stages.at(countAt), mostStages);
    for (std::size_t i = 0; i < count && firstStage + stageRecord * i < stages.size(); ++i)
        ids.push_back(stages[firstStage + stageRecord * i]);
    return ids;
}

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

void RazerEmulator::moveStage(ButtonAction::Case direction) {
    const auto current = values_.find(keyOf(Setting::dpiStages, Bytes{storeInEffect}));
    if (current == values_.end() || current->second.size() <= countAt) return;
    const std::vector<std::uint8_t> ids = stageIDs(current->second);
    const auto at = std::ranges::find(ids, current->second[activeAt]);
    if (at == ids.end()) return;
    auto index = static_cast<std::size_t>(at - ids.begin());
    if (direction == ButtonAction::Case::dpiUp)
        index = std::min(index + 1, ids.size() - 1);
    else if (direction == ButtonAction::Case::dpiDown)
        index = index == 0 ? 0 : index - 1;
    else
        index = (index + 1) % ids.size();
    const std::uint8_t next = ids[index];

    std::vector<std::uint8_t> stores{storeInEffect};
    if (const auto profile = values_.find(keyOf(Setting::activeProfile, {}));
        profile != values_.end() && isStore(profile->second[0]))
        stores.push_back(profile->second[0]);
    for (const std::uint8_t store : stores) {
        const auto stages = values_.find(keyOf(Setting::dpiStages, Bytes{store}));
        if (stages == values_.end() || stages->second.size() <= countAt ||
            !contains(stageIDs(stages->second), next))
            continue;
        stages->second[activeAt] = next;
        selectStage(stages->second);
    }
}

}  // namespace cobaltine::razer
