#pragma once
// Kone2Rig: an emulated Kone II behind a feature exchange, with a recording pause, a mouse object
// over an originals folder of the test's own, and readers of what reached the mouse.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulators/turtle_beach/Kone2Emulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2.h"

namespace cobaltine::turtlebeach::testing {

struct Kone2Rig {
    static constexpr const char* serial = "K2A0017342";

    // `unit` is the serial the device source reports; empty for a unit without one.
    explicit Kone2Rig(int productID = Kone2Emulator::productID, std::string unit = serial)
        : unit(std::move(unit)),
          mouse(std::make_shared<Kone2Emulator>()),
          exchange(std::make_shared<FeatureExchange>(mouse, Kone2::format())),
          originals(std::make_shared<OriginalFiles>(folder.store())),
          device(std::make_unique<Kone2Mouse>(exchange, productID, "ROCCAT Kone II", this->unit,
                                              originals, pause())) {}

    [[nodiscard]] Kone2Link::Pause pause() {
        return [this](Seconds span) { pauses.push_back(span); };
    }

    // A new mouse object on the same emulator and folder, as after a restart.
    void reopen() {
        device = std::make_unique<Kone2Mouse>(exchange, Kone2Emulator::productID, "ROCCAT Kone II",
                                              unit, originals, pause());
    }

    // The set reports that reached the mouse with this first byte.
    [[nodiscard]] std::vector<Bytes> sent(std::uint8_t reportID) const {
        std::vector<Bytes> list;
        for (const Bytes& report : mouse->received())
            if (!report.empty() && report[0] == reportID) list.push_back(report);
        return list;
    }

    std::string unit;
    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<Kone2Emulator> mouse;
    std::shared_ptr<FeatureExchange> exchange;
    std::shared_ptr<OriginalFiles> originals;
    std::vector<Seconds> pauses;
    std::unique_ptr<Kone2Mouse> device;
};

}  // namespace cobaltine::turtlebeach::testing
