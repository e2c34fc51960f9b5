#pragma once
// A Bluetooth LE source on the manual executor and its fake clock, over the simulated HID backend
// and a simulated central, for the source and GATT transport tests. Calls that hop onto the
// source's queue run on a second thread while the test runs the queue (offQueue).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/BluetoothSource.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "peripherals/contract/BluetoothJoin.h"
#include "peripherals/contract/BluetoothLink.h"
#include "runtime/LogCapture.h"
#include "tests/support/ManualExecutor.h"
#include "tests/support/OffQueue.h"

namespace cobaltine::testing {

inline constexpr int benchVendor = 0x1532;
inline const BluetoothService benchService{.service = "F000AA00-0451-4000-B000-000000000000",
                                           .write = "F000AA01-0451-4000-B000-000000000000",
                                           .notify = "F000AA02-0451-4000-B000-000000000000"};

// A vendor service that answers each write with the request itself, as one notification.
class EchoingVendorService final : public ReportTransport {
  public:
    Status write(ByteView request) override {
        std::lock_guard guard(lock_);
        replies_.emplace_back(request.begin(), request.end());
        return ok();
    }
    Result<Bytes> receive(Seconds) override {
        std::lock_guard guard(lock_);
        if (replies_.empty()) return fail(PeripheralError::timeout);
        Bytes first = std::move(replies_.front());
        replies_.erase(replies_.begin());
        return first;
    }
    void discardPending() override {
        std::lock_guard guard(lock_);
        replies_.clear();
    }

  private:
    std::mutex lock_;
    std::vector<Bytes> replies_;
};

// A peripheral of the bench's vendor with its vendor service echoing.
inline SimulatedPeripheral benchPeripheral(std::string identifier, std::string name,
                                           std::uint64_t address) {
    SimulatedPeripheral peripheral;
    peripheral.identifier = std::move(identifier);
    peripheral.name = std::move(name);
    peripheral.address = address;
    peripheral.vendorID = benchVendor;
    peripheral.productID = 0x00AA;
    peripheral.services = {"1812", "180F", "180A", benchService.service};
    peripheral.vendor = benchService;
    peripheral.backing = std::make_shared<EchoingVendorService>();
    return peripheral;
}

// The candidate the source makes of the peripheral's HID node.
inline DeviceCandidate candidateOf(const SimulatedPeripheral& peripheral) {
    const std::string name = peripheral.name.value_or("");
    const std::uint64_t id = BluetoothJoin::id(peripheral.vendorID, peripheral.productID, name,
                                               peripheral.addressText());
    return DeviceCandidate{.id = id,
                           .source = "ble",
                           .location = static_cast<std::int64_t>(peripheral.address),
                           .slot = std::nullopt,
                           .vendorID = peripheral.vendorID,
                           .productID = peripheral.productID,
                           .name = name,
                           .manufacturer = "",
                           .serialNumber = peripheral.addressText()};
}

struct BluetoothBench {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    std::shared_ptr<SimulatedCentral> central;
    std::shared_ptr<BluetoothSource> source;
    std::vector<std::vector<DeviceCandidate>> changes;
    // The last link the profile's make received.
    std::shared_ptr<std::optional<BluetoothLink>> made =
        std::make_shared<std::optional<BluetoothLink>>();
    LogCapture logs;

    explicit BluetoothBench(BluetoothCentral::State state = BluetoothCentral::State::poweredOn,
                            std::optional<Claims> claims = std::nullopt)
        : central(std::make_shared<SimulatedCentral>(executor, state)) {
        BluetoothProfile profile;
        profile.manufacturers = {"Razer"};
        profile.vendorIDs = {benchVendor};
        profile.service = benchService;
        profile.make = [made = made](const BluetoothLink& link) {
            *made = link;
            return std::make_shared<BluetoothBatteryDevice>(link);
        };
        source = std::make_shared<BluetoothSource>(std::vector<BluetoothProfile>{profile},
                                                   std::move(claims), central, backend);
    }

    ~BluetoothBench() {
        // The links the test kept hold connections, whose central holds the executor.
        made->reset();
    }

    FakeClock& clock() { return executor->fakeClock(); }

    void start() {
        source->start([this](std::vector<DeviceCandidate> list) { changes.push_back(list); });
        executor->runUntilIdle();
    }

    // The peripheral's HID node plugged in, and (unless left out) the peripheral among the
    // system's connected ones.
    HidNode plug(const SimulatedPeripheral& peripheral, bool isSystemConnected = true) {
        if (isSystemConnected) central->add(peripheral);
        HidNode node =
            backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, PeripheralKind::mouse));
        executor->runUntilIdle();
        return node;
    }

    // The last list announced.
    [[nodiscard]] std::vector<DeviceCandidate> announced() const {
        return changes.empty() ? std::vector<DeviceCandidate>{} : changes.back();
    }

    [[nodiscard]] bool logged(const std::string& message) const {
        for (const std::string& line : logs.messages("bluetooth"))
            if (line == message) return true;
        return false;
    }

    // Runs `call` on a second thread while this thread runs the queue, until it returns; with
    // `advance`, the clock moves by it each time the call waits on the clock.
    template <class F>
    auto offQueue(F call, std::optional<Seconds> advance = std::nullopt) {
        return testing::offQueue(*executor, std::move(call), advance);
    }

    AnyResult<std::shared_ptr<Peripheral>> open(const DeviceCandidate& candidate) {
        return offQueue([&] { return source->peripheral(candidate); });
    }
};

}  // namespace cobaltine::testing
