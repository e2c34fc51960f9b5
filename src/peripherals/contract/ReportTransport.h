#pragma once
// ReportTransport: a device's input and output reports, handed to a driver by a device source.
// Synchronous; the caller bounds every wait.
#include <memory>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportObservers.h"
#include "peripherals/device/Connection.h"

namespace cobaltine {

class ReportTransport {
  public:
    virtual ~ReportTransport() = default;

    // Sends one output report; its first byte is the report id when the format uses ids.
    [[nodiscard]] virtual Status write(ByteView report) = 0;
    // The oldest input report not yet taken, waiting at most `timeout` for one (normally failing
    // with `timeout` when none arrives).
    [[nodiscard]] virtual Result<Bytes> receive(Seconds timeout) = 0;
    // Drops the input reports received and not yet taken.
    virtual void discardPending() = 0;

    // Where the transport also hands every input report it accepts; null when it has none.
    [[nodiscard]] virtual std::shared_ptr<ReportObservers> unsolicited() const { return nullptr; }
    // True when the transport hands back its last input report again, so that requests must
    // differ to be told apart.
    [[nodiscard]] virtual bool repeatsLastInput() const { return false; }
    // How the device is attached, when the transport knows.
    [[nodiscard]] virtual std::optional<Connection> connection() const { return std::nullopt; }
};

}  // namespace cobaltine
