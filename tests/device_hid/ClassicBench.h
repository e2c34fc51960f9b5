#pragma once
// A classic Bluetooth source on the manual executor and its fake clock, over a simulated
// classic platform, for the classic source and RFCOMM channel tests. Calls that hop onto the
// queue run on a second thread while the test runs the queue (offQueue).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/BluetoothAddress.h"
#include "device_hid/ClassicSource.h"
#include "device_hid/RFCOMMChannel.h"
#include "emulators/bluetooth/SdpElements.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "peripherals/contract/BluetoothJoin.h"
#include "tests/support/ManualExecutor.h"
#include "tests/support/OffQueue.h"

namespace cobaltine::testing {

// A peer that answers every read with the bytes it read, and keeps what it read.
class EchoingClassicPeer final : public SimulatedClassicPlatform::Peer {
  public:
    std::vector<Bytes> received(ByteView bytes) override {
        std::lock_guard guard(lock_);
        heard_.emplace_back(bytes.begin(), bytes.end());
        return {Bytes(bytes.begin(), bytes.end())};
    }
    [[nodiscard]] std::vector<Bytes> heard() const {
        std::lock_guard guard(lock_);
        return heard_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<Bytes> heard_;
};

inline constexpr std::uint8_t benchChannel = 3;

// A connected headset whose records offer a serial port on channel 3 and a PnP record of the
// vendor, with an echoing peer on that channel.
inline SimulatedClassicPlatform::Device classicHeadset(
    std::string address, std::string name, int vendor = 0x009E,
    std::shared_ptr<EchoingClassicPeer> peer = std::make_shared<EchoingClassicPeer>()) {
    using namespace SdpElements;
    SimulatedClassicPlatform::Device device;
    device.paired = {.address = std::move(address),
                     .name = std::move(name),
                     .classMajor = 4,
                     .classMinor = 1,
                     .isConnected = true};
    device.records =
        attributeLists({serviceRecord({uuid16(0x1101)}, "Serial", benchChannel),
                        pnpRecord(1, static_cast<std::uint16_t>(vendor), 0x4020, 0x100)});
    device.peers[benchChannel] = std::move(peer);
    return device;
}

struct ClassicBench {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<SimulatedClassicPlatform> platform =
        std::make_shared<SimulatedClassicPlatform>(executor);

    FakeClock& clock() { return executor->fakeClock(); }

    // Runs `call` on another thread while this one runs the queue (and moves the clock by
    // `advance` whenever a thread waits on it), until the call returns.
    template <class F>
    auto offQueue(F call, std::optional<Seconds> advance = std::nullopt) {
        return testing::offQueue(*executor, std::move(call), advance);
    }

    // Runs what the platform's thread posts until `done`, at most 5 s of real time. `done` may
    // also wait on the platform's thread, which posts nothing when it drops a stream.
    bool settle(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < giveUp) {
            executor->runUntilIdle();
            if (done()) return true;
            (void)executor->runPosted(Seconds{0.001});
        }
        return done();
    }
};

// The candidate the source makes of a device with a PnP record.
inline DeviceCandidate classicCandidate(const std::string& address, const std::string& name,
                                        int vendor, int product) {
    const std::uint64_t id = BluetoothJoin::id(vendor, product, name, address);
    return DeviceCandidate{.id = id,
                           .source = "classic",
                           .location = BluetoothAddress::number(address).value_or(0),
                           .slot = std::nullopt,
                           .vendorID = vendor,
                           .productID = product,
                           .name = name,
                           .manufacturer = "",
                           .serialNumber = ""};
}

}  // namespace cobaltine::testing
