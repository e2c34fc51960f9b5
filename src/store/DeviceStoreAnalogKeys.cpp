// Analog keys and on-board profiles: the analog-key setters and the profile activation through
// the change path, the live travel of a key, and the profile operations of the input editor,
// which run directly on the device but inside the write session.
#include <algorithm>

#include <fmt/format.h>

#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/policies/DeviceReading.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

using Device = DeviceStore::Device;

// The queue key of a change of some keys: the name with the key list, "[4, 5]" or "[]". All
// keys take the bare name, so that a change of all keys and one of no keys never replace each
// other in the queue.
std::string keyed(std::string_view name, const std::optional<std::vector<int>>& keys) {
    if (!keys) return std::string(name);
    return fmt::format("{}[{}]", name, fmt::join(*keys, ", "));
}

// The on-board profile the shown analog-key settings belong to.
std::optional<int> keysProfile(const std::optional<Device>& device) {
    if (!device || !device->state.keys) return std::nullopt;
    return device->state.keys->profile;
}

bool contains(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The profile operation and the state read after it, on the device's worker.
struct Managed {
    cobaltine::Status outcome;
    Result<DeviceState> state;
};

}  // namespace

void DeviceStore::setActuation(int value, const std::optional<std::vector<int>>& keys) {
    const auto profile = keysProfile(selected());
    change(
        keyed("actuation", keys),
        [=](Device& d) {
            if (!keys && d.state.keys) d.state.keys->travel.actuation = value;
        },
        {Stored::actuation}, writing(on<AnalogKeyDevice>([=](AnalogKeyDevice& a) {
            return a.setActuation(value, keys, profile);
        })));
}

void DeviceStore::setRapidTrigger(const RapidTrigger& rapidTrigger,
                                  const std::optional<std::vector<int>>& keys) {
    const auto profile = keysProfile(selected());
    change(
        keyed("rapidTrigger", keys),
        [=](Device& d) {
            if (!keys && d.state.keys) d.state.keys->travel.rapidTrigger = rapidTrigger;
        },
        {Stored::rapidTrigger}, writing(on<AnalogKeyDevice>([=](AnalogKeyDevice& a) {
            return a.setRapidTrigger(rapidTrigger, keys, profile);
        })));
}

void DeviceStore::setContinuousRapidTrigger(bool isOn) {
    const auto profile = keysProfile(selected());
    change(
        "continuous",
        [=](Device& d) {
            if (d.state.keys) d.state.keys->isContinuous = isOn;
        },
        {Stored::continuousRapidTrigger}, writing(on<AnalogKeyDevice>([=](AnalogKeyDevice& a) {
            return a.setContinuousRapidTrigger(isOn, profile);
        })));
}

void DeviceStore::setSnapTap(const SnapTap& snapTap) {
    const auto profile = keysProfile(selected());
    change(
        "snapTap",
        [=](Device& d) {
            if (d.state.keys) d.state.keys->snapTap = snapTap;
        },
        {Stored::snapTap}, writing(on<AnalogKeyDevice>([=](AnalogKeyDevice& a) {
            return a.setSnapTap(snapTap, profile);
        })));
}

void DeviceStore::activateProfile(int profile) {
    const auto link = selectedLink();
    if (!link) return;
    const Device& device = link->device;
    if (switching.get().contains(device.id)) return;
    if (device.state.locks(device.findings, version()).contains(Stored::activeProfile)) return;
    if (!device.state.profiles) return;
    const bool isStored = contains(device.state.profiles->stored, profile);
    if (!isStored && !contains(device.state.profiles->creatable, profile)) return;
    const std::string id = device.id;
    switching.change([&](std::set<std::string>& ids) { ids.insert(id); });
    change(
        "profile",
        [=](Device& d) {
            if (d.state.profiles) d.state.profiles->active = profile;
        },
        {Stored::activeProfile}, writing(on<ProfileDevice>([=](ProfileDevice& p) {
            if (!isStored)
                if (auto created = p.createProfile(profile); !created) return created;
            return p.activateProfile(profile);
        })));
}

Task<std::optional<Travel>> DeviceStore::keyTravel(int key) {
    const auto link = selectedLink();
    if (!link) co_return std::nullopt;
    if (!capability<AnalogKeyDevice>(*link->peripheral)) co_return std::nullopt;
    const auto worker = workerOf(link->device.id);
    if (!worker) co_return std::nullopt;
    auto job = [device = link->peripheral, key] {
        return capability<AnalogKeyDevice>(*device)->keyTravel(key);
    };
    const Result<Travel> travel = co_await onDevice(*worker, std::move(job));
    if (!travel) co_return std::nullopt;
    co_return *travel;
}

Task<bool> DeviceStore::beginDirectWrite(std::stop_token token, std::string id, std::string key) {
    if (token.stop_requested()) co_return false;
    // The drain hands the session over once only probes are left, the one under way stopped.
    ++directWaiting_;
    for (;;) {
        if (session.beginWriting()) {
            --directWaiting_;
            writing_ = WriteQueue<QueueItem>::Named{std::move(id), std::move(key)};
            co_return true;
        }
        stopProbeUnderWay();
        // Another waiter may take the session first: look again after each wake.
        const bool woken = co_await writesEnded_.wait(token);
        if (!woken) co_return false;  // the store is gone
    }
}

void DeviceStore::endDirectWrite() {
    writing_.reset();
    endWriting();
    if (!queued.isEmpty()) drain();
}

bool DeviceStore::isLocked(const std::string& id, const Stored& setting) const {
    for (const Link& link : links.get()) {
        if (link.device.id != id) continue;
        return link.device.state.locks(link.device.findings, version()).contains(setting);
    }
    return false;
}

Task<bool> DeviceStore::manageProfile(ProfileOperation operation) {
    const std::stop_token token = tasks_.get_token();
    const auto link = selectedLink();
    if (!link) co_return false;
    const std::string id = link->device.id;
    if (!capability<ProfileDevice>(*link->peripheral)) co_return false;
    if (isLocked(id, Stored::activeProfile)) co_return false;

    // A drain's side-effect test would take this write for an effect of its own.
    const bool isWriting = co_await beginDirectWrite(token, id, "profile");
    if (!isWriting) co_return false;  // the store is gone
    const bool isLockedNow = isLocked(id, Stored::activeProfile);
    const auto worker = isLockedNow ? nullptr : workerOf(id);
    if (!worker) {
        endDirectWrite();
        co_return false;
    }
    auto job = [device = link->peripheral, operation = std::move(operation)] {
        Managed managed{operation(*capability<ProfileDevice>(*device)), state(*device)};
        return managed;
    };
    Managed managed = co_await onDevice(*worker, std::move(job));
    if (token.stop_requested()) co_return managed.outcome.has_value();
    endDirectWrite();

    record(managed.outcome ? std::nullopt : std::optional(managed.outcome.error()),
           {Stored::activeProfile}, id);
    if (managed.state) update(id, [&](Device& d) { d.state = std::move(*managed.state); });
    co_return managed.outcome.has_value();
}

}  // namespace cobaltine
