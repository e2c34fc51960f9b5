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
    dropRetry(id);
    attached_.erase(id);
    written_.erase(id);
}

std::vector<std::string> SoftwareKeyboards::removeAll(const std::function<bool()>& waitMore) {
    isRemoved_ = true;
    while (!retries_.empty())
        dropRetry(retries_.begin()->first);
    std::vector<std::string> held;
    // Each round takes the marks afresh: the wait may run the main executor, where a keyboard
    // may leave.
    for (;;) {
        held.clear();
        for (auto id = written_.begin(); id != written_.end();) {
            const auto keyboard = attached_.find(*id);
            if (keyboard != attached_.end() && mapping_.apply({}, keyboard->second.candidate) ==
                                                   SystemKeyMapping::Answer::keyHeld) {
                held.push_back(*id++);
                continue;
            }
            id = written_.erase(id);
        }
        if (held.empty() || !waitMore || !waitMore()) return held;
    }
}

void SoftwareKeyboards::apply(const std::string& id) {
    dropRetry(id);
    const auto it = attached_.find(id);
    if (it == attached_.end()) return;
    const Attached& keyboard = it->second;
    const std::vector<KeyRemap> remaps =
        isEnabled_ && !isRemoved_
            ? SoftwareKeyMap::remaps(keyboard.arrangement, assigned(keyboard.connection))
            : std::vector<KeyRemap>{};
    if (remaps.empty() && !written_.contains(id)) return;
    switch (mapping_.apply(remaps, keyboard.candidate)) {
        case SystemKeyMapping::Answer::taken:
            if (remaps.empty())
                written_.erase(id);
            else
                written_.insert(id);
            return;
        case SystemKeyMapping::Answer::refused:
            // Nothing changed: the keyboard still carries what it carried, and a mark kept here
            // is what lets switching off and quitting clear it.
            return;
        case SystemKeyMapping::Answer::keyHeld:
            // Nothing changed either; what is wanted by the time the key is up is written then.
            retryLater(id);
            return;
    }
}

void SoftwareKeyboards::retryLater(const std::string& id) {
    retries_[id] =
        main_.setTimer(main_.clock().now() + heldKeyRetry, [keyboards = weak_from_this(), id] {
            const auto self = keyboards.lock();
            if (!self) return;
            self->retries_.erase(id);
            self->apply(id);
        });
}

void SoftwareKeyboards::dropRetry(const std::string& id) {
    const auto retry = retries_.find(id);
    if (retry == retries_.end()) return;
    main_.cancelTimer(retry->second);
    retries_.erase(retry);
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
