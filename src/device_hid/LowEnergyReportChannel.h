#pragma once
// LowEnergyReportChannel: the reports of a vendor protocol on a Bluetooth LE HID node. The system
// gives no input-report stream there that the protocol could use, so a request is written as an
// output report and its reply is learned by polling the current value of the input report until
// it differs from the value seen last: a reply equal to the previous one goes unnoticed.
//
// The node is opened on first use and stays open until close(); a later call opens it again.
// A node that declares standard usages needs the input-monitoring permission: while it is not
// granted every write and receive fails with `notSupported` and nothing is opened.
//
// Each write and each poll holds the lock for its whole device access; the pauses between polls
// are slept outside it, so a write from another thread may run between two polls.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "device_hid/Claims.h"
#include "device_hid/HidBackend.h"
#include "device_hid/HidConnection.h"
#include "device_hid/HidNode.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class LowEnergyReportChannel final : public ReportTransport {
  public:
    // Blocks the calling thread for the span.
    using Sleep = std::function<void(Seconds)>;

    // The first pause between polls, and the longest one.
    static constexpr Seconds firstPause{0.004};
    static constexpr Seconds longestPause{0.064};

    // `report` is the id of both the output and the input report; `permission` what opening the
    // node needs. Opens nothing.
    LowEnergyReportChannel(std::shared_ptr<HidBackend> backend, HidNode found, ReportFormat format,
                           std::uint8_t report, std::optional<SystemPermission> permission,
                           Claims::IsGranted isGranted,
                           std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
                           Sleep sleep = {});
    ~LowEnergyReportChannel() override;
    LowEnergyReportChannel(const LowEnergyReportChannel&) = delete;
    LowEnergyReportChannel& operator=(const LowEnergyReportChannel&) = delete;

    // The report must fit the format and begin with the channel's report id, else
    // `invalidValue` and nothing is sent. Before the first request the current input value is
    // taken as seen, so only a reply that changes it counts.
    [[nodiscard]] Status write(ByteView report) override;
    // The first input value that differs from the one seen last, polled after pauses of 4, 8,
    // 16, 32 and then 64 ms, the last one cut at the deadline; `timeout` when none came.
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    // Takes the current input value as seen, when the node is open; a failed read is ignored.
    void discardPending() override;
    [[nodiscard]] bool repeatsLastInput() const override { return true; }
    [[nodiscard]] std::optional<Connection> connection() const override {
        return Connection::bluetooth;
    }

    // Closes the opened node, if any. Any thread.
    void close();

  private:
    // The opened node (caller holds the lock): `notSupported` without the permission,
    // `transport` when it cannot be opened.
    [[nodiscard]] Result<HidConnection*> opened();
    // The input report's current value, its id first (caller holds the lock).
    [[nodiscard]] Result<Bytes> current(HidConnection& device);

    const std::shared_ptr<HidBackend> backend_;
    const HidNode found_;
    const ReportFormat format_;
    const std::uint8_t report_;
    const std::optional<SystemPermission> permission_;
    const Claims::IsGranted isGranted_;
    const std::shared_ptr<const MonotonicClock> clock_;
    const Sleep sleep_;
    std::mutex lock_;  // guards device_ and seen_, held for each device access
    std::unique_ptr<HidConnection> device_;
    std::optional<Bytes> seen_;
};

}  // namespace cobaltine
