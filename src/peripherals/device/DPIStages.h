#pragma once
// DPIStages: the stage list a mouse's DPI button cycles through, each stage in a device slot.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/device/RGB.h"

namespace cobaltine {

struct DPIStages {
    struct Stage {
        // A vertical value equal to the DPI is kept as none: a stage carries a vertical value
        // only when it differs from its DPI.
        Stage(std::uint8_t id, int dpi, std::optional<int> vertical = std::nullopt,
              std::optional<RGB> color = std::nullopt)
            : id(id), dpi(dpi), vertical(vertical == dpi ? std::nullopt : vertical), color(color) {}

        std::uint8_t id;  // the device slot the stage occupies
        int dpi;
        std::optional<int> vertical;  // a separate vertical DPI
        std::optional<RGB> color;

        friend bool operator==(const Stage&, const Stage&) = default;
    };

    DPIStages() = default;
    DPIStages(std::uint8_t activeID, std::vector<Stage> stages,
              std::optional<int> profile = std::nullopt)
        : activeID(activeID), stages(std::move(stages)), profile(profile) {}

    std::uint8_t activeID = 0;
    std::vector<Stage> stages;   // in the device's order
    std::optional<int> profile;  // the on-board profile the list belongs to

    // The DPI of the first stage with `id`, when the list belongs to `inProfile` (or to none).
    [[nodiscard]] std::optional<int> dpi(std::uint8_t id, int inProfile) const;
    // A copy with one more stage in a free slot, or none at the limit or without a free slot.
    // The new stage repeats the last stage's DPI (`dpi` only for an empty list).
    [[nodiscard]] std::optional<DPIStages> adding(int dpi, const std::vector<std::uint8_t>& slots,
                                                  int limit) const;
    // More stages than `minimum`, `id` is not the active stage, and some stage has it.
    [[nodiscard]] bool canRemove(std::uint8_t id, int minimum) const;

    friend bool operator==(const DPIStages&, const DPIStages&) = default;
};

}  // namespace cobaltine
