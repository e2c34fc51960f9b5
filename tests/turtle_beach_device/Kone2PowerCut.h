#pragma once
// Kone2PowerCut: cuts the power of an emulated Kone II after each report an operation exchanges,
// then powers it up and opens a new mouse object on the same originals folder, as after a crash.
// The journal must be pending exactly when the cut came once the operation's first write had
// begun, and recovery must bring every block back byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

#include "Kone2Rig.h"

namespace cobaltine::turtlebeach::testing {

struct Kone2PowerCutCase {
    const char* name;
    // Brings a fresh rig to the state the operation starts from (the active profile, earlier
    // writes whose originals are kept).
    std::function<void(Kone2Rig&)> prepare;
    std::function<Status(Kone2Mouse&)> operation;
};

// Every block of the mouse's memory: the global block, then each profile's settings and buttons.
inline std::vector<Bytes> kone2PowerCutMemory(const Kone2Emulator& mouse) {
    std::vector<Bytes> blocks{mouse.global()};
    for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
        blocks.push_back(mouse.settings(profile));
        blocks.push_back(mouse.buttons(profile));
    }
    return blocks;
}

inline void kone2SweepPowerCuts(const Kone2PowerCutCase& row) {
    SCOPED_TRACE(row.name);
    Kone2Rig clean;
    row.prepare(clean);
    const std::vector<Bytes> before = kone2PowerCutMemory(*clean.mouse);
    const std::size_t start = clean.mouse->traffic().size();
    ASSERT_TRUE(row.operation(*clean.device).has_value());
    ASSERT_NE(kone2PowerCutMemory(*clean.mouse), before);
    const auto traffic = clean.mouse->traffic();
    const std::size_t reports = traffic.size() - start;
    // The journal is written once every read is done, just before the first block write: the
    // global block itself, or the select (a set and its status read) before a profile block.
    std::size_t firstWrite = reports;
    for (std::size_t i = 0; i < reports; ++i) {
        const auto [id, isSet] = traffic[start + i];
        if (!isSet || (id != 0x06 && id != 0x07 && id != 0x11)) continue;
        firstWrite = id == 0x11 ? i : i - 2;
        break;
    }
    ASSERT_LT(firstWrite, reports);

    for (std::size_t k = 0; k < reports; ++k) {
        SCOPED_TRACE(k);
        Kone2Rig cut;
        row.prepare(cut);
        ASSERT_EQ(kone2PowerCutMemory(*cut.mouse), before);
        cut.mouse->cutPowerAfter(static_cast<int>(k));
        EXPECT_FALSE(row.operation(*cut.device).has_value());
        cut.mouse->powerCycle();
        cut.reopen();

        const auto state = cut.device->journalState();
        ASSERT_TRUE(state.has_value());
        const bool pending = std::holds_alternative<Journal::Pending>(*state);
        EXPECT_EQ(pending, k >= firstWrite);
        if (pending) {
            ASSERT_TRUE(cut.device->recoverJournal().has_value());
            EXPECT_TRUE(std::holds_alternative<Journal::None>(*cut.device->journalState()));
        }
        EXPECT_EQ(kone2PowerCutMemory(*cut.mouse), before);
    }
}

}  // namespace cobaltine::turtlebeach::testing
