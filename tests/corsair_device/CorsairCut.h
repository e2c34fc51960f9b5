#pragma once
// CorsairCut: one journaled edit of a Corsair device for the shared power-cut sweep, where it
// starts and what it does, and the sweep's row of it on a unit with a serial or on one whose
// serial is filler (a unit that shares its originals with every unit of its model).
#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorsairCutUnit.h"
#include "support/CutSweep.h"

namespace cobaltine::corsair {

struct CorsairCut {
    std::string name;
    std::function<BragiEmulator::Config()> config;
    CorsairCutUnit::Prepare prepare = nullptr;
    CorsairCutUnit::Edit edit = nullptr;
    std::optional<std::size_t> spread = std::nullopt;
    // Originals earlier edits kept, which every unit starts from.
    std::optional<std::filesystem::path> kept = std::nullopt;
    // The edit writes back what the device holds (a probe's rewrite).
    bool keepsMemory = false;
    // After each recovery a restore puts back the memory as the unit came.
    bool restoresAfter = false;
    // What the user picks on the device once its power is back, before the recovery.
    std::optional<CorsairCutUnit::Pick> pick = std::nullopt;
    // A pending journal is set aside instead of recovered, then the originals are restored.
    bool setsAside = false;

    // The row of the sweep; each unit keeps its originals in a new folder under `root`.
    [[nodiscard]] testing::CutCase row(bool isShared, const std::filesystem::path& root) const {
        auto units = std::make_shared<int>(0);
        const std::string kind = isShared ? "without a serial" : "with one";
        return testing::CutCase{
            .name = fmt::format("{} {}", name, kind),
            .make =
                [cut = *this, isShared, units, folder = root / fmt::format("{} {}", name, kind)] {
                    BragiEmulator::Config start = cut.config();
                    if (isShared) start = CorsairCutUnit::withoutSerial(std::move(start));
                    return std::make_unique<CorsairCutUnit>(std::move(start), cut.prepare, cut.edit,
                                                            folder / std::to_string(++*units),
                                                            cut.kept, cut.pick);
                },
            .isShared = isShared,
            .spread = spread,
            .keepsMemory = keepsMemory,
            .restoresAfter = restoresAfter,
            .setsAside = setsAside,
        };
    }
};

}  // namespace cobaltine::corsair
