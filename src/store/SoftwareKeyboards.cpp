#include "store/SoftwareKeyboards.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/input/SoftwareKeyMap.h"

namespace cobaltine {

std::shared_ptr<SoftwareKeyboards> SoftwareKeyboards::make(Defaults& defaults,
                                                           SystemKeyMapping& mapping) {
    return std::shared_ptr<SoftwareKeyboards>(new SoftwareKeyboards(defaults, mapping));
}

void SoftwareKeyboards::setEnabled(bool isEnabled) {
    isEnabled_ = isEnabled;
    for (const auto& [id, keyboard] : attached_)
        apply(id);
}

std::map<int, InputAction> SoftwareKeyboards::assigned(const std::string& connection) {
    return assignments(connection).assigned();
}

void SoftwareKeyboards::assign(const std::optional<InputAction>& action, int slot,
                               const std::string& connection) {
    assignments(connection).assign(action, slot);
}

Assignments SoftwareKeyboards::assignments(const std::string& connection) {
    return Assignments(shared_from_this(), connection);
}

void SoftwareKeyboards::attach(Attached keyboard, const std::string& id) {
    attached_.insert_or_assign(id, std::move(keyboard));
    apply(id);
}

void SoftwareKeyboards::detach(const std::string& id) {
    attached_.erase(id);
    written_.erase(id);
}

void SoftwareKeyboards::removeAll() {
    for (const std::string& id : written_)
        if (const auto it = attached_.find(id); it != attached_.end())
            (void)mapping_.apply({}, it->second.candidate);
    written_.clear();
}

void SoftwareKeyboards::apply(const std::string& id) {
    const auto it = attached_.find(id);
    if (it == attached_.end()) return;
    const Attached& keyboard = it->second;
    const std::vector<KeyRemap> remaps =
        isEnabled_ ? SoftwareKeyMap::remaps(keyboard.arrangement, assigned(keyboard.connection))
                   : std::vector<KeyRemap>{};
    if (remaps.empty() && !written_.contains(id)) return;
    const bool taken = mapping_.apply(remaps, keyboard.candidate);
    if (!remaps.empty() && taken)
        written_.insert(id);
    else
        written_.erase(id);
}

std::optional<std::string> SoftwareKeyboards::data(std::string_view key) {
    const auto value = defaults_.data(key);
    if (!value) return std::nullopt;
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SoftwareKeyboards::setData(std::string_view key, const std::string& data) {
    // Kept as JSON, so the defaults file shows it as it is; anything else is kept as text.
    nlohmann::json value = nlohmann::json::parse(data, nullptr, false);
    defaults_.setData(key, value.is_discarded() ? nlohmann::json(data) : value);
}

void SoftwareKeyboards::remap(const std::string& connection) {
    for (const auto& [id, keyboard] : attached_)
        if (keyboard.connection == connection) apply(id);
}

}  // namespace cobaltine
