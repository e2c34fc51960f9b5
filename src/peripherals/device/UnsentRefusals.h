#pragma once
// UnsentRefusals: tells a probe whether the rewrite it ran refused before any request that may
// change the device went out. A probe opens one around its rewrite on its own thread; every
// refusedUnsent answered inside it is noted. Where the rewrite's answer is the last refusal noted,
// the probe changed nothing: whatever the device shows differently afterwards (a stage the user
// picked on its own button meanwhile) is not the probe's to judge or put back.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/contract/PeripheralError.h"
#include "peripherals/device/ThreadScope.h"

namespace cobaltine {

class UnsentRefusals final : public ThreadScope<UnsentRefusals> {
  public:
    UnsentRefusals() = default;

    // Notes a refusal in the innermost open scope on this thread, if any.
    static void note(PeripheralError error) {
        if (UnsentRefusals* open = innermost()) open->last_ = error;
    }

    // Whether `answer` is the refusal noted last inside this scope.
    [[nodiscard]] bool isRefusal(const Status& answer) const {
        return !answer && last_ == answer.error();
    }

  private:
    std::optional<PeripheralError> last_;
};

}  // namespace cobaltine
