#pragma once
// SimulatedCentral: a Bluetooth LE central whose peripherals are simulated, for the tests and
// the demo. It hosts SimulatedPeripherals as the system's connected peripherals, answers
// discovery, reads, notifications and writes from them, and hands vendor writes to each
// peripheral's emulator, whose replies it delivers as notifications. Every answer is posted on
// the central's executor, a late one at its time on that executor's clock.
//
// The knobs (radio state, authorization, faults, disconnection, a burst of notifications) may
// be turned from any thread; their events are posted on the executor too.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device_hid/BluetoothCentral.h"
#include "emulators/bluetooth/SimulatedPeripheral.h"

namespace cobaltine {

class SimulatedCentral final : public BluetoothCentral {
  public:
    explicit SimulatedCentral(std::shared_ptr<Executor> executor,
                              State state = State::poweredOn,
                              Authorization authorization = Authorization::allowedAlways);

    // Knobs, from any thread.
    void add(SimulatedPeripheral peripheral);
    void setState(State state);
    void setAuthorization(Authorization authorization);
    void setFaults(const std::string& peripheral, SimulatedPeripheral::Faults faults);
    void setBattery(const std::string& peripheral, int level);
    // The peripheral drops this program's connection (the system reports it gone).
    void disconnect(const std::string& peripheral);
    // These notifications of the vendor service arrive at once.
    void notify(const std::string& peripheral, std::vector<Bytes> notifications);
    // Every vendor write the peripheral received, in order.
    [[nodiscard]] std::vector<Bytes> written(const std::string& peripheral) const;
    // Whether activate() was called.
    [[nodiscard]] bool isActive() const;

    // BluetoothCentral.
    [[nodiscard]] Executor& executor() override { return *executor_; }
    [[nodiscard]] Authorization authorization() const override;
    void activate(std::weak_ptr<Delegate> delegate) override;
    [[nodiscard]] State state() const override;
    [[nodiscard]] std::vector<Connected> connectedPeripherals(
        const std::vector<std::string>& services) override;
    void connect(const std::string& peripheral) override;
    void cancel(const std::string& peripheral) override;
    [[nodiscard]] bool isConnected(const std::string& peripheral) const override;
    void discoverServices(const std::string& peripheral) override;
    [[nodiscard]] std::optional<std::vector<std::string>> services(
        const std::string& peripheral) const override;
    void discoverCharacteristics(const std::string& peripheral, const std::string& service,
                                 const std::optional<std::vector<std::string>>& only) override;
    [[nodiscard]] std::vector<Characteristic> characteristics(
        const std::string& peripheral, const std::string& service) const override;
    void read(const std::string& peripheral, const std::string& service,
              const std::string& characteristic) override;
    void setNotify(const std::string& peripheral, const std::string& service,
                   const std::string& characteristic, bool isOn) override;
    void write(const std::string& peripheral, const std::string& service,
               const std::string& characteristic, std::uint64_t write, Bytes value) override;

  private:
    // A hosted peripheral and what this program did with it.
    struct Hosted {
        SimulatedPeripheral peripheral;
        bool isConnected = false;
        std::optional<std::vector<std::string>> services{};  // once discovered
        std::map<std::string, std::set<std::string>> discovered{};  // per service
        std::set<std::string> notifying{};
        std::vector<Bytes> written{};
    };

    // Runs `event` on the executor with the delegate, after `delay` on the executor's clock
    // (executor thread for a delay; any thread without). Called without lock_.
    void send(std::move_only_function<void(Delegate&)> event, Seconds delay = Seconds{0});
    // The characteristics a service of the peripheral has (caller holds lock_).
    [[nodiscard]] static std::vector<Characteristic> offered(const SimulatedPeripheral& peripheral,
                                                             const std::string& service);
    [[nodiscard]] Hosted* find(const std::string& peripheral);
    [[nodiscard]] const Hosted* find(const std::string& peripheral) const;

    const std::shared_ptr<Executor> executor_;
    mutable std::mutex lock_;
    State state_;
    Authorization authorization_;
    bool isActive_ = false;
    std::weak_ptr<Delegate> delegate_;
    std::vector<Hosted> hosted_;
};

}  // namespace cobaltine
