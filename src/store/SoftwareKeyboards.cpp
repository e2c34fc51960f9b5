#include "store/SoftwareKeyboards.h"

#include <future>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/input/SoftwareKeyMap.h"

namespace cobaltine {

std::shared_ptr<SoftwareKeyboards> SoftwareKeyboards::make(Executor& executor, Defaults& defaults,
                                                           SystemKeyMapping& mapping) {
    return std::shared_ptr<SoftwareKeyboards>(new SoftwareKeyboards(executor, defaults, mapping));
}

void SoftwareKeyboards::onMain(std::function<void()> job) {
    if (std::this_thread::get_id() == mainThread_) {
        job();
        return;
    }
    // The promise goes with the job: a job the executor drops unrun breaks it, which ends the
    // wait as well.
    std::promise<void> ran;
    std::future<void> done = ran.get_future();
    if (!executor_.post([job = std::move(job), ran = std::move(ran)]() mutable {
            job();
            ran.set_value();
        }))
        return;
    done.wait();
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
    // A refusal changes nothing: the keyboard still carries what it carried, and a mark kept
    // here is what lets switching off and quitting clear it.
    if (!mapping_.apply(remaps, keyboard.candidate)) return;
    if (remaps.empty())
        written_.erase(id);
    else
        written_.insert(id);
}

// The data is kept in the defaults as the JSON value it holds, so the file shows it as it is; a
// text that is no JSON is kept as a JSON string and given back as that text.
std::optional<std::string> SoftwareKeyboards::data(std::string_view key) {
    const auto value = defaults_.data(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SoftwareKeyboards::update(std::string_view key, const Change& change) {
    // Read, changed and stored in one job of the main executor: two keyboards changing their
    // assignments from their workers at once cannot drop each other's change.
    onMain([&] {
        const std::string changed = change(data(key));
        const nlohmann::json value = nlohmann::json::parse(changed, nullptr, false);
        defaults_.setData(
            key, value.is_discarded() || value.is_string() ? nlohmann::json(changed) : value);
    });
}

void SoftwareKeyboards::remap(const std::string& connection) {
    onMain([&] {
        for (const auto& [id, keyboard] : attached_)
            if (keyboard.connection == connection) apply(id);
    });
}

}  // namespace cobaltine
