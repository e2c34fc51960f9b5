#pragma once
// FakeBluez: a private D-Bus bus for one test (its own dbus-daemon, configured in a temporary
// folder) with, once started, a fake "org.bluez" on it: python3-dbusmock's bluez5 template, run
// as BlueZ's system service with DBUS_SYSTEM_BUS_ADDRESS set to the private bus. Adapters and
// devices come from the template; batteries and GATT objects are added with the mock's generic
// object, method and property calls, and every call the program made is read back from the mock.
//
// The test drives it over a connection of its own, synchronously, from the test's thread. A
// missing dbus-daemon or dbusmock fails the test. The mock runs on Debian's own interpreter
// (/usr/bin/python3), the one python3-dbusmock installs for.
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "device_hid/linux/DBusValue.h"
#include "peripherals/Bytes.h"
#include "peripherals/TemporaryFolder.h"

namespace cobaltine::testing {

class FakeBluez {
  public:
    struct ObjectPath {
        std::string path;
    };
    struct UInt32 {
        std::uint32_t value;
    };
    using Value = std::variant<bool, std::uint8_t, std::string, ObjectPath,
                               std::vector<std::string>, Bytes, UInt32>;
    using Properties = std::vector<std::pair<std::string, Value>>;

    // `policy`: extra rules of the bus's default policy, such as a <deny .../>.
    explicit FakeBluez(const std::string& policy = "");
    ~FakeBluez();
    FakeBluez(const FakeBluez&) = delete;
    FakeBluez& operator=(const FakeBluez&) = delete;

    [[nodiscard]] const std::string& address() const { return address_; }
    // Starts the fake BlueZ and waits until it owns "org.bluez"; true once it does.
    bool start();
    // Ends the fake BlueZ, which gives up "org.bluez".
    void stop();

    // An adapter "hciN" (its path returned), powered or not.
    std::string addAdapter(const std::string& name, bool powered = true);
    // A device of the adapter, unconnected, with its address and name; returns its path.
    std::string addDevice(const std::string& adapter, const std::string& address,
                          const std::string& name);
    // Changes properties that exist and sends PropertiesChanged.
    void update(const std::string& path, const std::string& interface, const Properties& values);
    // Battery1 on the device, with its percentage.
    void addBattery(const std::string& device, std::uint8_t percentage);
    // A GATT service under the device ("<device>/service0010"); returns its path.
    std::string addService(const std::string& device, const std::string& name,
                           const std::string& uuid);
    // A GATT characteristic under the service with its flags. StartNotify and StopNotify turn
    // Notifying; WriteValue answers, or fails with org.bluez.Error.Failed when `failsWrites`.
    std::string addCharacteristic(const std::string& service, const std::string& name,
                                  const std::string& uuid, const std::vector<std::string>& flags,
                                  bool failsWrites = false);
    // The device removed through its adapter (InterfacesRemoved).
    void removeDevice(const std::string& adapter, const std::string& device);

    // The methods called on the object, in order.
    [[nodiscard]] std::vector<std::string> calls(const std::string& path);
    // The arguments of each call of `method` on the object.
    [[nodiscard]] std::vector<std::vector<DBusValue>> arguments(const std::string& path,
                                                                const std::string& method);

  private:
    // Calls a method of the mock synchronously; false on an error reply.
    bool callMock(const std::string& path, const std::string& interface, const std::string& member,
                  const std::function<int(sd_bus_message*)>& append,
                  sd_bus_message** reply = nullptr);
    void interfacesAdded(const std::string& path, const std::string& interface,
                         const Properties& values);
    static int appendProperties(sd_bus_message* message, const Properties& values);

    TemporaryFolder folder_;
    pid_t daemon_ = -1;
    pid_t mock_ = -1;
    std::string address_;
    sd_bus* bus_ = nullptr;
};

}  // namespace cobaltine::testing
