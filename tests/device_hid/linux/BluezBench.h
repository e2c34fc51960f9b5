#pragma once
// A BluezCentral on a fake BlueZ (FakeBluez), with a delegate that writes down every event it
// hears as one line, for the central's tests. The central's calls run on its thread through
// on(); the test waits for the lines it expects.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "device_hid/linux/BluezCentral.h"
#include "device_hid/linux/BluezConnection.h"
#include "runtime/Sync.h"
#include "tests/device_hid/linux/FakeBluez.h"

namespace cobaltine::testing {

// Writes each event down as a line: "state", "connected <p>", "value <p> <uuid> <hex bytes>"...
class EventLines final : public BluetoothCentral::Delegate {
  public:
    void centralStateChanged() override { add("state"); }
    void connected(const std::string& p) override { add("connected " + p); }
    void failedToConnect(const std::string& p,
                         const std::optional<BluetoothCentral::Failure>&) override {
        add("failed " + p);
    }
    void disconnected(const std::string& p,
                      const std::optional<BluetoothCentral::Failure>&) override {
        add("disconnected " + p);
    }
    void discoveredServices(const std::string& p,
                            const std::optional<BluetoothCentral::Failure>&) override {
        add("services " + p);
    }
    void discoveredCharacteristics(const std::string& p, const std::string& service,
                                   const std::optional<BluetoothCentral::Failure>&) override {
        add("characteristics " + p + " " + service);
    }
    void updatedNotificationState(
        const std::string& p, const std::string& characteristic,
        const std::optional<BluetoothCentral::Failure>& failure) override {
        add("notifying " + p + " " + characteristic + (failure ? " failed" : ""));
    }
    void wroteValue(const std::string& p, std::uint64_t write,
                    const std::optional<BluetoothCentral::Failure>& failure) override {
        add(fmt::format("wrote {} {} {}", p, write, failure ? failure->domain : "ok"));
    }
    void updatedValue(const std::string& p, const std::string& characteristic,
                      const std::optional<Bytes>& value,
                      const std::optional<BluetoothCentral::Failure>&) override {
        add(fmt::format("value {} {} {}", p, characteristic,
                        value ? fmt::format("{:02X}", fmt::join(*value, " ")) : "none"));
    }

    // Waits up to 5 s for the line; says whether it came.
    bool waitFor(const std::string& line) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] {
            return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
        });
    }
    [[nodiscard]] std::vector<std::string> lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // The lines that start with `prefix`, in order.
    [[nodiscard]] std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const std::string& line : lines())
            if (line.starts_with(prefix)) result.push_back(line);
        return result;
    }

  private:
    void add(std::string line) {
        std::lock_guard guard(lock_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

struct BluezBench {
    FakeBluez bluez;
    std::shared_ptr<BluezConnection> connection = BluezConnection::make(bluez.address());
    std::shared_ptr<BluezCentral> central = BluezCentral::make(connection);
    std::shared_ptr<EventLines> events = std::make_shared<EventLines>();

    explicit BluezBench(const std::string& policy = "") : bluez(policy) {}

    // Runs `call` with the central on its thread and returns its result.
    template <class F>
    auto on(F call) {
        return sync(central->executor(), [&] { return call(*central); });
    }

    // Returns once every event the central posted so far has been delivered.
    void flush() {
        on([](BluezCentral&) { return 0; });
    }

    // Activates the central and waits until its first state is known.
    BluetoothCentral::State activate() {
        on([&](BluezCentral& c) { c.activate(events); });
        EXPECT_TRUE(events->waitFor("state"));
        return on([](BluezCentral& c) { return c.state(); });
    }

    // Waits until the central's state is `state`.
    bool waitForState(BluetoothCentral::State state) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (on([](BluezCentral& c) { return c.state(); }) == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits until `ready` holds on the central's thread.
    bool waitUntil(const std::function<bool(BluezCentral&)>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (on([&](BluezCentral& c) { return ready(c); })) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A connected device with resolved services, offering `uuids`; returns its path.
    std::string connectedDevice(const std::string& adapter, const std::string& address,
                                const std::string& name, const std::vector<std::string>& uuids) {
        const std::string path = bluez.addDevice(adapter, address, name);
        bluez.update(path, "org.bluez.Device1",
                     {{"UUIDs", uuids}, {"Connected", true}, {"ServicesResolved", true}});
        return path;
    }

    // Connects the peripheral as the source does and waits for it.
    bool connect(const std::string& path) {
        EXPECT_TRUE(waitUntil([&](BluezCentral& c) {
            for (const auto& each : c.connectedPeripherals({"1812", "180F", "180A"}))
                if (each.identifier == path) return true;
            return false;
        }));
        on([&](BluezCentral& c) { c.connect(path); });
        return events->waitFor("connected " + path);
    }
};

inline const std::string bluezHid = "00001812-0000-1000-8000-00805f9b34fb";
inline const std::string bluezBattery = "0000180f-0000-1000-8000-00805f9b34fb";
inline const std::string bluezInformation = "0000180a-0000-1000-8000-00805f9b34fb";
inline const std::string bluezVendor = "f000aa00-0451-4000-b000-000000000000";
inline const std::string bluezVendorWrite = "f000aa01-0451-4000-b000-000000000000";
inline const std::string bluezVendorNotify = "f000aa02-0451-4000-b000-000000000000";

}  // namespace cobaltine::testing
