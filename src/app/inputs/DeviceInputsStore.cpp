/*
 * Reads the selected device's profile state for the input editor, running the device access on
 * that device's worker and resuming with a copy of the result.
 */
#include "app/inputs/DeviceInputsStore.h"

#include "peripherals/device/Peripheral.h"
#include "peripherals/device/ProfileDevice.h"
#include "runtime/JobAwaiter.h"

namespace cobaltine {

namespace device_inputs_store {

// Reads the profile state on the device's worker; none when the read fails.
Task<std::optional<ProfileState>> readProfiles(std::shared_ptr<Peripheral> device,
                                               std::shared_ptr<DeviceWorker> worker) {
    // The job holds its own reference to the device, which keeps it alive while the worker uses
    // it.
    auto job = [device]() -> std::optional<ProfileState> {
        auto* profiles = capability<ProfileDevice>(*device);
        if (profiles == nullptr) return std::nullopt;
        auto state = profiles->profileState();
        if (!state) return std::nullopt;
        return *state;
    };
    std::optional<ProfileState> state = co_await onDevice(*worker, std::move(job));
    co_return state;
}

}  // namespace device_inputs_store

Task<std::optional<ProfileState>> DeviceInputsStore::profileState() {
    const auto link = store_.selectedLink();
    // Without a complete link or the profile capability, the answer is a task that yields none and
    // never involves the worker.
    if (!link || !link->peripheral || !link->worker ||
        capability<ProfileDevice>(*link->peripheral) == nullptr)
        return []() -> Task<std::optional<ProfileState>> { co_return std::nullopt; }();
    return device_inputs_store::readProfiles(link->peripheral, link->worker);
}

}  // namespace cobaltine
