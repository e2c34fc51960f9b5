#pragma once
// HidConnection: an opened HID node. Reports travel as the kernel's hidraw interface carries
// them: the first byte is the report id, 0 for a device without numbered reports; that 0 is never
// sent to the device, yet lengths and answers count it. Requests are bounded by the kernel
// (usbhid and uhid give up after about 5 s). Safe for one request at a time plus one reader;
// close() may come from any thread, but the connection must outlive the calls in progress.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/contract/AnyError.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class HidConnection {
  public:
    virtual ~HidConnection() = default;

    // SET_REPORT of a feature report; `report` begins with its id.
    [[nodiscard]] virtual AnyStatus setFeature(ByteView report) = 0;
    // GET_REPORT of feature report `reportID` into `length` bytes, the id byte included; the
    // answer is what the kernel filled, which may be shorter.
    [[nodiscard]] virtual AnyResult<Bytes> getFeature(std::uint8_t reportID,
                                                      std::size_t length) = 0;
    // The same for an input report.
    [[nodiscard]] virtual AnyResult<Bytes> getInput(std::uint8_t reportID, std::size_t length) = 0;
    // Writes an output report; `report` begins with its id.
    [[nodiscard]] virtual AnyStatus writeOutput(ByteView report) = 0;
    // The next input report the device sent (its id first when the device numbers its reports),
    // waiting at most `timeout`; none when nothing came in time. Fails once the connection is
    // closed or the device is gone.
    [[nodiscard]] virtual AnyResult<std::optional<Bytes>> readInput(Seconds timeout) = 0;
    // Wakes a waiting reader, which then fails, as does every later call.
    virtual void close() = 0;
};

}  // namespace cobaltine
