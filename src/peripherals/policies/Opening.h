#pragma once
// Opening: gives up on device candidates whose opening keeps failing with a lasting error (one
// that will recur when the same device is opened again). Passing failures neither count nor
// clear the count.
#include <unordered_map>
#include <vector>

#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/DeviceCandidate.h"

namespace cobaltine {

class Opening {
  public:
    // Lasting failures after which a candidate is given up.
    static constexpr int attempts = 3;

    // A PeripheralError answers by its own set (isLasting); a failure of the layer below says
    // itself, and counts as lasting unless that layer knows it passes.
    [[nodiscard]] static bool isLasting(const AnyError& error);

    void failed(const DeviceCandidate& candidate, bool isLasting);
    void opened(const DeviceCandidate& candidate);
    // Forgets the counts of every candidate not in the list.
    void keep(const std::vector<DeviceCandidate>& candidates);
    void reset();

    [[nodiscard]] bool isGivenUp(const DeviceCandidate& candidate) const;
    // The given-up candidates by ascending id.
    [[nodiscard]] std::vector<DeviceCandidate> givenUp() const;

  private:
    std::unordered_map<DeviceCandidate, int> lasting_;
};

}  // namespace cobaltine
