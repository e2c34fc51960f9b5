// Remembered choices: the values the user wrote to settings that a device keeps only while it
// runs, remembered per connection in the user defaults and written again when a device forgets
// them, at most three answered times per setting and arrival, with a growing pause while the
// device cannot be reached.
#include <algorithm>

#include "peripherals/policies/Apply.h"
#include "peripherals/policies/Keeping.h"
#include "runtime/JobAwaiter.h"
#include "store/ChosenEntry.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

constexpr std::string_view chosenPrefix = "chosen.";
// Rewrites of one setting a device answers before it is left alone until its next arrival.
constexpr int rewrites = 3;

// The rewrite of one remembered value. A device that cannot be reached silences the setting
// for a while; the write then counts as neither done nor refused. `token` stops when the store
// is gone, which the drain looks at next.
Task<WriteOutcome> rewritten(DeviceStore* store, std::stop_token token, std::string id,
                             Stored setting, Chosen value, DeviceState state,
                             std::shared_ptr<Peripheral> device,
                             std::shared_ptr<DeviceWorker> worker) {
    auto job = [device, value, setting, state] { return apply(*device, value, setting, state); };
    const cobaltine::Status status = co_await onDevice(*worker, std::move(job));
    if (token.stop_requested()) co_return WriteOutcome::silenced();
    if (!status && isUnreachable(status.error())) {
        store->silence(setting, id);
        co_return WriteOutcome::silenced();
    }
    store->attended(setting, id);
    co_return WriteOutcome::of(status);
}

}  // namespace

const std::map<std::string, Chosen>& DeviceStore::remembered(const std::string& connection) {
    if (const auto it = chosen.find(connection); it != chosen.end()) return it->second;
    std::map<std::string, Chosen> choices;
    const std::string key = std::string(chosenPrefix) + connection;
    if (const auto entry = services_.defaults.data(key)) {
        if (auto decoded = ChosenEntry::decode(*entry))
            choices = std::move(*decoded);
        else
            trace().info("{} ignored: {}", key, decoded.error().message());
    }
    return chosen[connection] = std::move(choices);
}

void DeviceStore::remember(const std::vector<std::pair<Stored, Chosen>>& values,
                           const std::string& connection) {
    if (values.empty()) return;
    std::map<std::string, Chosen> choices = remembered(connection);
    for (const auto& [setting, value] : values)
        choices.insert_or_assign(setting.name(), value);
    services_.defaults.setData(std::string(chosenPrefix) + connection,
                               ChosenEntry::encode(choices));
    chosen[connection] = std::move(choices);
}

void DeviceStore::reapply(const std::string& id) {
    const auto& all = links.get();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Link& l) {
        return l.device.id == id && !l.absence && !l.isPartial;
    });
    if (it == all.end()) return;
    const Device device = it->device;
    const auto locks = device.state.locks(device.findings, version());
    const auto at = now();
    std::vector<std::pair<Stored, Chosen>> due;
    for (const auto& [setting, value] :
         device.state.unkept(remembered(device.connectionKey.text))) {
        if (locks.contains(setting)) continue;
        if (const auto counts = reapplied.find(id); counts != reapplied.end() &&
                                                    counts->second.contains(setting) &&
                                                    counts->second.at(setting) >= rewrites)
            continue;
        if (const auto silences = silenced.find(id); silences != silenced.end())
            if (const auto pause = silences->second.find(setting);
                pause != silences->second.end() && pause->second.until > at)
                continue;
        due.emplace_back(setting, value);
    }
    if (due.empty()) return;
    for (const auto& [setting, value] : due) {
        update(id, [&](Device& d) { (void)d.state.show(value, setting); });
        QueueItem item;
        item.write = [this, token = tasks_.get_token(), id, setting, value, state = device.state](
                         std::shared_ptr<Peripheral> peripheral,
                         std::shared_ptr<DeviceWorker> worker) {
            return rewritten(this, token, id, setting, value, state, std::move(peripheral),
                             std::move(worker));
        };
        item.confirm = [] {};
        item.settings = {setting};
        queued.add(std::move(item), id, "reapply." + setting.name());
    }
    drain();
}

void DeviceStore::silence(const Stored& setting, const std::string& id) {
    auto& pauses = silenced[id];
    const int failures = (pauses.contains(setting) ? pauses[setting].failures : 0) + 1;
    pauses[setting] =
        Deferral{failures, MonotonicClock::deadline(now(), Seconds{Keeping::wait(failures)})};
}

void DeviceStore::attended(const Stored& setting, const std::string& id) {
    ++reapplied[id][setting];
    if (const auto it = silenced.find(id); it != silenced.end()) it->second.erase(setting);
}

}  // namespace cobaltine
