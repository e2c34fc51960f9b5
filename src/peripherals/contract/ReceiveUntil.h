#pragma once
// receiveUntil: takes reports from a transport until one matches or the deadline passes.
// Reports that do not match (unsolicited, or for another request) are dropped and the wait goes
// on with the time that is left; a transport failure ends the wait with its error.
#include <functional>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

template <class Transport>
[[nodiscard]] Result<Bytes> receiveUntil(Transport& transport, const MonotonicClock& clock,
                                         Seconds timeout,
                                         const std::function<bool(ByteView report)>& matches) {
    const auto deadline = MonotonicClock::deadline(clock.now(), timeout);
    while (true) {
        const auto now = clock.now();
        if (now >= deadline) return fail(PeripheralError::timeout);
        auto received = transport.receive(Seconds(deadline - now));
        if (!received) return fail(received.error());
        if (matches(*received)) return std::move(*received);
    }
}

}  // namespace cobaltine
