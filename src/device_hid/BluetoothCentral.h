#pragma once
// BluetoothCentral: the system's Bluetooth LE central as the Bluetooth LE source uses it: the
// radio's state and this program's authorization, the peripherals the system has connected,
// connecting and cancelling them, service and characteristic discovery, reads, notifications
// and writes with response. BlueZ provides it on Linux; SimulatedCentral in the tests and the
// demo.
//
// Every call except authorization() is made on executor(), and every event is delivered there,
// to the delegate given to activate(), held weakly. Peripherals are named by the system's
// identifier for them; services and characteristics by their UUID texts (BluetoothUUID).
//
// cancel() ends only this program's use of a peripheral, never the system's own link to it: the
// user's mouse stays connected.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "runtime/Executor.h"

namespace cobaltine {

class BluetoothCentral {
  public:
    // The radio, numbered as the system numbers it.
    enum class State { unknown = 0, resetting, unsupported, unauthorized, poweredOff, poweredOn };
    // This program's permission to use Bluetooth, numbered as the system numbers it.
    enum class Authorization { notDetermined = 0, restricted, denied, allowedAlways };

    // An error the system reported: its domain and code.
    struct Failure {
        std::string domain;
        long code = 0;
        // "<domain> <code>", or "sin error" without a failure.
        [[nodiscard]] static std::string text(const std::optional<Failure>& failure);
    };

    // A peripheral the system has connected.
    struct Connected {
        std::string identifier;
        std::optional<std::string> name;
        std::uint64_t address = 0;  // the 48-bit device address
    };

    // One characteristic of a service: its UUID and its properties byte.
    struct Characteristic {
        std::string uuid;
        std::uint8_t properties = 0;
    };

    class Delegate {
      public:
        virtual ~Delegate() = default;
        virtual void centralStateChanged() = 0;
        virtual void connected(const std::string& peripheral) = 0;
        virtual void failedToConnect(const std::string& peripheral,
                                     const std::optional<Failure>& failure) = 0;
        virtual void disconnected(const std::string& peripheral,
                                  const std::optional<Failure>& failure) = 0;
        // services() now lists what was found.
        virtual void discoveredServices(const std::string& peripheral,
                                        const std::optional<Failure>& failure) = 0;
        // characteristics() now lists what was found in the service.
        virtual void discoveredCharacteristics(const std::string& peripheral,
                                               const std::string& service,
                                               const std::optional<Failure>& failure) = 0;
        virtual void updatedNotificationState(const std::string& peripheral,
                                              const std::string& characteristic,
                                              const std::optional<Failure>& failure) = 0;
        // The answer to the write of that number (once per write).
        virtual void wroteValue(const std::string& peripheral, std::uint64_t write,
                                const std::optional<Failure>& failure) = 0;
        // A read's answer or a notification; no value when none came.
        virtual void updatedValue(const std::string& peripheral, const std::string& characteristic,
                                  const std::optional<Bytes>& value,
                                  const std::optional<Failure>& failure) = 0;
    };

    virtual ~BluetoothCentral() = default;

    // The queue the central's calls are made and its events delivered on.
    [[nodiscard]] virtual Executor& executor() = 0;
    // This program's authorization. Any thread.
    [[nodiscard]] virtual Authorization authorization() const = 0;

    // Starts the central, which may make the system ask the user for access; its state then
    // arrives through centralStateChanged.
    virtual void activate(std::weak_ptr<Delegate> delegate) = 0;
    [[nodiscard]] virtual State state() const = 0;
    // The peripherals the system has connected that offer any of the services.
    [[nodiscard]] virtual std::vector<Connected> connectedPeripherals(
        const std::vector<std::string>& services) = 0;
    virtual void connect(const std::string& peripheral) = 0;
    virtual void cancel(const std::string& peripheral) = 0;
    [[nodiscard]] virtual bool isConnected(const std::string& peripheral) const = 0;

    // Discovers every service.
    virtual void discoverServices(const std::string& peripheral) = 0;
    // The services discovered; none before a discovery ended.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> services(
        const std::string& peripheral) const = 0;
    // Discovers the characteristics of the service: those listed, or all of them.
    virtual void discoverCharacteristics(const std::string& peripheral, const std::string& service,
                                         const std::optional<std::vector<std::string>>& only) = 0;
    [[nodiscard]] virtual std::vector<Characteristic> characteristics(
        const std::string& peripheral, const std::string& service) const = 0;

    virtual void read(const std::string& peripheral, const std::string& service,
                      const std::string& characteristic) = 0;
    virtual void setNotify(const std::string& peripheral, const std::string& service,
                           const std::string& characteristic, bool isOn) = 0;
    // Writes with response; wroteValue answers with the same number.
    virtual void write(const std::string& peripheral, const std::string& service,
                       const std::string& characteristic, std::uint64_t write, Bytes value) = 0;
};

}  // namespace cobaltine
