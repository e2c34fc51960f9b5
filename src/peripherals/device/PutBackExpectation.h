#pragma once
// PutBackExpectation: what a probe's put-back expects the device to hold as it writes a setting
// back: the state it read just before. A probe opens one around its put-back on its own thread.
// A driver that sends other requests between that reading and its write (the running profile's
// read, say) reads the bytes the user moves on the device again after them, and refuses with
// nothing sent (refusedUnsent, `stale`) where they no longer read as expected: the user moved
// them meanwhile, and what the user picks is never written back.
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

class PutBackExpectation {
  public:
    explicit PutBackExpectation(const DeviceState& expected)
        : expected_(expected), enclosing_(current()) {
        current() = this;
    }
    ~PutBackExpectation() { current() = enclosing_; }
    PutBackExpectation(const PutBackExpectation&) = delete;
    PutBackExpectation& operator=(const PutBackExpectation&) = delete;

    // The state the innermost put-back open on this thread expects; none outside a put-back.
    [[nodiscard]] static const DeviceState* expected() {
        return current() ? &current()->expected_ : nullptr;
    }

  private:
    static PutBackExpectation*& current() {
        thread_local PutBackExpectation* open = nullptr;
        return open;
    }

    const DeviceState& expected_;
    PutBackExpectation* enclosing_;
};

}  // namespace cobaltine
