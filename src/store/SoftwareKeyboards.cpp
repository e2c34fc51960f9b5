#include "store/SoftwareKeyboards.h"

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/input/SoftwareKeyMap.h"
#include "runtime/Log.h"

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

bool SoftwareKeyboards::isSameUnit(const DeviceCandidate& a, const DeviceCandidate& b) {
    return a.vendorID == b.vendorID && a.productID == b.productID && a.location == b.location &&
           a.slot == b.slot;
}

void SoftwareKeyboards::detachUnlisted(const std::vector<DeviceCandidate>& listed) {
    std::vector<std::string> gone;
    for (const auto& [id, keyboard] : attached_)
        if (std::none_of(listed.begin(), listed.end(), [&](const DeviceCandidate& candidate) {
                return candidate.source == keyboard.candidate.source &&
                       isSameUnit(candidate, keyboard.candidate);
            }))
            gone.push_back(id);
    for (const std::string& id : gone) {
        dropRetry(id);
        nodeChanges_.erase(id);
        attached_.erase(id);
    }
}

std::vector<SoftwareKeyboards::LeftMapped> SoftwareKeyboards::removeAll(
    const std::function<bool()>& waitMore) {
    isRemoved_ = true;
    while (!retries_.empty())
        dropRetry(retries_.begin()->first);
    std::set<std::string> waiting;
    for (const auto& [id, keyboard] : attached_)
        if (isMarked(id)) waiting.insert(id);
    std::map<std::string, LeftMapped> left;  // by id, as the last round found it
    // Each round looks at the keyboards afresh: the wait may run the main executor, where a
    // keyboard may leave, or a quit taking over the wait may clear them; a unit may go or come
    // back at its place. Only a held key makes the quit wait; meanwhile every keyboard not yet
    // cleared is tried again at each round.
    for (;;) {
        bool isHeld = false;
        for (auto id = waiting.begin(); id != waiting.end();) {
            const auto keyboard = attached_.find(*id);
            if (keyboard == attached_.end() || !isMarked(*id)) {
                left.erase(*id);
                id = waiting.erase(id);
                continue;
            }
            const Attached& board = keyboard->second;
            // A clearing that a node coming while it ran made unsure is tried again at once: a
            // node's arrival waits for nothing.
            SystemKeyMapping::Answer answer = mapping_.apply({}, board.candidate);
            for (int tries = 0;
                 answer == SystemKeyMapping::Answer::changed && tries < nodeChangeTries; ++tries)
                answer = mapping_.apply({}, board.candidate);
            switch (answer) {
                case SystemKeyMapping::Answer::taken:
                    unmark(*id);
                    left.erase(*id);
                    id = waiting.erase(id);
                    continue;
                case SystemKeyMapping::Answer::absent:
                    // Its nodes left with their keymap: nothing is left mapped, and the mark
                    // stays for its return.
                    left.erase(*id);
                    break;
                case SystemKeyMapping::Answer::refused:
                case SystemKeyMapping::Answer::leftChanged:
                    // It still carries the mapping, or a part of it: the mark stays for the next
                    // start.
                    left.insert_or_assign(*id, LeftMapped{board.name, LeftMapped::Cause::refused});
                    break;
                case SystemKeyMapping::Answer::keyHeld:
                    left.insert_or_assign(*id, LeftMapped{board.name, LeftMapped::Cause::keyHeld});
                    isHeld = true;
                    break;
                case SystemKeyMapping::Answer::changed:
                    // Its nodes kept changing under every try: the nodes the last one found took
                    // the clearing, and the mark stays for its next arrival.
                    left.erase(*id);
                    break;
            }
            ++id;
        }
        if (!isHeld || !waitMore || !waitMore()) break;
    }
    // One that left during the wait went with its nodes and its keymap. A unit attached twice
    // (listed by two sources) carries one keymap: it is named once.
    std::vector<LeftMapped> named;
    std::vector<DeviceCandidate> units;
    for (auto& [id, keyboard] : left) {
        const auto attached = attached_.find(id);
        if (attached == attached_.end()) continue;
        const DeviceCandidate& unit = attached->second.candidate;
        if (std::any_of(units.begin(), units.end(),
                        [&](const DeviceCandidate& other) { return isSameUnit(other, unit); }))
            continue;
        units.push_back(unit);
        named.push_back(std::move(keyboard));
    }
    return named;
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
    const bool wasMarked = isMarked(id);
    if (remaps.empty() && !wasMarked) return;
    // The mark is on disk before the mapping is in the kernel: however this run ends, the next
    // start knows the keyboard carries it.
    if (!wasMarked && !mark(id)) {
        Log("remapper")
            .error("the key mapping of a keyboard is not written: its mark could not be saved");
        return;
    }
    const SystemKeyMapping::Answer answer = mapping_.apply(remaps, keyboard.candidate);
    if (answer != SystemKeyMapping::Answer::changed) nodeChanges_.erase(id);
    switch (answer) {
        case SystemKeyMapping::Answer::taken:
            if (remaps.empty()) unmark(id);
            return;
        case SystemKeyMapping::Answer::changed:
            // The nodes it found took the mapping, and keep the mark; a node that came meanwhile
            // may not have, and is written at the next try. A unit whose nodes never settle is
            // left at the last of a bounded number of tries, marked for the next start.
            if (++nodeChanges_[id] <= nodeChangeTries) {
                retryLater(id);
                return;
            }
            nodeChanges_.erase(id);
            Log("remapper")
                .error(
                    "the key mapping of a keyboard is left unsure: its input nodes kept changing");
            return;
        case SystemKeyMapping::Answer::refused:
        case SystemKeyMapping::Answer::absent:
            // Nothing changed: the keyboard still carries what it carried (or left with it), and
            // a mark kept here is what lets switching off, quitting, its return and the next start
            // clear it.
            if (!wasMarked) unmark(id);
            return;
        case SystemKeyMapping::Answer::leftChanged:
            // The system refused the mapping and then the putting back of a part of it: the
            // keyboard may carry that part, and keeps the mark, new or not, for switching off, the
            // quit and the next start to clear it. A refusal is not tried again on a timer.
            Log("remapper")
                .error(
                    "the key mapping of a keyboard is left partly written: the system refused "
                    "putting it back");
            return;
        case SystemKeyMapping::Answer::keyHeld:
            // Nothing changed either; what is wanted by the time the key is up is written then.
            // A new mark stays meanwhile, so the tries again save nothing: should the run end
            // first, the next start clears a keyboard that carries nothing of this program's,
            // which changes no code.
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

std::map<std::string, std::set<std::string>> SoftwareKeyboards::marks() const {
    std::map<std::string, std::set<std::string>> read;
    const auto saved = defaults_.data(mappedKey);
    if (!saved || !saved->is_object()) return read;
    for (const auto& [connection, ids] : saved->items()) {
        if (!ids.is_array()) continue;
        for (const auto& id : ids)
            if (id.is_string()) read[connection].insert(id.get<std::string>());
    }
    return read;
}

bool SoftwareKeyboards::isMarked(const std::string& id) const {
    const auto keyboard = attached_.find(id);
    if (keyboard == attached_.end()) return false;
    const auto all = marks();
    const auto ids = all.find(keyboard->second.connection);
    return ids != all.end() && ids->second.contains(id);
}

bool SoftwareKeyboards::mark(const std::string& id) {
    auto all = marks();
    all[attached_.at(id).connection].insert(id);
    saveMarks(all);
    if (defaults_.isSaved()) return true;
    // Not on disk: taken back, so that no later call counts on it.
    unmark(id);
    return false;
}

void SoftwareKeyboards::unmark(const std::string& id) {
    auto all = marks();
    const auto ids = all.find(attached_.at(id).connection);
    if (ids == all.end() || ids->second.erase(id) == 0) return;
    if (ids->second.empty()) all.erase(ids);
    saveMarks(all);
}

void SoftwareKeyboards::saveMarks(const std::map<std::string, std::set<std::string>>& marks) {
    if (marks.empty()) {
        defaults_.remove(mappedKey);
        return;
    }
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [connection, ids] : marks)
        object[connection] = ids;
    defaults_.setData(mappedKey, object);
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
