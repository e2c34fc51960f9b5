#pragma once
// BurstAirMemoryRig: an emulated Burst II Air with its mouse object over an originals folder of
// the test's own, and readers of the blocks written to the mouse.
#include <memory>
#include <optional>

#include "BurstAirRig.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "turtle_beach_device/BurstAirMouse.h"

namespace cobaltine::turtlebeach::testing {

struct BurstAirMemoryRig : BurstAirRig {
    explicit BurstAirMemoryRig(Connection connection = Connection::cable)
        : BurstAirRig(connection),
          originals(std::make_shared<OriginalFiles>(folder.store())),
          device(std::make_unique<BurstAirMouse>(exchange, mouse->productID(), "Burst II Air",
                                                 originals, pause(), clock)) {}

    // A new mouse object on the same emulator and folder, as after a restart.
    void reopen() {
        device = std::make_unique<BurstAirMouse>(exchange, mouse->productID(), "Burst II Air",
                                                 originals, pause(), clock);
    }

    // The blocks whose writes reached the mouse, by the write headers sent (block, profile).
    [[nodiscard]] std::vector<std::pair<int, int>> written() const {
        std::vector<std::pair<int, int>> list;
        for (const Bytes& p : payloads())
            if (p.size() >= 4 && p[0] == 0x40 && p[1] == 0x01) list.emplace_back(p[2], p[3]);
        return list;
    }
    // The read headers sent, as (block, profile, sub).
    [[nodiscard]] std::vector<std::tuple<int, int, int>> reads() const {
        std::vector<std::tuple<int, int, int>> list;
        for (const Bytes& p : payloads())
            if (p.size() >= 5 && p[0] == 0x40 && p[1] == 0x00) list.emplace_back(p[2], p[3], p[4]);
        return list;
    }
    // The kept original of a region of the unit, as the store names it.
    [[nodiscard]] std::optional<Bytes> original(const std::string& region) const {
        return originals->original("burstair-10f5-5002-shared-" + region);
    }

    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<OriginalFiles> originals;
    std::unique_ptr<BurstAirMouse> device;
};

}  // namespace cobaltine::turtlebeach::testing
