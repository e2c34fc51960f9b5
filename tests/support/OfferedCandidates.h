#pragma once
// The candidates a device source offers once started: its listener is given them on the
// source's own thread, and a detection call returns only after what the backend reported so far
// has been handled, so the list is complete when this returns.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "peripherals/contract/DeviceSource.h"

namespace cobaltine::testing {

inline std::vector<DeviceCandidate> offeredCandidates(DeviceSource& source) {
    std::mutex lock;
    std::vector<DeviceCandidate> offered;
    source.start([&](std::vector<DeviceCandidate> candidates) {
        std::lock_guard guard(lock);
        offered = std::move(candidates);
    });
    (void)source.detection(DeviceCandidate{});
    std::lock_guard guard(lock);
    return offered;
}

// The candidates a source announces by itself from its own queue (one that calls back for as long
// as it lives), waiting up to `patience` of real time for a first non-empty list.
inline std::vector<DeviceCandidate> announcedCandidates(DeviceSource& source,
                                                        std::chrono::milliseconds patience) {
    struct Announced {
        std::mutex lock;
        std::vector<DeviceCandidate> list;
    };
    auto announced = std::make_shared<Announced>();
    source.start([announced](std::vector<DeviceCandidate> list) {
        std::lock_guard guard(announced->lock);
        announced->list = std::move(list);
    });
    const auto offered = [&] {
        std::lock_guard guard(announced->lock);
        return announced->list;
    };
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (offered().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return offered();
}

}  // namespace cobaltine::testing
