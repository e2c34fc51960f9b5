#pragma once
// BluezCentral: the Bluetooth LE central over BlueZ ("org.bluez" on the system bus), on a
// BluezConnection. Its executor is the connection's ".bluetooth" thread, where the source's
// bookkeeping runs too. It keeps a copy of BlueZ's objects (adapters, devices, GATT services
// and characteristics, batteries), read once with GetManagedObjects and followed through
// InterfacesAdded, InterfacesRemoved and PropertiesChanged, and of the owner of "org.bluez"
// through NameOwnerChanged, so that its synchronous calls answer from that copy.
//
// The mapping:
// - the radio: no owner of "org.bluez" or no adapter is unsupported, an adapter powered is
//   powered on, none powered is powered off, AccessDenied is unauthorized, before any answer
//   unknown. The authorization is denied after AccessDenied, else allowed always (Linux has no
//   per-application permission); the remedy is logged once.
// - connected peripherals: the devices whose Connected is true and whose UUIDs hold one of the
//   services asked for; a peripheral's identifier is its object path.
// - connect: the system has the device connected already (its HID is up), so it counts as
//   connected once ServicesResolved is true; Connect and Disconnect are never called, since
//   dropping the link would drop the user's mouse. cancel ends this program's watches and stops
//   the notifications it started.
// - services: Device1.UUIDs; characteristics: the GATT objects under the device, their Flags as
//   the properties byte. BlueZ's own plugins keep two services for themselves: the battery level
//   is Battery1.Percentage, shown as "2A19" (read and notify) of "180F", and the PnP ID is in
//   Device1.Modalias, shown as "2A50" (read) of "180A".
// - writes go out as WriteValue with the type "request"; notifications are StartNotify, then
//   Value changes; a disconnection is Connected false or the device removed.
// What BlueZ sends is outside input: a value of an unexpected type, a malformed UUID, address or
// Modalias is ignored and logged once (category "bluetooth"). A bus that cannot be reached is a
// radio that is not supported.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_hid/BluetoothCentral.h"
#include "device_hid/linux/BluezConnection.h"
#include "runtime/Log.h"

namespace cobaltine {

class BluezCentral final : public BluetoothCentral,
                           public std::enable_shared_from_this<BluezCentral> {
  public:
    [[nodiscard]] static std::shared_ptr<BluezCentral> make(
        std::shared_ptr<BluezConnection> connection);
    ~BluezCentral() override;

    [[nodiscard]] Executor& executor() override { return connection_->executor(); }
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
    // BlueZ's objects as last heard, by object path.
    struct Device {
        std::optional<std::string> name{};
        std::uint64_t address = 0;
        bool isConnected = false;
        bool servicesResolved = false;
        std::vector<std::string> uuids{};  // UUID texts
        std::optional<std::string> modalias{};
    };
    struct GattService {
        std::string uuid;
        std::string device;
    };
    struct GattCharacteristic {
        std::string uuid;
        std::string service;
        std::uint8_t properties = 0;
        bool isNotifying = false;
    };
    // What this program does with a peripheral it asked to connect.
    struct Use {
        bool isConnected = false;  // connected() was delivered
        bool servicesDiscovered = false;
        std::map<std::string, std::vector<Characteristic>> discovered{};  // by service text
        bool batteryNotifies = false;
        std::set<std::string> notifying{};  // characteristic paths StartNotify was sent for
        std::set<std::string> notifyReported{};
    };
    using Properties = std::vector<std::pair<std::string, const DBusValue*>>;

    explicit BluezCentral(std::shared_ptr<BluezConnection> connection);

    void opened(bool isOpen);
    void askOwner();
    void readObjects();
    void ownerChanged(const BluezConnection::Signal& signal);
    void interfacesAdded(const BluezConnection::Signal& signal);
    void interfacesRemoved(const BluezConnection::Signal& signal);
    void propertiesChanged(const BluezConnection::Signal& signal);
    void refused(const BluezConnection::Error& error);
    // Adds an object's interfaces (a{sa{sv}}) to the copy.
    void addInterfaces(const std::string& path, const DBusValue& interfaces);
    void applyAdapter(const std::string& path, const Properties& properties);
    void applyDevice(const std::string& path, const Properties& properties);
    void applyBattery(const std::string& path, const Properties& properties);
    void applyService(const std::string& path, const Properties& properties);
    void applyCharacteristic(const std::string& path, const Properties& properties);
    void removeDevice(const std::string& path);
    void forgetObjects();
    // Delivers what a change of the copy means to the peripherals in use, and the radio's state.
    void deviceChanged(const std::string& path);
    void stateMayHaveChanged();

    [[nodiscard]] const Device* device(const std::string& path) const;
    // The path of a characteristic of the peripheral's service, by their UUIDs.
    [[nodiscard]] std::optional<std::string> characteristicPath(const std::string& peripheral,
                                                                const std::string& service,
                                                                const std::string& uuid) const;
    [[nodiscard]] std::vector<Characteristic> offered(const std::string& peripheral,
                                                      const std::string& service) const;
    void emit(std::move_only_function<void(Delegate&)> event);
    void callCharacteristic(
        const std::string& path, const std::string& member, BluezConnection::Arguments arguments,
        std::move_only_function<void(BluezCentral&, BluezConnection::Reply)> onReply);
    // Logs once per key that a value was ignored.
    void ignored(const std::string& key, std::string_view what);

    static const Log log;

    const std::shared_ptr<BluezConnection> connection_;
    std::atomic<bool> isDenied_ = false;
    std::vector<BluezConnection::SubscriptionId> subscriptions_;

    // Confined to the executor.
    std::weak_ptr<Delegate> delegate_;
    bool isActive_ = false;
    bool isOpen_ = false;
    bool hasAnswer_ = false;
    std::optional<std::string> owner_;  // the unique name of org.bluez's owner
    std::uint64_t generation_ = 0;      // counts owners, so late replies of an earlier one drop
    std::optional<State> reported_;
    std::map<std::string, bool> adapters_;  // powered, by path
    std::map<std::string, Device> devices_;
    std::map<std::string, std::optional<std::uint8_t>>
        batteries_;  // Battery1 percentage, by device
    std::map<std::string, GattService> gattServices_;
    std::map<std::string, GattCharacteristic> gattCharacteristics_;
    std::map<std::string, Use> uses_;  // by peripheral
    std::set<std::string> loggedOnce_;
};

}  // namespace cobaltine
