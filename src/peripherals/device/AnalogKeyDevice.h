/*
 * An abstract interface for reading and changing analog-key settings; failures come back in the
 * Result or Status.
 */
#pragma once
// AnalogKeyDevice: actuation points, rapid trigger and snap tap of keys that measure their travel.
// A key list of none means every key.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/device/AnalogKeysState.h"
#include "peripherals/device/RapidTrigger.h"
#include "peripherals/device/SnapTap.h"
#include "peripherals/device/Travel.h"

namespace cobaltine {

class AnalogKeyDevice {
  public:
    virtual ~AnalogKeyDevice() = default;

    // A successful Result can still hold no state, so callers check both layers before using it.
    [[nodiscard]] virtual Result<std::optional<AnalogKeysState>> analogKeysState() = 0;
    // Asks about a single key, where AnalogKeysState::travel holds the values common to the keys.
    [[nodiscard]] virtual Result<Travel> keyTravel(int key) = 0;
    [[nodiscard]] virtual Status setActuation(int value,
                                              const std::optional<std::vector<int>>& keys,
                                              std::optional<int> profile) = 0;
    [[nodiscard]] virtual Status setRapidTrigger(const RapidTrigger& trigger,
                                                 const std::optional<std::vector<int>>& keys,
                                                 std::optional<int> profile) = 0;
    // Takes no key list, unlike setRapidTrigger, so the switch cannot be limited to some keys.
    [[nodiscard]] virtual Status setContinuousRapidTrigger(bool isOn,
                                                           std::optional<int> profile) = 0;
    [[nodiscard]] virtual Status setSnapTap(const SnapTap& snapTap, std::optional<int> profile) = 0;
};

}  // namespace cobaltine
