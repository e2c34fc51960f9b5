#pragma once
// ClassicPlatform: the system's classic Bluetooth as the classic source and its RFCOMM channels
// use it: the paired devices with their name, class of device and connection, a change event
// when one connects, disconnects or a read of its records ended, a device's service records and
// the state of their reading, and the connect step of a byte stream to an RFCOMM channel. BlueZ and SDP provide it on Linux
// (LinuxClassicPlatform); SimulatedClassicPlatform in the tests and the demo.
//
// Every call except isGranted() is made on executor(), the source's ".classic" queue, and every
// event and answer is delivered there.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/OwnedDescriptor.h"
#include "device_hid/SdpRecord.h"
#include "runtime/Executor.h"

namespace cobaltine {

class ClassicPlatform {
  public:
    // A paired device.
    struct Paired {
        std::string address;  // "AA:BB:CC:DD:EE:FF", the unit of its candidate
        std::optional<std::string> name;
        int classMajor = 0;
        int classMinor = 0;
        bool isConnected = false;
    };
    // The answer of a connect step: a connected, non-blocking stream socket, or none when the
    // open failed.
    using Opened = std::move_only_function<void(std::optional<OwnedDescriptor>)>;
    // A connect step: opens a stream to the device's RFCOMM channel and answers on the executor,
    // once, later or never (a device that never answers).
    using Connect =
        std::function<void(const std::string& address, std::uint8_t channel, Opened opened)>;
    using WatchId = std::uint64_t;
    // What is known of a connected device's service records in this connection.
    struct Records {
        // No read has ended yet: the device's records are still to come.
        bool isPending = true;
        // What the read that succeeded gave; empty while none has.
        std::vector<SdpRecord> records{};
        // The reads that failed (ran past their bound included) while none has succeeded.
        int failures = 0;

        friend bool operator==(const Records&, const Records&) = default;
    };

    virtual ~ClassicPlatform() = default;

    [[nodiscard]] virtual Executor& executor() = 0;
    // This program's permission to use Bluetooth. Any thread.
    [[nodiscard]] virtual bool isGranted() const = 0;

    // Starts watching the system; `onChange` runs on the executor whenever a paired device
    // connects or disconnects or the records of a connected one were read.
    virtual void activate(std::function<void()> onChange) = 0;
    // The paired devices, in the system's order.
    [[nodiscard]] virtual std::vector<Paired> pairedDevices() = 0;
    [[nodiscard]] virtual bool isConnected(const std::string& address) = 0;
    // The device's records in this connection. The first call of a connection starts a read;
    // its end, whether it succeeded or failed, is a change. A disconnection forgets them.
    [[nodiscard]] virtual Records records(const std::string& address) = 0;
    // Starts another read of a connected device whose reads failed, unless one is running; its
    // end is a change.
    virtual void readAgain(const std::string& address) = 0;
    // Opens a stream (the platform's connect step).
    virtual void connect(const std::string& address, std::uint8_t channel, Opened opened) = 0;
    // Runs `onReadable` on the executor whenever `fd` has data or was hung up, until unwatched.
    // The descriptor stays the caller's; it must outlive the watch.
    [[nodiscard]] virtual WatchId watch(int fd, std::function<void()> onReadable) = 0;
    virtual void unwatch(WatchId watch) = 0;
};

}  // namespace cobaltine
