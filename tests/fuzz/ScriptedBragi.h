#pragma once
// ScriptedBragi: the device's side of a Bragi report transport, read from fuzzer bytes. Each
// answer is a control byte (bit 7 lets 0.5 s pass first; bit 6 copies the last request's address,
// session and order into the header so answers can match; bits 0-5 the count of input bytes that
// follow the header, 63 for the whole report) followed by its bytes, filled with zeros to the
// report length. When the script is used up every receive times out. Every request written must
// be one report of the length to address 0 or 1 in either framing; anything else stops the run.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "peripherals/contract/ReportTransport.h"
#include "tests/fuzz/StepClock.h"

namespace cobaltine {

class ScriptedBragi final : public ReportTransport {
  public:
    ScriptedBragi(ByteView script, std::size_t length, std::shared_ptr<StepClock> clock)
        : script_(script), length_(length), clock_(std::move(clock)) {}

    Status write(ByteView report) override {
        require(report.size() == length_);
        require(report[0] <= 1 || report[0] == 0x08 || report[0] == 0x09);
        last_.assign(report.begin(), report.begin() + 4);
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
        Bytes report;
        if ((control & 0x40) && !last_.empty()) {
            if (last_[0] & 0x08) {
                report = {static_cast<std::uint8_t>(last_[0] & 0x07), last_[1]};
            } else {
                report = {last_[0], 0x00, last_[2], last_[3]};
            }
        }
        const std::size_t room = length_ - report.size();
        const std::size_t wanted =
            (control & 0x3F) == 0x3F ? room : std::min<std::size_t>(control & 0x3F, room);
        const std::size_t count = std::min(wanted, script_.size() - offset_);
        report.insert(report.end(), script_.begin() + static_cast<std::ptrdiff_t>(offset_),
                      script_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
        offset_ += count;
        report.resize(length_, 0);
        if (control & 0x80) clock_->advance(Seconds{0.5});
        if (clock_->now() > deadline) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        return report;
    }

    void discardPending() override {}

  private:
    static void require(bool condition) {
        if (!condition) std::abort();
    }

    ByteView script_;
    std::size_t length_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    Bytes last_;
};

}  // namespace cobaltine
