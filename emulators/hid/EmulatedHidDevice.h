#pragma once
// EmulatedHidDevice: a simulated device as the simulated HID backend hosts it. It says what it
// shows the system (ids, transport, texts, report descriptor, its place on USB) and answers the
// requests that reach a device: feature reports got and set, output reports, input reports got
// on request, and input reports it sends by itself.
//
// Reports reach it as they travel on the wire: a numbered report begins with its id, report 0
// is its payload alone (the 0 byte that hidraw takes is never sent). Failures it returns reach
// the host as the kernel reports them (a HIDError io with the errno of a stalled request).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device_hid/HidNodeProperties.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/AnyError.h"

namespace cobaltine {

class EmulatedHidDevice {
  public:
    virtual ~EmulatedHidDevice() = default;

    // What the system shows of the device; the backend sets the registry id.
    [[nodiscard]] virtual HidNodeProperties properties() const = 0;
    // GET_REPORT of a feature report, at most `length` bytes (the id included when numbered).
    [[nodiscard]] virtual AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length);
    // SET_REPORT of a feature report.
    [[nodiscard]] virtual AnyStatus setFeature(std::uint8_t reportID, ByteView report);
    // GET_REPORT of an input report.
    [[nodiscard]] virtual AnyResult<Bytes> getInput(std::uint8_t reportID, std::size_t length);
    // An output report.
    [[nodiscard]] virtual AnyStatus output(std::uint8_t reportID, ByteView report);
    // Battery levels the system publishes for the device (none by default).
    [[nodiscard]] virtual std::vector<int> batteryLevels() const { return {}; }

    // Sends an input report (its id first when numbered) to every open reader of the device.
    // Safe from any thread, from inside a request too.
    void sendInput(Bytes report);

  private:
    friend class SimulatedHidBackend;
    void connect(std::function<void(Bytes)> sink);

    std::mutex lock_;
    std::function<void(Bytes)> sink_;
};

}  // namespace cobaltine
