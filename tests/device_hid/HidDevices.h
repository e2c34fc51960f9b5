#pragma once
// Simulated HID devices for the source tests: a device that shows the properties it is given,
// records the feature requests that reach it and answers them; nodes on USB or Bluetooth LE; and
// a backend wrapper that counts what happens to the connections it opens.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pthread.h>

#include "emulators/hid/EmulatedHidDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/files/ConfirmationStore.h"

namespace cobaltine::testing {

class ScriptedHidDevice final : public EmulatedHidDevice {
  public:
    struct Get {
        std::uint8_t id;
        std::size_t length;  // as it reached the device, the id byte included
        friend bool operator==(const Get&, const Get&) = default;
    };

    explicit ScriptedHidDevice(HidNodeProperties properties) : properties_(std::move(properties)) {}

    HidNodeProperties properties() const override { return properties_; }

    // The stored report, else the id and zeros; cut to the length asked.
    AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override {
        std::lock_guard guard(lock_);
        gets_.push_back({reportID, length});
        Bytes report = stored_.contains(reportID) ? stored_[reportID] : Bytes(length, 0);
        if (!stored_.contains(reportID) && !report.empty()) report[0] = reportID;
        if (report.size() > length) report.resize(length);
        return report;
    }
    AnyStatus setFeature(std::uint8_t reportID, ByteView report) override {
        std::lock_guard guard(lock_);
        sets_.emplace_back(report.begin(), report.end());
        stored_[reportID].assign(report.begin(), report.end());
        return {};
    }

    std::vector<Get> gets() const {
        std::lock_guard guard(lock_);
        return gets_;
    }
    std::vector<Bytes> sets() const {
        std::lock_guard guard(lock_);
        return sets_;
    }

  private:
    const HidNodeProperties properties_;
    mutable std::mutex lock_;
    std::map<std::uint8_t, Bytes> stored_;
    std::vector<Get> gets_;
    std::vector<Bytes> sets_;
};

// A device that speaks in input and output reports: it records every output report with its
// id, echoes it as input while `echoes` holds, and keeps a current input report for GET_REPORT,
// calling `onGet` (when set) before it answers one.
class ReportDevice final : public EmulatedHidDevice {
  public:
    explicit ReportDevice(HidNodeProperties properties) : properties_(std::move(properties)) {}

    HidNodeProperties properties() const override { return properties_; }
    AnyStatus output(std::uint8_t reportID, ByteView report) override {
        {
            std::lock_guard guard(lock_);
            outputs_.emplace_back(reportID, Bytes(report.begin(), report.end()));
        }
        if (echoes) sendInput(Bytes(report.begin(), report.end()));
        return {};
    }
    AnyResult<Bytes> getInput(std::uint8_t, std::size_t length) override {
        if (onGet) onGet();
        std::lock_guard guard(lock_);
        Bytes value = input_;
        if (value.size() > length) value.resize(length);
        return value;
    }

    std::vector<std::pair<std::uint8_t, Bytes>> outputs() const {
        std::lock_guard guard(lock_);
        return outputs_;
    }
    void setInput(Bytes value) {
        std::lock_guard guard(lock_);
        input_ = std::move(value);
    }

    std::atomic<bool> echoes = true;
    std::function<void()> onGet;  // set before the device is used

  private:
    const HidNodeProperties properties_;
    mutable std::mutex lock_;
    std::vector<std::pair<std::uint8_t, Bytes>> outputs_;
    Bytes input_ = Bytes(20, 0);
};

// Confirmation outcomes kept in memory, with every outcome stored, in order.
class MemoryConfirmations final : public ConfirmationStore {
  public:
    std::optional<ProtocolConfirmation> confirmation(const ConfirmationKey& key) const override {
        std::lock_guard guard(lock_);
        const auto found = stored_.find(key);
        return found == stored_.end() ? std::nullopt : std::optional(found->second);
    }
    bool setConfirmation(ProtocolConfirmation confirmation, const ConfirmationKey& key) override {
        std::lock_guard guard(lock_);
        history_.push_back(confirmation);
        stored_[key] = confirmation;
        return true;
    }
    std::vector<ProtocolConfirmation> history() const {
        std::lock_guard guard(lock_);
        return history_;
    }

