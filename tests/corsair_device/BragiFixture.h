#pragma once
// A Bragi link over the Bragi emulator's transport face, on a fake clock that the emulator moves
// whenever the link waits for an answer that never comes. A thin transport in between lets a
// test act on each written report (move the clock, change the device's faults).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "corsair_device/BragiLink.h"
#include "emulators/corsair/BragiEmulator.h"
#include "support/FakeClock.h"

namespace cobaltine::corsair {

// The emulator behind a hook that sees every report written.
class HookedBragiTransport final : public ReportTransport {
  public:
    explicit HookedBragiTransport(std::shared_ptr<BragiEmulator> device)
        : device_(std::move(device)) {}
    Status write(ByteView report) override {
        auto written = device_->write(report);
        if (afterWrite) afterWrite(report);
        return written;
    }
    Result<Bytes> receive(Seconds timeout) override { return device_->receive(timeout); }
    void discardPending() override { device_->discardPending(); }

    std::function<void(ByteView)> afterWrite;

  private:
    std::shared_ptr<BragiEmulator> device_;
};

class BragiFixture : public ::testing::Test {
  protected:
    using Config = BragiEmulator::Config;
    using Faults = BragiEmulator::Faults;
    using Refusal = BragiEmulator::Refusal;

    // A link to a new emulator with `config`; `isDirect` as the device object would hint it.
    BragiLink& connect(Config config, std::optional<bool> isDirect = std::nullopt) {
        const int length = config.length;
        device = std::make_shared<BragiEmulator>(std::move(config));
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        transport = std::make_shared<HookedBragiTransport>(device);
        link = std::make_unique<BragiLink>(
            transport, length, readings, isDirect, clock,
            [this](Seconds span) {
                pauses.push_back(span.count());
                clock->advance(span);
            },
            [] { return 0x11223344U; });
        return *link;
    }
    static Result<std::optional<std::uint64_t>> reads(std::uint64_t value) {
        return std::optional<std::uint64_t>{value};
    }
    static Result<std::optional<std::uint64_t>> noValue() { return std::optional<std::uint64_t>{}; }
    static Config receiverConfig(
        BragiEmulator::Framing framing = BragiEmulator::Framing::sessions) {
        Config config;
        config.isWired = false;
        config.framing = framing;
        return config;
    }
    static Config wiredConfig(BragiEmulator::Framing framing = BragiEmulator::Framing::sessions) {
        Config config;
        config.framing = framing;
        return config;
    }
    // The requests of one order the device received.
    std::vector<BragiEmulator::Request> requestsOf(std::uint8_t order) const {
        std::vector<BragiEmulator::Request> found;
        for (const auto& request : device->requests())
            if (request.order == order) found.push_back(request);
        return found;
    }
    // The orders the device received, in order.
    std::vector<std::uint8_t> orders() const {
        std::vector<std::uint8_t> found;
        for (const auto& request : device->requests())
            found.push_back(request.order);
        return found;
    }
    [[nodiscard]] double elapsed() const {
        return std::chrono::duration<double>(clock->now() - start).count();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MonotonicClock::TimePoint start = clock->now();
    ReadingNotes readings;
    std::vector<double> pauses;
    std::shared_ptr<BragiEmulator> device;
    std::shared_ptr<HookedBragiTransport> transport;
    std::unique_ptr<BragiLink> link;
};

}  // namespace cobaltine::corsair
