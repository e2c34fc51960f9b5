#pragma once
// ReportObservers: the fan-out of a transport's unsolicited input reports to any number of
// streams. Shared by the transport and its observers; a stream holds it only weakly, so a stream
// may outlive it (the stream then ends, and its end action still runs).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "peripherals/Bytes.h"
#include "peripherals/contract/AsyncStream.h"

namespace cobaltine {

class ReportObservers : public std::enable_shared_from_this<ReportObservers> {
    struct Token {};

  public:
    using Observer = std::function<void(ByteView report)>;
    using Filter = std::function<bool(ByteView report)>;

    // Reports a stream keeps that its reader has not taken yet; older ones are dropped.
    static constexpr std::size_t buffered = 16;

    // Always owned by a shared_ptr: streams refer to it weakly.
    [[nodiscard]] static std::shared_ptr<ReportObservers> make();
    explicit ReportObservers(Token) {}

    // Hands the report to every current observer, outside the lock: an observer may start or end
    // streams while it runs.
    void deliver(ByteView report);

    // A stream of the delivered reports that `filter` accepts, keeping the newest 16. When the
    // stream ends (its reader cancels or drops it, or this object goes away), its observer is
    // removed and then `onEnd` runs.
    [[nodiscard]] AsyncStream<Bytes> stream(Filter filter, std::function<void()> onEnd = {});

  private:
    std::mutex lock_;
    std::map<int, Observer> observers_;
    int last_ = 0;
};

}  // namespace cobaltine
