#pragma once
// ScriptedReports: the device's side of an HID++ report transport, read from fuzzer bytes. Each
// report is a control byte (length in the low five bits; bit 5 copies the last request's device
// index, feature index and function byte into bytes 1-3 so replies can match, or, with bit 6
// too, into the places an error reply holds them; bit 7 lets 0.5 s pass first) followed by its
// bytes. Every request written must be a 20-byte long report of id 0x11 to a device index that
// is not 0; anything else stops the run.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "peripherals/contract/ReportTransport.h"
#include "tests/fuzz/StepClock.h"

namespace cobaltine {

class ScriptedReports final : public ReportTransport {
  public:
    ScriptedReports(ByteView script, std::shared_ptr<StepClock> clock)
        : script_(script), clock_(std::move(clock)) {}

    Status write(ByteView report) override {
        require(report.size() == 20 && report[0] == 0x11 && report[1] != 0);
        last_.assign(report.begin() + 1, report.begin() + 4);
        return ok();
    }

    Result<Bytes> receive(Seconds timeout) override {
        require(timeout.count() >= 0 && timeout.count() <= 1.0);
        const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
        if (offset_ >= script_.size()) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        const std::uint8_t control = script_[offset_++];
        const std::size_t length = std::min<std::size_t>(control & 0x1F, script_.size() - offset_);
        Bytes report(script_.begin() + static_cast<std::ptrdiff_t>(offset_),
                     script_.begin() + static_cast<std::ptrdiff_t>(offset_ + length));
        offset_ += length;
        if (control & 0x80) clock_->advance(Seconds{0.5});
        if ((control & 0x20) && !last_.empty()) {
            // An error reply keeps the request's feature index and function one byte later.
            const std::size_t at = (control & 0x40) ? 2 : 1;
            if (report.size() >= at + 3) {
                report[1] = last_[0];
                std::copy(last_.begin() + 1, last_.end(),
                          report.begin() + static_cast<std::ptrdiff_t>(at + 1));
            }
        }
        if (clock_->now() > deadline) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        return report;
    }

    void discardPending() override {}
    [[nodiscard]] std::shared_ptr<ReportObservers> unsolicited() const override { return nullptr; }

  private:
    static void require(bool condition) {
        if (!condition) std::abort();
    }

    ByteView script_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    Bytes last_;
};

}  // namespace cobaltine
