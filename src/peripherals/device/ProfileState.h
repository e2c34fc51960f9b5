#pragma once
// ProfileState: a device's on-board profiles and which can be selected, created or deleted.
#include <optional>
#include <vector>

#include "peripherals/Result.h"

namespace cobaltine {

struct ProfileState {
    struct Row {
        int id;
        bool isDefault;
        bool isActive;
        bool isSelectable;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The deriving construction drivers use: stored and slots completed and sorted, selectable,
    // creatable and deletable derived (see the .cpp).
    [[nodiscard]] static ProfileState derive(int active, const std::vector<int>& stored,
                                             const std::optional<std::vector<int>>& slots,
                                             bool canCreate, bool canDelete,
                                             bool confirmsActivation, std::optional<int> standard);

    int active = 0;
    std::vector<int> stored;      // ascending, the active one included
    std::vector<int> slots;       // every number the device can hold, ascending
    std::vector<int> selectable;  // can be activated
    std::vector<int> creatable;   // free numbers where a profile can be created
    std::vector<int> deletable;
    bool confirmsActivation = false;  // set by the driver
    std::optional<int> standard;      // the device's default profile
    bool isLimitKnown = true;         // false when the device did not say how many it holds

    // One row per slot, in order.
    [[nodiscard]] std::vector<Row> rows() const;
    // Distinct profile numbers that are selectable or creatable.
    [[nodiscard]] int reachable() const;
    // Refuses (stale) a write prepared for a profile that is no longer the active one.
    [[nodiscard]] Status requireCurrent(std::optional<int> profile) const;

    friend bool operator==(const ProfileState&, const ProfileState&) = default;
};

}  // namespace cobaltine