  private:
    mutable std::mutex lock_;
    std::unordered_map<ConfirmationKey, ProtocolConfirmation> stored_;
    std::vector<ProtocolConfirmation> history_;
};

// A node of a composite USB device at `location` whose HID interfaces are `declared`; the
// descriptor line reads "usb class 00/00/00 bcdDevice 0200 interfaces [...]".
inline HidNodeProperties usbNode(int vendorID, std::int64_t location, int number,
                                 std::set<int> declared, Bytes descriptor,
                                 std::string product = "Device") {
    UsbAncestry usb{.interfaceNumber = number,
                    .deviceClass = 0,
                    .deviceSubClass = 0,
                    .deviceProtocol = 0,
                    .bcdDevice = 0x0200};
    for (const int n : declared)
        usb.interfaces.push_back({.number = n,
                                  .interfaceClass = 3,
                                  .subClass = n == 1 ? 0 : 1,
                                  .protocol = n == 1 ? 0 : (n == 0 ? 2 : 1)});
    return {.vendorID = vendorID,
            .productID = 0x0084,
            .transport = "USB",
            .location = location,
            .product = std::move(product),
            .reportDescriptor = std::move(descriptor),
            .usb = std::move(usb)};
}

// A node of a Bluetooth LE device: no USB interface number.
inline HidNodeProperties lowEnergyNode(int vendorID, std::int64_t location, Bytes descriptor,
                                       std::string product = "Device") {
    return {.vendorID = vendorID,
            .productID = 0x0085,
            .transport = std::string(HIDInterface::lowEnergy),
            .location = location,
            .product = std::move(product),
            .reportDescriptor = std::move(descriptor)};
}

// Plugs a scripted device into the backend.
inline std::pair<HidNode, std::shared_ptr<ScriptedHidDevice>> plugged(
    SimulatedHidBackend& backend, HidNodeProperties properties) {
    auto device = std::make_shared<ScriptedHidDevice>(std::move(properties));
    return {backend.plug(device), device};
}

// A device object as a source's factory made it: what it was handed and on which thread.
struct MadeDevice final : Peripheral {
    std::shared_ptr<ControlTransport> control{};
    std::shared_ptr<FeatureTransport> feature{};
    std::shared_ptr<ReportTransport> reports{};
    std::shared_ptr<FeatureExchange> exchange{};
    DeviceCandidate candidate{};
    HIDInterface interface {};
    std::string thread = currentThread();

    Result<PeripheralIdentity> identify() override { return fail(PeripheralError::notSupported); }
    Result<std::optional<BatteryStatus>> battery() override { return std::nullopt; }
    std::vector<std::string> report() override { return {}; }

    static std::string currentThread() {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        return name;
    }
};

// The candidate lists a source's listener heard, from its queue.
class Heard {
  public:
    DeviceSource::OnChange listener() {
        return [this](std::vector<DeviceCandidate> list) {
            std::lock_guard guard(lock_);
            lists_.push_back(std::move(list));
        };
    }
    std::vector<std::vector<DeviceCandidate>> lists() const {
        std::lock_guard guard(lock_);
        return lists_;
    }
    std::vector<DeviceCandidate> last() const {
        std::lock_guard guard(lock_);
        return lists_.empty() ? std::vector<DeviceCandidate>{} : lists_.back();
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::vector<DeviceCandidate>> lists_;
};

// Waits (a bounded time) until `done` holds; true when it did.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A backend that passes everything to a simulated one and counts, over all the connections it
// opened, the openings, the reads begun and the closings.
class CountingBackend final : public HidBackend {
  public:
    struct Counts {
        std::atomic<int> opened = 0;
        std::atomic<int> reads = 0;
        std::atomic<int> closes = 0;
        std::atomic<int> destroyed = 0;
        // Connections destroyed (their descriptor closed) while a read was still in progress.
        std::atomic<int> destroyedWhileReading = 0;
    };

    explicit CountingBackend(std::shared_ptr<SimulatedHidBackend> inner)
        : inner_(std::move(inner)) {}

    const Counts& counts() const { return *counts_; }

    std::vector<HidNode> nodes() override { return inner_->nodes(); }
    std::unique_ptr<HidSubscription> watch(Listener listener) override {
        return inner_->watch(std::move(listener));
    }
    std::vector<int> batteryLevels(const HidNode& node) override {
        return inner_->batteryLevels(node);
    }
    bool canOpen(const HidNode& node) override { return inner_->canOpen(node); }
    AnyResult<std::unique_ptr<HidConnection>> open(const HidNode& node) override {
        auto connection = inner_->open(node);
        if (!connection) return connection;
        ++counts_->opened;
        return std::unique_ptr<HidConnection>(
            std::make_unique<Counted>(std::move(*connection), counts_));
    }

  private:
    class Counted final : public HidConnection {
      public:
        Counted(std::unique_ptr<HidConnection> inner, std::shared_ptr<Counts> counts)
            : inner_(std::move(inner)), counts_(std::move(counts)) {}
        ~Counted() override {
            ++counts_->destroyed;
            if (reading_ > 0) ++counts_->destroyedWhileReading;
        }
        AnyStatus setFeature(ByteView report) override { return inner_->setFeature(report); }
        AnyResult<Bytes> getFeature(std::uint8_t id, std::size_t length) override {
            return inner_->getFeature(id, length);
        }
        AnyResult<Bytes> getInput(std::uint8_t id, std::size_t length) override {
            return inner_->getInput(id, length);
        }
        AnyStatus writeOutput(ByteView report) override { return inner_->writeOutput(report); }
        AnyResult<std::optional<Bytes>> readInput(Seconds timeout) override {
            ++counts_->reads;
            ++reading_;
            auto answer = inner_->readInput(timeout);
            --reading_;
            return answer;
        }
        void close() override {
            ++counts_->closes;
            inner_->close();
        }

      private:
        std::unique_ptr<HidConnection> inner_;
        std::shared_ptr<Counts> counts_;
        std::atomic<int> reading_ = 0;
    };

    std::shared_ptr<SimulatedHidBackend> inner_;
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace cobaltine::testing
