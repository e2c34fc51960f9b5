#pragma once
// BurstAirRig: an emulated Burst II Air on one connection behind a feature exchange, with a
// recording pause and a fake clock, and readers of what reached the mouse.
#include <algorithm>
#include <memory>
#include <vector>

#include "emulators/turtle_beach/BurstAirEmulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "tests/support/FakeClock.h"
#include "turtle_beach_device/BurstAirLink.h"
#include "turtle_beach_device/protocol/BurstAir.h"

namespace cobaltine::turtlebeach::testing {

struct BurstAirRig {
    using Connection = BurstAirEmulator::Connection;

    explicit BurstAirRig(Connection connection, std::uint8_t chunkSize = 0,
                         std::optional<EventSource> events = std::nullopt)
        : mouse(std::make_shared<BurstAirEmulator>(connection, chunkSize)),
          exchange(std::make_shared<FeatureExchange>(mouse,
                                                     connection == Connection::lowEnergy
                                                         ? BurstAir::LowEnergy::format()
                                                         : BurstAir::format(),
                                                     std::move(events))) {}

    [[nodiscard]] BurstAirLink::Pause pause() {
        return [this](Seconds span) { pauses.push_back(span); };
    }
    [[nodiscard]] static std::optional<BurstAirLink::Path> pathOf(Connection connection) {
        switch (connection) {
            case Connection::cable:
                return BurstAirLink::Path::cable();
            case Connection::receiver:
                return BurstAirLink::Path::receiver();
            case Connection::lowEnergy:
                break;
        }
        return BurstAirLink::Path::lowEnergy();
    }

    // The command byte of every report that reached the mouse (0x82 for every Bluetooth LE one).
    [[nodiscard]] std::vector<std::uint8_t> commands() const {
        std::vector<std::uint8_t> list;
        for (const Bytes& report : mouse->received())
            list.push_back(report[0] == BurstAir::LowEnergy::reportID ? 0x82 : report[2]);
        return list;
    }
    // The transfer payloads that reached the mouse.
    [[nodiscard]] std::vector<Bytes> payloads() const {
        std::vector<Bytes> list;
        for (const Bytes& report : mouse->received()) {
            if (report[0] == BurstAir::LowEnergy::reportID)
                list.emplace_back(report.begin() + 1, report.end());
            else if (report[2] == 0x82)
                list.emplace_back(report.begin() + 6, report.begin() + 6 + report[3]);
        }
        return list;
    }
    // How many transfers began with `first` (0x40 headers, 0xC0 commits, 0x81... chunks).
    [[nodiscard]] long transfers(std::uint8_t first) const {
        const auto all = payloads();
        return std::ranges::count_if(
            all, [first](const Bytes& p) { return !p.empty() && p[0] == first; });
    }
    // How many chunk requests reached the mouse.
    [[nodiscard]] long chunks() const {
        const auto all = payloads();
        return std::ranges::count_if(
            all, [](const Bytes& p) { return !p.empty() && p[0] >= 0x81 && p[0] <= 0xBF; });
    }

    std::shared_ptr<BurstAirEmulator> mouse;
    std::shared_ptr<FeatureExchange> exchange;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<Seconds> pauses;
};

}  // namespace cobaltine::turtlebeach::testing
