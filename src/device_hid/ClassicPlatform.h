#pragma once
// ClassicPlatform: the system's classic Bluetooth as the classic source and its RFCOMM channels
// use it: the paired devices with their name, class of device and connection, a change event
// when one connects, disconnects or its records were read, a device's service records, and the
// connect step of a byte stream to an RFCOMM channel. BlueZ and SDP provide it on Linux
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
    // The device's service records as last read; none while unread or after a failed read, in
    // which case a read starts (once at a time) and its success is a change.
    [[nodiscard]] virtual std::vector<SdpRecord> records(const std::string& address) = 0;
    // Opens a stream (the platform's connect step).
    virtual void connect(const std::string& address, std::uint8_t channel, Opened opened) = 0;
    // Runs `onReadable` on the executor whenever `fd` has data or was hung up, until unwatched.
    // The descriptor stays the caller's; it must outlive the watch.
    [[nodiscard]] virtual WatchId watch(int fd, std::function<void()> onReadable) = 0;
    virtual void unwatch(WatchId watch) = 0;
};

}  // namespace cobaltine
