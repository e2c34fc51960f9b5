#pragma once
// The candidates a device source offers once started: its listener is given them on the
// source's own thread, and a detection call returns only after what the backend reported so far
// has been handled, so the list is complete when this returns.
#include <mutex>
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

}  // namespace cobaltine::testing
