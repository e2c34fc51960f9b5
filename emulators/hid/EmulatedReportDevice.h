#pragma once
// EmulatedReportDevice: hosts an emulator that speaks in input and output reports (HID++, and the
// other vendor protocols that send requests as output reports and answer with input reports) as
// a simulated HID device with the given properties.
//
// The emulator implements ReportEmulator, the device face:
// - `output(report)` takes one output report as it travels on the wire (its id first);
// - every input report the emulator sends, answers and unsolicited events alike, goes to the sink
//   the host set with `setSink`, from any thread, also from inside `output`;
// - `elapse(span)` stands for `span` of silence: a wait for input that never came (default:
//   nothing). An emulator's own transport face calls it on every unanswered receive, so an
//   emulator under a test clock moves that clock and silence costs no real time; the simulated
//   backend's readers wait in real time and do not call it.
//
// The host hands each input report to the node's readers and also keeps the last one per report
// id, which a get of that input report answers (a Bluetooth LE node is read that way; before the
// first report of an id the get answers zeros, as a device's current value starts).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "emulators/hid/EmulatedHidDevice.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class ReportEmulator {
  public:
    using Sink = std::function<void(Bytes report)>;

    virtual ~ReportEmulator() = default;
    virtual void output(ByteView report) = 0;
    virtual void setSink(Sink sink) = 0;
    virtual void elapse(Seconds) {}
};

class EmulatedReportDevice final : public EmulatedHidDevice,
                                   public std::enable_shared_from_this<EmulatedReportDevice> {
    struct Token {};

  public:
    // Connects the emulator's sink to the new device (held weakly: the emulator may outlive it).
    [[nodiscard]] static std::shared_ptr<EmulatedReportDevice> make(
        std::shared_ptr<ReportEmulator> emulator, HidNodeProperties properties);
    EmulatedReportDevice(Token, std::shared_ptr<ReportEmulator> emulator,
                         HidNodeProperties properties);

    [[nodiscard]] HidNodeProperties properties() const override { return properties_; }
    // Also hands every input report to `forward`: a host other than the simulated backend (the
    // kernel bench's uhid host) delivers them itself.
    void setForward(std::function<void(Bytes)> forward);
    [[nodiscard]] AnyStatus output(std::uint8_t reportID, ByteView report) override;
    // The last input report of that id the emulator sent, cut to `length`; before the first, the
    // id and zeros up to the report's length in the descriptor (a stall for an id it lacks).
    [[nodiscard]] AnyResult<Bytes> getInput(std::uint8_t reportID, std::size_t length) override;

  private:
    void received(Bytes report);

    std::shared_ptr<ReportEmulator> emulator_;
    HidNodeProperties properties_;
    std::mutex lastLock_;
    std::map<std::uint8_t, Bytes> last_;
    std::function<void(Bytes)> forward_;
    ReportLengths inputLengths_;  // of the descriptor's first top-level collection
};

}  // namespace cobaltine
