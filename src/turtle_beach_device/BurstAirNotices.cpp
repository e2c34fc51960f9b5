// BurstAirMouse's change notices: the event reports of the sibling interface become notices on a
// thread of each stream's own, which also tells the mouse that a host is present.
#include <thread>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/BurstAir.h"

namespace cobaltine::turtlebeach {

namespace {

// How long the notice thread waits for an event before it looks again whether its stream ended.
constexpr Seconds burstAirEventWait{3600.0};

// Asserts presence again on a battery event unless the last presence write is recent. A failure
// leaves the flags as they were, so the next such event tries again.
void burstAirRefreshPresence(BurstAirLink& link) {
    const auto at = link.presentAt();
    if (at && link.clock().now() - *at < BurstAirMouse::presenceLifetime) return;
    (void)link.setPresence(true);
}

}  // namespace

std::optional<ChangeNotice> BurstAirMouse::notice(ByteView event) {
    if (!BurstAir::events().accepts(event)) return std::nullopt;
    switch (event[2]) {
        case 0x08:
            if (event[3] != 0x00) return std::nullopt;
            return ChangeNotice{
                {Capability::profiles, Capability::pointer, Capability::rate, Capability::sensor,
                 Capability::inputs, Capability::power, Capability::switches},
                true};
        case 0x20:
            return ChangeNotice{{Capability::profiles, Capability::pointer, Capability::rate,
                                 Capability::sensor, Capability::inputs},
                                false};
        case 0xB0:
            return ChangeNotice{{Capability::pointer}, false};
        case 0xD0:
            return ChangeNotice{{Capability::rate}, false};
        default:
            return std::nullopt;
    }
}

AsyncStream<ChangeNotice> BurstAirMouse::notices() {
    auto opened = link_->exchange().notices();
    if (!opened) {
        auto [stream, continuation] = AsyncStream<ChangeNotice>::make();
        continuation.finish();
        return std::move(stream);
    }
    auto events = std::make_shared<AsyncStream<Bytes>>(std::move(*opened));
    // When the consumer drops the notices, the event stream ends too, which wakes the thread.
    auto [stream, continuation] =
        AsyncStream<ChangeNotice>::make(0, [events] { events->cancel(); });
    // The thread holds the link and its reading log, so both outlive it even when the device
    // object goes first.
    std::thread([link = link_, readings = readings_, events,
                 continuation = std::move(continuation)] {
        (void)link->setPresence(true);
        for (;;) {
            std::optional<Bytes> event = events->next(burstAirEventWait);
            if (!event) {
                if (events->isFinished()) break;
                continue;
            }
            if (!BurstAir::events().accepts(*event)) continue;
            if ((*event)[2] == 0x08 && (*event)[3] == 0x00) burstAirRefreshPresence(*link);
            const auto notice = BurstAirMouse::notice(*event);
            if (!notice) continue;
            link->invalidate();
            if (!continuation.yield(*notice)) break;
        }
        continuation.finish();
    }).detach();
    return std::move(stream);
}

}  // namespace cobaltine::turtlebeach
