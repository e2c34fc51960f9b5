#pragma once
// KoneLink: the request channel of one Kone Pro Air. Sends its requests through the device's
// report exchange, synchronises with the mouse once before the first real request, sends a read
// that timed out again (three sends in all, 0.5 s each), pauses 0.04 s after every write so the
// mouse can settle, and keeps the device's reading notes up to date.
//
// No thread or lock of its own: it runs on the device object's worker, one request at a time.
#include <functional>
#include <memory>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/contract/ReportTransport.h"
#include "turtle_beach_device/protocol/KoneRequest.h"

namespace cobaltine::turtlebeach {

class KoneLink {
  public:
    // Blocks the calling thread for the span.
    using Pause = std::function<void(Seconds)>;

    static constexpr Seconds replyTimeout{0.5};
    static constexpr Seconds writePause{0.04};
    static constexpr int readSends = 3;

    // Sleeps the calling thread.
    [[nodiscard]] static Pause sleeping();

    // `readings` is the device's, and must outlive the link.
    KoneLink(std::shared_ptr<ReportTransport> transport, ReadingNotes& readings,
             std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
             Pause pause = sleeping());

    // The data of a read request's answer (bytes 4 to 63, or nothing for a done status).
    [[nodiscard]] Result<Bytes> read(const Kone::Request& request);
    // A write request, its answer's data ignored.
    [[nodiscard]] Status write(const Kone::Request& request);
    // Synchronises when needed, then exchanges the request: a refusal meaning asleep fails with
    // `asleep`, any other refusal with `failure`.
    [[nodiscard]] Result<Bytes> attempt(const Kone::Request& request);
    // One request with its repeats; refusals are answers, noted in the readings (but asleep and
    // refusals of the sync request).
    [[nodiscard]] Result<Kone::Request::Answer> exchange(const Kone::Request& request);

    [[nodiscard]] bool isSynced() const { return isSynced_; }
    // The device clears it at each identify, so the next request synchronises first.
    void setSynced(bool synced) { isSynced_ = synced; }

  private:
    ReportExchange reports_;
    ReadingNotes& readings_;
    Pause pause_;
    bool isSynced_ = false;
};

}  // namespace cobaltine::turtlebeach
