#pragma once
// The emulator's request log read as file deeds (writes begun, creations, deletions, with their
// file ids, in the order the device received them), and what a new device object must find after
// a power cut of an edit.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

// What a file request did.
enum class FileDeed { write, create, remove };
using FileDeeds = std::vector<std::pair<FileDeed, std::uint16_t>>;

[[nodiscard]] inline FileDeeds fileDeeds(const BragiEmulator& device) {
    FileDeeds deeds;
    std::uint16_t opened = 0;
    const auto idAt = [](const Bytes& payload, std::size_t at) {
        return static_cast<std::uint16_t>(payload.at(at) | (payload.at(at + 1) << 8));
    };
    for (const auto& request : device.requests()) {
        if (request.order == 0x0D) opened = idAt(request.payload, 1);
        if (request.order == 0x06) deeds.emplace_back(FileDeed::write, opened);
        if (request.order == 0x0B) deeds.emplace_back(FileDeed::create, idAt(request.payload, 0));
        if (request.order == 0x0C) deeds.emplace_back(FileDeed::remove, idAt(request.payload, 0));
    }
    return deeds;
}

// After a power cut of an edit, a power cycle and a new device object `again`: a pending journal
// (left exactly when `leavesJournal`) is recovered and brings back every file as `before`, new
// files removed; without one the files at the cut were `before` or `finished`.
inline void expectRecovered(CorsairPeripheral& again, const BragiEmulator& device,
                            bool leavesJournal, const std::map<std::uint16_t, Bytes>& afterCut,
                            const std::map<std::uint16_t, Bytes>& before,
                            const std::map<std::uint16_t, Bytes>& finished) {
    auto state = again.journalState();
    ASSERT_TRUE(state);
    if (leavesJournal) {
        ASSERT_TRUE(std::holds_alternative<Journal::Pending>(*state));
        ASSERT_TRUE(again.recoverJournal());
        EXPECT_EQ(device.files(), before);
    } else {
        EXPECT_TRUE(std::holds_alternative<Journal::None>(*state));
        EXPECT_TRUE(afterCut == before || afterCut == finished);
    }
}

}  // namespace cobaltine::corsair
