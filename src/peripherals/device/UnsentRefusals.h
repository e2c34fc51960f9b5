#pragma once
// UnsentRefusals: tells a probe whether the rewrite it ran refused before any request that may
// change the device went out. A probe opens one around its rewrite on its own thread; every
// refusedUnsent answered inside it is noted. Where the rewrite's answer is the last refusal noted,
// the probe changed nothing: whatever the device shows differently afterwards (a stage the user
// picked on its own button meanwhile) is not the probe's to judge or put back.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/contract/PeripheralError.h"

namespace cobaltine {

class UnsentRefusals {
  public:
    UnsentRefusals() : enclosing_(current()) { current() = this; }
    ~UnsentRefusals() { current() = enclosing_; }
    UnsentRefusals(const UnsentRefusals&) = delete;
    UnsentRefusals& operator=(const UnsentRefusals&) = delete;

    // Notes a refusal in the innermost open scope on this thread, if any.
    static void note(PeripheralError error) {
        if (UnsentRefusals* open = current()) open->last_ = error;
    }

    // Whether `answer` is the refusal noted last inside this scope.
    [[nodiscard]] bool isRefusal(const Status& answer) const {
        return !answer && last_ == answer.error();
    }

  private:
    static UnsentRefusals*& current() {
        thread_local UnsentRefusals* open = nullptr;
        return open;
    }

    UnsentRefusals* enclosing_;
    std::optional<PeripheralError> last_;
};

}  // namespace cobaltine
